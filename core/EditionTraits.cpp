#include "core/EditionTraits.h"

#include "core/LKAppSetting.h"

#include <array>
#include <initializer_list>

// OEM codes are a build setting: each macro is a comma-separated list. The login and the range
// search name one code, the first of the list.
#ifndef TELVO_OEM_CODES_8
#define TELVO_OEM_CODES_8 "LK-OEM-8"
#endif
#ifndef TELVO_OEM_CODES_11
#define TELVO_OEM_CODES_11 "LK-OEM-11"
#endif
#ifndef TELVO_OEM_CODES_42
#define TELVO_OEM_CODES_42 "LK-OEM-42"
#endif
#ifndef TELVO_OEM_CODES_43_44
#define TELVO_OEM_CODES_43_44 "LK-OEM-A,LK-OEM-B,LK-OEM-C"
#endif
#ifndef TELVO_OEM_CODES_53
#define TELVO_OEM_CODES_53 "LK-OEM-53"
#endif
#ifndef TELVO_OEM_CODES_56
#define TELVO_OEM_CODES_56 "LK-OEM-56"
#endif

// Builds the rows from rules written as "trait: editions", the way the editions' differences
// are listed; each code's row is then one lookup.
class EditionTraitsRows
{
public:
    static constexpr int kRowCount = 59; // codes 0..58; every other code gets the defaults

    static const EditionTraits& Row(int edition)
    {
        static const Table table = Build();
        return edition >= 0 && edition < kRowCount ? table.rows[edition] : table.defaults;
    }

private:
    using Flag = bool EditionTraits::*;
    using Editions = std::initializer_list<int>;

    struct Table
    {
        std::array<EditionTraits, kRowCount> rows;
        EditionTraits defaults;
    };

    struct FlagRule
    {
        Flag flag;
        bool value; // the value in the listed editions; the others keep the default
        Editions editions;
    };

    struct ValueRule
    {
        int value;
        Editions editions;
    };

    struct OemRow
    {
        int edition;
        const char* codes;
    };

    static Table Build()
    {
        const FlagRule flags[] = {
            {&EditionTraits::m_bHttpAlways, true, {43, 44}},
            {&EditionTraits::m_bSearchJsonAlways, true, {22, 47}},
            {&EditionTraits::m_bSearchProtoChoice, true, {42}},
            {&EditionTraits::m_bSearchOem, true, {11, 42, 43, 44, 53, 56}},
            {&EditionTraits::m_bLoginOem, true, {8, 11, 43, 44, 53}},
            {&EditionTraits::m_bRangeOem, true, {8, 43, 44, 53}},
            {&EditionTraits::m_bProtocolCombo, true, {13, 20, 26, 34, 36, 37, 38, 39, 42, 53}},
            {&EditionTraits::m_bComboFollowsLanguage, true, {20, 42}},
            {&EditionTraits::m_bAutoRefresh, true, {47}},
            {&EditionTraits::m_bHoverTab, true, {33}},
            {&EditionTraits::m_bNormalSize, true, {20, 40}},
            {&EditionTraits::m_bFilterMediaPort, false, {43, 44}},
            {&EditionTraits::m_bFilterChannels, false, {40}},
            {&EditionTraits::m_bHttpsColumn, true, {20, 42}},
            {&EditionTraits::m_bStretchLast, false, {40}},
            {&EditionTraits::m_bStyledHeaderBox, true, {58}},
            {&EditionTraits::m_bNameByMaker, true, {7}},
            {&EditionTraits::m_bImportOneName, true, {16}},
            {&EditionTraits::m_bNamesLatin1, true, {40}},
            {&EditionTraits::m_bPasswordRules, true, {43, 44}},
        };
        const ValueRule searchKinds[] = {
            {3, {1}},  {2, {8}},  {4, {9, 21}},   {6, {11}},  {7, {20, 42}},
            {1, {24}}, {8, {28}}, {11, {43, 44}}, {15, {53}},
        };
        // The login-mode byte of a private-protocol session start.
        const ValueRule loginModes[] = {
            {1, {24}}, {2, {8}},      {3, {1}},  {4, {9, 21}}, {5, {25}},
            {6, {11}}, {7, {20, 42}}, {8, {28}}, {15, {53}},
        };
        const ValueRule filterShifts[] = {
            {EditionTraits::SHIFT_FROM_2, {34, 53}},
            {EditionTraits::SHIFT_MAPPED, {42}},
            {EditionTraits::SHIFT_ONLY_2, {43, 44}},
        };
        const OemRow oemCodes[] = {
            {8, TELVO_OEM_CODES_8},      {11, TELVO_OEM_CODES_11},    {42, TELVO_OEM_CODES_42},
            {43, TELVO_OEM_CODES_43_44}, {44, TELVO_OEM_CODES_43_44}, {53, TELVO_OEM_CODES_53},
            {56, TELVO_OEM_CODES_56},
        };

        Table table;
        for (const FlagRule& rule : flags)
            for (int edition : rule.editions)
                table.rows[edition].*rule.flag = rule.value;
        for (const ValueRule& rule : searchKinds)
            for (int edition : rule.editions)
                table.rows[edition].m_nSearchKind = static_cast<uint8_t>(rule.value);
        for (const ValueRule& rule : loginModes)
            for (int edition : rule.editions)
                table.rows[edition].m_nLoginMode = static_cast<uint8_t>(rule.value);
        for (const ValueRule& rule : filterShifts)
            for (int edition : rule.editions)
                table.rows[edition].m_eFilterShift = EditionTraits::FilterShift(rule.value);
        for (const OemRow& row : oemCodes)
            table.rows[row.edition].m_pszOemCodes = row.codes;
        return table;
    }
};

