#pragma once

#include "engine/EngineEvents.h"

#include <QEvent>

// EVENT_SEARCH_FINISHED, naming the search it ends so that a late event of a search that
// has been replaced is told apart.
class SearchFinishedEvent : public QEvent
{
public:
    enum Reason
    {
        REASON_END_MARKER = 0, // the library delivered its end marker
        REASON_OVERDUE = 1,    // the end marker did not come in time
    };

    SearchFinishedEvent(quint64 generation, Reason reason);
    ~SearchFinishedEvent() override;

    quint64 Generation() const { return m_nGeneration; }
    Reason GetReason() const { return m_eReason; }

private:
    quint64 m_nGeneration;
    Reason m_eReason;
};
