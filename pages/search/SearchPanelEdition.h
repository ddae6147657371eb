#pragma once

#include <QColor>

// What the edition code changes in the search page's bottom panel. A pure function of the
// edition so the table can be checked on its own.
class SearchPanelEdition
{
public:
    struct Traits
    {
        bool dns = false;                  // the two DNS fields are shown and sent
        bool mediaPortHidden = false;      // no media-port field; the net mode is the combo's index
        bool staticByDefault = false;      // the net-mode combo starts on static
        bool tallGroups = false;           // both groups at least 85 px high
        bool boldCaptions = false;         // bold captions and the user caption "User Name"
        bool onvifClickHidesPanel = false; // a row click on the ONVIF table leaves the panel hidden
        QColor captionColor;               // invalid: the style sheet's colour
        bool colouredGroups = false;       // the group titles take the caption colour too
        bool filterObjectNames = false;    // edits "FilterEdit", combo "FilterCombo", groups "GroupInfo"
    };

    static Traits Of(int edition);
};
