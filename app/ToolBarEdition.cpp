#include "app/ToolBarEdition.h"

#include "core/LanguageTable.h"

#include <QWidget>

#include <initializer_list>

namespace
{

using Tab = ToolBarEdition::Tab;

bool In(int edition, std::initializer_list<int> editions)
{
    for (int e : editions)
        if (e == edition)
            return true;
    return false;
}

// Caption text id of each tab, in Tab order; the tool tip is the same text.
constexpr int kTabTextIds[ToolBarFrame::TabCount] = {10,  11,  83,  95,  112, 169, 168, 159, 171,
                                                     180, 196, 199, 224, 229, 244, 11,  83};

// GetFilterColumn's mapping: the kinds for combo indices 0..4 when a tab is checked.
struct FilterMapRow
{
    Tab tab;
    std::initializer_list<int> editions; // empty: every edition without a row of its own
    int kinds[5];
};

const FilterMapRow kFilterMap[] = {
    {ToolBarFrame::TabSearch, {40, 43, 44}, {1, 2, 4, 6, 7}},
    {ToolBarFrame::TabSearch, {}, {1, 2, 4, 5, 7}},
    {ToolBarFrame::TabUpgrade, {40}, {1, 2, 3, 4, 6}},
    {ToolBarFrame::TabUpgrade, {43, 44}, {1, 2, 4, 6, 5}},
    {ToolBarFrame::TabImportExport, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabChangePassword, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabOSD, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabInitial, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabReboot, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabExportExcel, {0, 23, 29, 58}, {1, 2, 4, 5, 7}},
    {ToolBarFrame::TabExportExcel, {43, 44}, {1, 3, 4, 6, 5}},
    {ToolBarFrame::TabExtranet, {23}, {1, 2, 4, 5, 7}},
    {ToolBarFrame::TabExtranet, {43, 44}, {1, 2, 4, 6, 5}},
    {ToolBarFrame::TabStream, {43, 44}, {1, 3, 4, 4, 5}},
    {ToolBarFrame::TabInitial, {46}, {1, 3, 4, 5, 6}},
    {ToolBarFrame::TabChangeDevice, {40}, {1, 2, 3, 5, 5}},
};

bool MapRowApplies(const FilterMapRow& row, Tab tab, int edition)
{
    if (row.tab != tab)
        return false;
    if (row.editions.size() == 0)
    {
        // The catch-all row of a tab applies only where no edition row of that tab matches.
        for (const FilterMapRow& other : kFilterMap)
            if (other.tab == tab && other.editions.size() != 0 && In(edition, other.editions))
                return false;
        return true;
    }
    return In(edition, row.editions);
}

} // namespace

QVector<ToolBarEdition::Tab> ToolBarEdition::Row(int edition)
{
    using T = ToolBarFrame;
    if (In(edition, {0, 15, 29, 58}))
        return {T::TabSearch,       T::TabUpgrade,        T::TabConfig,  T::TabStream,
                T::TabOSD,          T::TabRecovery,       T::TabInitial, T::TabExportExcel,
                T::TabImportExport, T::TabChangePassword, T::TabReboot};
    if (In(edition, {4, 52, 54}))
        return {T::TabSearch, T::TabUpgrade,  T::TabConfig,  T::TabImportExport, T::TabStream,
                T::TabOSD,    T::TabRecovery, T::TabInitial, T::TabReboot,       T::TabChangePassword};
    if (In(edition, {5, 16}))
        return {T::TabSearch, T::TabUpgrade, T::TabConfig, T::TabImportExport};
    if (In(edition, {6, 34, 41, 48, 49, 50, 53}))
        return {T::TabSearch,   T::TabUpgrade, T::TabConfig,       T::TabStream,         T::TabOSD,
                T::TabRecovery, T::TabInitial, T::TabImportExport, T::TabChangePassword, T::TabReboot};
    if (In(edition, {8, 51, 55, 56, 57}))
        return {T::TabSearch,   T::TabUpgrade, T::TabConfig,       T::TabStream, T::TabOSD,
                T::TabRecovery, T::TabInitial, T::TabImportExport, T::TabReboot, T::TabChangePassword};
    if (In(edition, {13, 36}))
        return {T::TabSearch, T::TabUpgrade, T::TabConfig, T::TabDeviceInfo};
    if (edition == 22)
        return {T::TabSearch, T::TabUpgrade, T::TabConfig, T::TabDeviceInfo, T::TabStream};
    if (edition == 23)
        return {T::TabSearch,   T::TabUpgrade,     T::TabConfig,       T::TabStream,         T::TabOSD,
                T::TabRecovery, T::TabExportExcel, T::TabImportExport, T::TabChangePassword, T::TabInitial,
                T::TabReboot,   T::TabExtranet};
    if (edition == 33)
        return {T::TabSearch,  T::TabAutoUpgrade,  T::TabHover,         T::TabRecovery,
                T::TabInitial, T::TabImportExport, T::TabChangePassword};
    if (edition == 37)
        return {T::TabSearch, T::TabUpgrade, T::TabConfig, T::TabExportExcel};
    if (edition == 38)
        return {T::TabSearch,       T::TabUpgrade, T::TabConfig,        T::TabExportExcel,
                T::TabStream,       T::TabOSD,     T::TabInitial,       T::TabRecovery,
                T::TabImportExport, T::TabReboot,  T::TabChangePassword};
    if (edition == 39)
        return {T::TabSearch,   T::TabUpgrade,      T::TabConfig,         T::TabStream, T::TabOSD,
                T::TabRecovery, T::TabImportExport, T::TabChangePassword, T::TabReboot};
    if (edition == 40)
        return {T::TabSearch, T::TabUpgrade, T::TabConfig, T::TabRecovery, T::TabChangeDevice};
    if (edition == 42)
        return {T::TabSearch, T::TabUpgrade, T::TabConfig, T::TabExtranet};
    if (In(edition, {43, 44}))
        return {T::TabSearch,      T::TabUpgrade,      T::TabConfig,  T::TabChangePassword,
                T::TabExportExcel, T::TabImportExport, T::TabOSD,     T::TabStream,
                T::TabInitial,     T::TabReboot,       T::TabExtranet};
    if (edition == 45)
        return {T::TabSearch, T::TabUpgrade,  T::TabConfig,       T::TabStream,
                T::TabOSD,    T::TabRecovery, T::TabImportExport, T::TabChangePassword};
    if (edition == 46)
        return {T::TabSearch, T::TabUpgrade,  T::TabConfig,       T::TabInitial,        T::TabStream,
                T::TabOSD,    T::TabRecovery, T::TabImportExport, T::TabChangePassword, T::TabReboot};
    if (edition == 47)
        return {T::TabSearch,   T::TabUpgrade,      T::TabConfig,         T::TabStream, T::TabOSD,
                T::TabRecovery, T::TabImportExport, T::TabChangePassword, T::TabReboot};
    return {T::TabSearch, T::TabUpgrade, T::TabConfig};
}

