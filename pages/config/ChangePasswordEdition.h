#pragma once

#include <QColor>
#include <QVector>

// What the edition code changes on the password-change page. A pure function of the edition so
// the table can be checked on its own.
class ChangePasswordEdition
{
public:
    struct Width
    {
        int column;
        int px;
    };

    struct Traits
    {
        QVector<Width> widths;          // the device table's column widths, in this order
        QColor captionColor;            // the four labels' window text; invalid: the style sheet's
        bool filterObjectNames = false; // the four edits are named "FilterEdit" (a style-sheet hook)
    };

    static Traits Of(int edition);
};
