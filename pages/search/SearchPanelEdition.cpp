#include "pages/search/SearchPanelEdition.h"

SearchPanelEdition::Traits SearchPanelEdition::Of(int edition)
{
    Traits t;
    t.dns = edition == 31;
    t.mediaPortHidden = edition == 43 || edition == 44;
    t.staticByDefault = edition == 33;
    t.tallGroups = edition == 34 || edition == 53 || edition == 6;
    t.boldCaptions = edition == 40;
    t.onvifClickHidesPanel = edition == 20;
    switch (edition)
    {
    case 54:
        t.captionColor = QColor(240, 240, 240);
        t.filterObjectNames = true;
        break;
    case 57:
        t.captionColor = QColor(138, 138, 138);
        t.colouredGroups = true;
        break;
    case 58:
        t.captionColor = QColor(222, 31, 38);
        t.colouredGroups = true;
        break;
    default:
        break;
    }
    return t;
}
