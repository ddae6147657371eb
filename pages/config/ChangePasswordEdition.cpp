#include "pages/config/ChangePasswordEdition.h"

ChangePasswordEdition::Traits ChangePasswordEdition::Of(int edition)
{
    Traits t;
    t.widths = {{0, 80}, {2, 100}, {4, edition == 45 ? 165 : 130}, {5, 150}};
    // These editions show a wide name column and a narrow last one.
    if (edition == 34 || edition == 53)
        t.widths += {{2, 540}, {11, 80}};
    if (edition == 54)
    {
        t.captionColor = QColor(240, 240, 240);
        t.filterObjectNames = true;
    }
    else if (edition == 57)
    {
        t.captionColor = QColor(138, 138, 138);
    }
    else if (edition == 58)
    {
        t.captionColor = QColor(222, 31, 38);
    }
    return t;
}
