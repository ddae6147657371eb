#pragma once

#include "app/ToolBarFrame.h"

#include <QString>
#include <QVector>

// What the edition code changes in the tool bar: its row of page tabs, their captions and
// widths, the filter kinds per checked tab and the edition styles. Pure tables, so that each can
// be checked on its own and the bar itself never looks at an edition code.
class ToolBarEdition
{
public:
    using Tab = ToolBarFrame::Tab;

    struct TabTexts
    {
        int caption;
        int toolTip;
    };

    // Tab widths: min and max (equal for a fixed width); the password tab and the hover button
    // may differ from the others.
    struct TabWidths
    {
        int min;
        int max;
        int passwordMin;
        int passwordMax;
        int hoverMin;
        int hoverMax;
    };

    // Object names the style sheet knows the filter widgets by (empty: none).
    struct FilterNames
    {
        QString label;
        QString edit;
        QString combo;
    };

    // The edition's tabs, left to right.
    static QVector<Tab> Row(int edition);
    static TabTexts Texts(Tab tab, int edition);
    static TabWidths Widths(int edition);
    // The filter kind of combo index 0..4 with tab checked; index + 1 where no row applies.
    static int FilterKind(Tab tab, int edition, int index);
    // Tabs drawn in bold (none in most editions).
    static QVector<Tab> BoldTabs(int edition);
    static QString FilterLabelStyle(int edition);
    static FilterNames FilterObjectNames(int edition);
};