const EditionTraits& EditionTraits::Of(int edition)
{
    return EditionTraitsRows::Row(edition);
}

const EditionTraits& EditionTraits::Current()
{
    return Of(CurrentCode());
}

int EditionTraits::CurrentCode()
{
    return LKAppSetting::Instance()->m_nCompany;
}

bool EditionTraits::UsesHttpPath(int protocol) const
{
    return m_bHttpAlways || protocol == PROTOCOL_WEB_API;
}

bool EditionTraits::SearchUsesJson(int protocol, int searchProto) const
{
    if (m_bSearchProtoChoice)
        return searchProto == 0;
    return m_bSearchJsonAlways || protocol == PROTOCOL_WEB_API;
}

QStringList EditionTraits::SearchOemCodes() const
{
    if (!m_bSearchOem || !m_pszOemCodes)
        return {};
    return QString::fromLatin1(m_pszOemCodes).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

namespace
{
QString FirstCodeOr(const char* codes, bool named)
{
    if (named && codes)
    {
        const QStringList list = QString::fromLatin1(codes).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!list.isEmpty())
            return list.first();
    }
    return QStringLiteral("default");
}
} // namespace

QString EditionTraits::LoginOemType() const
{
    return FirstCodeOr(m_pszOemCodes, m_bLoginOem);
}

QString EditionTraits::RangeSearchOemType() const
{
    return FirstCodeOr(m_pszOemCodes, m_bRangeOem);
}

int EditionTraits::FilterKeyColumn(int kind) const
{
    switch (m_eFilterShift)
    {
    case SHIFT_FROM_2:
        return kind >= 2 ? kind + 1 : kind;
    case SHIFT_MAPPED:
        switch (kind)
        {
        case 2:
            return 3;
        case 4:
            return 5;
        case 5:
            return 6;
        case 7:
            return 8;
        default:
            return kind;
        }
    case SHIFT_ONLY_2:
        return kind == 2 ? 3 : kind;
    case SHIFT_NONE:
        break;
    }
    return kind;
}
