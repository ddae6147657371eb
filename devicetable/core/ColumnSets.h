#pragma once

#include <QColor>
#include <QVariant>
#include <QVector>

// What a device table shows, by page mode and edition code: the header text id of every
// column, the status slot behind the status column, and the edition colours of the cells.
// Pure tables; the model reads them on every header build and cell read.
class ColumnSets
{
public:
    // Header text ids in column order; an unknown page mode gives an empty set.
    static const QVector<int>& HeaderIds(int pageMode, int edition);
    // Status slot of DeviceInfo shown under header id 44.
    static int StatusSlot(int pageMode, int edition);
    // ForegroundRole value of a cell (a QColor), or an invalid value where the style sheet's
    // colour applies.
    static QVariant Foreground(int edition, int column);
    // BackgroundRole colour of the row under the mouse.
    static QColor HoverBackground(int edition);
    // FontRole value (bold IP in one edition) or an invalid value.
    static QVariant Font(int edition, int column);

    // Column widths of the search page's two tables, in the order they are set (a later entry
    // for the same column wins); language is the current language position.
    struct Width
    {
        int column;
        int px;
    };
    static QVector<Width> SearchWidths(int edition, int language);
    static QVector<Width> OnvifSearchWidths(int edition);
    // Columns the ONVIF table hides once it is shown.
    static QVector<int> HiddenOnvifColumns(int edition);
};
