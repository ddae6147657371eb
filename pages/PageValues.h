#pragma once

#include <QEvent>

// What the device pages differ in on the common batch road, one row per page: the rest of the
// road (lists, hand-back, end of a batch, reload, filter, web link) is BatchPage's.
struct PageValues
{
    enum FilterMap
    {
        FILTER_EDITION, // the edition's common kind -> column mapping
        FILTER_OWN,     // the page maps the kind itself (its SetFilterColumn)
    };

    const char* className;
    int pageMode;                 // PageMode: the row state and the column set
    int statusSlot;               // the status slot its table shows and its busy status goes to
    QEvent::Type completionEvent; // posted to the page when its last device is handed back with done
    int checkTimerMs;             // period of the check timer; 0: the page runs none
    int refusalTitle;             // title text of its refusals; 0: the page's own (its Part)
    bool checksCredentials;       // the default batch refuses empty credentials (text 222)
    FilterMap filterMap;
};

class PageValuesTable
{
public:
    // The row of a page mode (0-14); the search page's row for anything else.
    static const PageValues& Of(int pageMode);
    static int Count();
};
