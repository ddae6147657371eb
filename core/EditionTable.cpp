#include "core/EditionTable.h"

#include <algorithm>
#include <vector>

namespace
{

// Default device credentials as the devices leave the factory. They only pre-fill the
// credential fields; config.xml can override them (DefaultUser, DefaultPassword,
// DefaultPassword2 elements).
const char kDefaultUser[] = "admin";
const char kSharedDefaultPwd[] = "123456";

// Language files. The editions' own files are named here; each has its language.
const LanguageFileInfo kLanguageFiles[] = {
    {"ENU.xml", 89, "qt_en.qm"},
    {"CHS.xml", 93, "qt_zh_CN.qm"},
    {"CHT.xml", 92, "qt_zh_TW.qm"},
    {"GER.xml", 90, "qt_de.qm"},
    {"RUS.xml", 91, "qt_ru.qm"},
    {"ENG.xml", 89, "qt_en.qm"},
    {"KOR.xml", 94, "qt_ko.qm"},
    {"JPN.xml", 157, "qt_ja.qm"},
    {"TUR.xml", 135, "qt_en.qm"},
    {"PTB.xml", 170, "qt_en.qm"},
    {"FRA.xml", 286, "qt_fr.qm"},
    {"ITA.xml", 287, "qt_it.qm"},
    // Edition 53's own Korean file comes without a Qt translation of its own.
    {"KOR_53.xml", 94, "qt_en.qm"},
};

const QString ENU = QStringLiteral("ENU.xml");
const QString CHS = QStringLiteral("CHS.xml");
const QString CHT = QStringLiteral("CHT.xml");
const QString GER = QStringLiteral("GER.xml");
const QString RUS = QStringLiteral("RUS.xml");
const QString ENG = QStringLiteral("ENG.xml");
const QString KOR = QStringLiteral("KOR.xml");
const QString JPN = QStringLiteral("JPN.xml");
const QString TUR = QStringLiteral("TUR.xml");
const QString PTB = QStringLiteral("PTB.xml");
const QString FRA = QStringLiteral("FRA.xml");
const QString ITA = QStringLiteral("ITA.xml");
const QString KOR53 = QStringLiteral("KOR_53.xml");

const QVector<int> kBoth{0, 1};
const QVector<int> kSdkOnly{1};
const QVector<int> kWebOnly{0};

// code, languages, protocols, current protocol, own default password, second password
const std::vector<EditionInfo>& Rows()
{
    static const std::vector<EditionInfo> rows = {
        {0, {ENU, CHS}, kBoth, 0, nullptr, nullptr},
        {1, {CHT}, kBoth, 0, nullptr, nullptr},
        {2, {GER}, kBoth, 0, nullptr, nullptr},
        {4, {RUS, ENU}, kBoth, 0, "1234qwer", nullptr},
        {5, {RUS, ENU}, kBoth, 0, nullptr, nullptr},
        {6, {RUS}, kBoth, 1, nullptr, nullptr},
        {7, {ENG}, kBoth, 0, nullptr, nullptr},
        {8, {ENG}, kBoth, 0, "888888", nullptr},
        {10, {ENG}, kBoth, 0, nullptr, nullptr},
        {11, {RUS, ENU}, kBoth, 1, nullptr, nullptr},
        {12, {ENG}, kBoth, 0, nullptr, nullptr},
        {13, {CHS, ENU}, kBoth, 0, nullptr, nullptr},
        {14, {ENG}, kBoth, 0, nullptr, nullptr},
        {15, {RUS}, kBoth, 1, nullptr, nullptr},
        {16, {ENG}, kBoth, 0, nullptr, nullptr},
        {17, {ENG}, kBoth, 0, nullptr, nullptr},
        {18, {KOR, ENU}, kBoth, 0, nullptr, nullptr},
        {19, {KOR}, kBoth, 0, nullptr, nullptr},
        {20, {ENG, KOR, JPN}, kSdkOnly, 1, nullptr, nullptr},
        {22, {CHS, ENU}, kSdkOnly, 1, nullptr, nullptr},
        {23, {TUR}, kBoth, 0, nullptr, nullptr},
        {29, {RUS, ENU}, kBoth, 1, nullptr, nullptr},
        {30, {CHS}, kBoth, 0, nullptr, nullptr},
        {32, {RUS}, kBoth, 0, nullptr, nullptr},
        {33, {ENU}, kBoth, 0, nullptr, "Abc12345"},
        {34, {ENG, KOR}, kBoth, 0, nullptr, nullptr},
        {35, {PTB, ENG}, kBoth, 0, nullptr, nullptr},
        {36, {CHS, ENU}, kBoth, 0, nullptr, nullptr},
        {37, {ENG, KOR, JPN}, kBoth, 0, nullptr, nullptr},
        {38, {ENG, KOR, JPN}, kBoth, 0, nullptr, nullptr},
        {39, {ENG, KOR, JPN}, kBoth, 0, nullptr, nullptr},
        {40, {ENU}, kBoth, 0, "Admin123", nullptr},
        {42, {KOR, ENG}, kSdkOnly, 1, nullptr, nullptr},
        {45, {PTB}, kBoth, 0, nullptr, nullptr},
        {47, {ENU, CHS}, kWebOnly, 0, nullptr, nullptr},
        {49, {ENU, CHS}, kBoth, 0, nullptr, nullptr},
        {50, {RUS, ENU}, kBoth, 1, nullptr, nullptr},
        {53, {ENG, KOR53, CHS}, kBoth, 0, nullptr, nullptr},
        {54, {ENU, FRA, ITA}, kBoth, 0, nullptr, nullptr},
        {55, {RUS, ENG}, kBoth, 0, nullptr, nullptr},
        {56, {RUS, ENU}, kBoth, 0, nullptr, nullptr},
        {57, {ENG}, kBoth, 0, nullptr, nullptr},
    };
    return rows;
}

const EditionInfo& EnglishOnly()
{
    static const EditionInfo row{-1, {ENU}, kBoth, 0, nullptr, nullptr};
    return row;
}

const LanguageFileInfo* FindLanguageFile(const QString& fileName)
{
    for (const LanguageFileInfo& info : kLanguageFiles)
    {
        if (fileName == QLatin1String(info.pszName))
            return &info;
    }
    return nullptr;
}

} // namespace

const EditionInfo& EditionTable::Edition(int code)
{
    const auto& rows = Rows();
    auto it =
        std::find_if(rows.begin(), rows.end(), [code](const EditionInfo& row) { return row.nCode == code; });
    return it != rows.end() ? *it : EnglishOnly();
}

QVector<int> EditionTable::KnownCodes()
{
    QVector<int> codes;
    for (const EditionInfo& row : Rows())
        codes.append(row.nCode);
    return codes;
}

int EditionTable::LanguageNameTextId(const QString& fileName)
{
    const LanguageFileInfo* info = FindLanguageFile(fileName);
    return info ? info->nNameTextId : 89;
}

QString EditionTable::QtTranslationFile(const QString& fileName)
{
    const LanguageFileInfo* info = FindLanguageFile(fileName);
    return QLatin1String(info ? info->pszQmFile : "qt_en.qm");
}

QStringList EditionTable::KnownLanguageFiles()
{
    QStringList names;
    for (const LanguageFileInfo& info : kLanguageFiles)
        names.append(QLatin1String(info.pszName));
    return names;
}

QString EditionTable::DefaultUser()
{
    return QLatin1String(kDefaultUser);
}

QString EditionTable::SharedDefaultPassword()
{
    return QLatin1String(kSharedDefaultPwd);
}
