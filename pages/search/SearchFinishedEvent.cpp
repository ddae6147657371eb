#include "pages/search/SearchFinishedEvent.h"

SearchFinishedEvent::SearchFinishedEvent(quint64 generation, Reason reason)
    : QEvent(EVENT_SEARCH_FINISHED), m_nGeneration(generation), m_eReason(reason)
{
}

SearchFinishedEvent::~SearchFinishedEvent() = default;
