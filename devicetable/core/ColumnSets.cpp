/*
 * Holds, per page mode and edition, which header ids a device table shows and in what order, along
 * with colours, fonts, widths and hidden columns. HeaderIds searches one static table, where a row
 * naming the edition wins over the page mode's general row. The other methods work with column
 * positions rather than header ids, so reordering an id array also shifts what their numbers refer
 * to. Nothing here changes after its first use.
 */
#include "devicetable/core/ColumnSets.h"

#include "core/EditionTraits.h"

#include <QFont>

namespace
{

// One row of the column-set table: a page mode, the editions it applies to (empty: every
// edition without a row of its own) and the header ids.
struct ColumnSetRow
{
    // Matched exactly; a page mode without a row has no columns at all.
    int pageMode;
    QVector<int> editions;
    QVector<int> ids;
};

// The order in each array is the column order on screen. Position 1 holds 32 or 191 in each set
// here, which Foreground and Font rely on when they single out column 1.
constexpr int kSearchTextIds[] = {31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 198, 44};
// Id 158 sits at position 2, where the model expects the HTTPS column, and pushes the ids after it
// one place right: 42 moves from position 3 to 4.
constexpr int kSearchHttpsTextIds[] = {31, 32, 158, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
constexpr int kSearch31TextIds[] = {31, 32, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
// Id 44 stands at position 2 instead of near the end, as in the other sets for editions 34 and 53.
constexpr int kSearch34TextIds[] = {31, 32, 44, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 198, 127};
constexpr int kSearch40TextIds[] = {31, 191, 33, 42, 60, 190, 36, 44};
constexpr int kSearch41TextIds[] = {31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 192, 44};
constexpr int kSearch43TextIds[] = {31, 32, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 198, 44};
constexpr int kSearch51TextIds[] = {31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 285, 43, 127, 198, 44};
constexpr int kSearch56TextIds[] = {31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 198, 44};

constexpr int kUpgradeTextIds[] = {31, 32, 33, 34, 60, 36, 44, 142, 145};
constexpr int kUpgrade20TextIds[] = {31, 32, 33, 34, 60, 36, 39, 44, 142, 145};
constexpr int kUpgrade31TextIds[] = {31, 32, 34, 60, 36, 44, 142, 145};
constexpr int kUpgrade34TextIds[] = {31, 32, 44, 33, 34, 60, 36, 39, 142};
constexpr int kUpgrade40TextIds[] = {31, 191, 33, 60, 190, 36, 44};
constexpr int kUpgrade43TextIds[] = {31, 191, 42, 34, 60, 190, 36, 44};

constexpr int kDevInfoTextIds[] = {31, 32, 33, 34, 39, 44};
constexpr int kDevInfo43TextIds[] = {31, 32, 42, 34, 39, 44};

// Shared by import and export, password change and reboot (and factory reset's default).
constexpr int kPlainTextIds[] = {31, 32, 33, 34, 60, 36, 44};
constexpr int kPlain34TextIds[] = {31, 32, 44, 33, 34, 60, 36};
constexpr int kPlain43TextIds[] = {31, 32, 42, 34, 60, 36, 44};

constexpr int kExcelTextIds[] = {31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
constexpr int kExcel43TextIds[] = {31, 32, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};

constexpr int kRemoteTextIds[] = {31, 32, 158, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
// The remote set without 158, so position 2 holds 33 here.
constexpr int kRemote23TextIds[] = {31, 32, 33, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};
constexpr int kRemote43TextIds[] = {31, 32, 42, 34, 60, 35, 36, 37, 38, 39, 43, 127, 44};

constexpr int kStreamTextIds[] = {31, 32, 34, 60, 35, 175, 176, 177, 181, 44};
constexpr int kStream34TextIds[] = {31, 32, 44, 34, 60, 35, 175, 176, 177, 181};
constexpr int kStream43TextIds[] = {31, 32, 42, 34, 60, 35, 175, 176, 177, 181, 44};

constexpr int kOsdTextIds[] = {31, 32, 33, 34, 60, 36, 182, 183, 184, 44};
constexpr int kOsd34TextIds[] = {31, 32, 44, 33, 34, 60, 36, 182, 183, 184};
constexpr int kOsd43TextIds[] = {31, 32, 42, 34, 60, 36, 182, 183, 184, 44};

constexpr int kReset40TextIds[] = {31, 32, 33, 60, 36, 44};

constexpr int kInitTextIds[] = {31, 32, 33, 34, 60, 36, 198, 44};
constexpr int kInit34TextIds[] = {31, 32, 44, 33, 34, 60, 36, 198};
constexpr int kInit43TextIds[] = {31, 32, 42, 34, 60, 36, 198, 44};
constexpr int kInit46TextIds[] = {31, 32, 42, 33, 34, 60, 36, 198, 44};

constexpr int kChangeTextIds[] = {31, 32, 33, 34, 60, 35, 36, 44};
constexpr int kChange40TextIds[] = {31, 32, 33, 60, 35, 36, 44};

constexpr int kDeveloperTextIds[] = {31, 32, 33, 60, 35, 36, 243, 242, 44};

// Holds the same ids as kUpgradeTextIds but is a separate array, so a change to one does not reach
// the other.
constexpr int kAutoTextIds[] = {31, 32, 33, 34, 60, 36, 44, 142, 145};
// Leaves out 142 and 145. StatusSlot treats the same two editions, 0 and 33, as a special case;
// keep both places in step.
constexpr int kAuto0TextIds[] = {31, 32, 33, 34, 60, 36, 44};

// Taking the array by reference lets the compiler deduce its length; a plain pointer would lose
// it.
template <size_t N> QVector<int> Ids(const int (&ids)[N])
{
    return QVector<int>(ids, ids + N);
}

// Built once, on the first call. HeaderIds hands out references into these rows, so they must stay
// unchanged for the life of the program.
const QVector<ColumnSetRow>& Rows()
{
    static const QVector<ColumnSetRow> rows = {
        {0, {20, 42}, Ids(kSearchHttpsTextIds)},
        {0, {31}, Ids(kSearch31TextIds)},
        {0, {34, 53}, Ids(kSearch34TextIds)},
        {0, {40}, Ids(kSearch40TextIds)},
        {0, {41}, Ids(kSearch41TextIds)},
        {0, {43, 44}, Ids(kSearch43TextIds)},
        {0, {51}, Ids(kSearch51TextIds)},
        {0, {56}, Ids(kSearch56TextIds)},
        {0, {}, Ids(kSearchTextIds)},
        {1, {20, 42}, Ids(kUpgrade20TextIds)},
        {1, {31}, Ids(kUpgrade31TextIds)},
        {1, {34, 53}, Ids(kUpgrade34TextIds)},
        {1, {40}, Ids(kUpgrade40TextIds)},
        {1, {43, 44}, Ids(kUpgrade43TextIds)},
        {1, {}, Ids(kUpgradeTextIds)},
        {2, {43, 44}, Ids(kDevInfo43TextIds)},
        {2, {}, Ids(kDevInfoTextIds)},
        {3, {34, 53}, Ids(kPlain34TextIds)},
        {3, {43, 44}, Ids(kPlain43TextIds)},
        {3, {}, Ids(kPlainTextIds)},
        {4, {34, 53}, Ids(kPlain34TextIds)},
        {4, {43, 44}, Ids(kPlain43TextIds)},
        {4, {}, Ids(kPlainTextIds)},
        {5, {43, 44}, Ids(kExcel43TextIds)},
        {5, {}, Ids(kExcelTextIds)},
        {6, {23}, Ids(kRemote23TextIds)},
        {6, {43, 44}, Ids(kRemote43TextIds)},
        {6, {}, Ids(kRemoteTextIds)},
        {7, {34, 53}, Ids(kStream34TextIds)},
        {7, {43, 44}, Ids(kStream43TextIds)},
        {7, {}, Ids(kStreamTextIds)},
        {8, {34, 53}, Ids(kOsd34TextIds)},
        {8, {43, 44}, Ids(kOsd43TextIds)},
        {8, {}, Ids(kOsdTextIds)},
        {9, {34, 53}, Ids(kPlain34TextIds)},
        {9, {40}, Ids(kReset40TextIds)},
        {9, {}, Ids(kPlainTextIds)},
        {10, {34, 53}, Ids(kInit34TextIds)},
        {10, {43, 44}, Ids(kInit43TextIds)},
        {10, {46}, Ids(kInit46TextIds)},
        {10, {}, Ids(kInitTextIds)},
        {11, {34, 53}, Ids(kPlain34TextIds)},
        {11, {43, 44}, Ids(kPlain43TextIds)},
        {11, {}, Ids(kPlainTextIds)},
        {12, {40}, Ids(kChange40TextIds)},
        {12, {}, Ids(kChangeTextIds)},
        {13, {}, Ids(kDeveloperTextIds)},
        {14, {0, 33}, Ids(kAuto0TextIds)},
        {14, {}, Ids(kAutoTextIds)},
    };
    return rows;
}

} // namespace

// For page mode 1 and edition 53 the row {34, 53} matches and is returned at once. Page mode 2 has
// no row for 34, so that edition gets the general kDevInfoTextIds. An unknown page mode gives an
// empty set.
const QVector<int>& ColumnSets::HeaderIds(int pageMode, int edition)
{
    static const QVector<int> none;
    const ColumnSetRow* fallback = nullptr;
    for (const ColumnSetRow& row : Rows())
    {
        if (row.pageMode != pageMode)
            continue;
        // The general row is only remembered, so its place among the rows of its page mode does
        // not matter.
        if (row.editions.isEmpty())
            fallback = &row;
        else if (row.editions.contains(edition))
            return row.ids;
    }
    // Both choices are static objects, so the returned reference stays valid.
    return fallback ? fallback->ids : none;
}

// An unknown page mode gives 0, but so do page modes 2 and 13, so 0 alone does not tell a caller
// that the mode was unknown.
int ColumnSets::StatusSlot(int pageMode, int edition)
{
    static const int kSlots[15] = {10, 12, 0, 5, 2, 3, 4, 11, 7, 9, 6, 8, 1, 0, 13};
    if (pageMode == 14 && (edition == 0 || edition == 33))
        return 0;
    // Guards the array access below; the limit must equal the number of entries in kSlots.
    if (pageMode < 0 || pageMode >= 15)
        return 0;
    return kSlots[pageMode];
}

// An empty variant leaves the text colour to the view. Editions 54, 57 and 58 give a colour for
// each column, the others for column 1 only.
QVariant ColumnSets::Foreground(int edition, int column)
{
    const bool ip = column == 1;
    switch (edition)
    {
    case 45:
        // Both branches are spelled as QVariant because the conditional operator needs one common
        // type for a colour and an empty value.
        return ip ? QVariant(QColor(242, 110, 44)) : QVariant();
    case 46:
        return ip ? QVariant(QColor(147, 41, 0)) : QVariant();
    case 54:
        return QColor(240, 240, 240);
    case 57:
        return ip ? QColor(12, 160, 199) : QColor(89, 89, 89);
    case 58:
        return ip ? QColor(222, 31, 38) : QColor(0, 0, 0);
    default:
        return ip ? QVariant(QColor(0, 82, 198)) : QVariant();
    }
}

QColor ColumnSets::HoverBackground(int edition)
{
    if (edition == 34 || edition == 53)
        return QColor(205, 205, 205);
    if (edition == 54)
        return QColor(109, 110, 113);
    return QColor(255, 255, 255);
}

// An empty variant keeps the view's font; column 1 of edition 57 gets a heavier weight.
QVariant ColumnSets::Font(int edition, int column)
{
    if (edition != 57 || column != 1)
        return QVariant();
    QFont font;
    font.setWeight(75);
    return font;
}

// A column can be listed twice. Edition 34 has column 2 first with the general width and again
// with 220, so entries must be applied in order for the later one to count. The list can also name
// columns a set lacks: edition 40 has eight, yet widths run to column 11.
QVector<ColumnSets::Width> ColumnSets::SearchWidths(int edition, int language)
{
    // The HTTPS column takes room from the port column and wants wider text columns.
    const bool https = EditionTraits::Of(edition).HasHttpsColumn();
    const bool wide = edition == 34 || edition == 53;
    QVector<Width> widths = {{0, 80},
                             {2, https ? 70 : 100},
                             {3, 135},
                             {4, edition == 40 ? 300 : 130},
                             {5, edition == 45 ? 165 : 125},
                             {6, 145},
                             {7, 120},
                             {8, edition == 45 ? 140 : 120},
                             {9, 120},
                             {10, 120},
                             {11, 120}};
    // Appended after the general widths, as are the additions below, so that these values come
    // last.
    if (wide)
        widths += {{1, 160}, {2, 220}, {3, 110}, {4, 90}, {5, 90}, {12, 120}, {13, 80}};
    if (edition == 41)
        widths += {{13, 80}};
    if (edition == 45)
        widths += {{12, 180}};
    if (https)
    {
        const int px = language == 2 ? 155 : 120;
        widths += {{7, px}, {8, px}, {12, px}};
    }
    // Positions 11 to 13 are ids 285, 43 and 127 in this edition's search set, the extra 285
    // having moved the other two right.
    if (edition == 51)
        widths += {{11, 200}, {12, 130}, {13, 180}};
    return widths;
}

// Columns 1, 3 and 4 have no entry, so this list says nothing about their width.
QVector<ColumnSets::Width> ColumnSets::OnvifSearchWidths(int edition)
{
    const bool wide = edition == 34 || edition == 53;
    return {{0, 80},  {2, wide ? 820 : 135}, {5, 125}, {6, 145}, {7, 120}, {8, 120}, {9, 120}, {10, 120},
            {11, 120}};
}

// The numbers are positions, so they depend on the edition's column order. Read against the search
// sets, id 42 is at position 3 by default and at 4 for editions 20 and 42, and it stays visible in
// both cases because the lists differ.
QVector<int> ColumnSets::HiddenOnvifColumns(int edition)
{
    switch (edition)
    {
    case 20:
    case 42:
        return {2, 3, 5, 7, 8, 9, 10, 12, 13};
    case 34:
    case 53:
        return {3, 8, 9, 10, 11, 12, 13};
    case 38:
        return {2, 7, 8, 9, 10, 11, 12, 13};
    default:
        return {2, 4, 6, 7, 8, 9, 11, 12};
    }
}