// Edition 33 names three tabs its own way.
ToolBarEdition::TabTexts ToolBarEdition::Texts(Tab tab, int edition)
{
    if (edition == 33)
    {
        if (tab == ToolBarFrame::TabChangePassword)
            return {TextId(13), TextId(169)};
        if (tab == ToolBarFrame::TabRecovery)
            return {TextId(63), TextId(289)};
        if (tab == ToolBarFrame::TabInitial)
            return {TextId(288), TextId(288)};
    }
    return {kTabTextIds[tab], kTabTextIds[tab]};
}

ToolBarEdition::TabWidths ToolBarEdition::Widths(int edition)
{
    if (In(edition, {0, 6, 8, 15, 33, 34, 39, 41, 47, 48, 49, 50, 51, 53}))
        return {85, 110, 101, 130, 85, QWIDGETSIZE_MAX};
    if (In(edition, {29, 58}))
        return {85, 140, 101, 150, 85, 140};
    if (edition == 23)
        return {101, 130, 101, 130, 101, 130};
    if (In(edition, {38, 43, 44, 46}))
        return {85, 110, 85, 110, 85, 110};
    if (In(edition, {4, 52, 54, 55, 56, 57}))
        return {117, 150, 117, 150, 117, 150};
    if (edition == 45)
        return {108, 160, 108, 160, 108, 160};
    return {120, 120, 120, 120, 120, 120};
}

int ToolBarEdition::FilterKind(Tab tab, int edition, int index)
{
    if (index < 0 || index > 4)
        return index + 1;
    for (const FilterMapRow& row : kFilterMap)
    {
        if (MapRowApplies(row, tab, edition))
            return row.kinds[index];
    }
    return index + 1;
}

QVector<ToolBarEdition::Tab> ToolBarEdition::BoldTabs(int edition)
{
    if (edition == 40)
        return {ToolBarFrame::TabSearch, ToolBarFrame::TabUpgrade, ToolBarFrame::TabConfig,
                ToolBarFrame::TabRecovery, ToolBarFrame::TabChangeDevice};
    return {};
}

QString ToolBarEdition::FilterLabelStyle(int edition)
{
    if (edition == 57)
        return QStringLiteral("color:grey;");
    if (edition == 58)
        return QStringLiteral("color:rgb(222,31,38);");
    return QString();
}

ToolBarEdition::FilterNames ToolBarEdition::FilterObjectNames(int edition)
{
    if (edition == 54)
        return {QStringLiteral("FilterLable"), QStringLiteral("FilterEdit"), QStringLiteral("FilterCombo")};
    if (edition == 10)
        return {QString(), QStringLiteral("ToolBarEdit"), QStringLiteral("ToolBarCombox")};
    return {};
}
