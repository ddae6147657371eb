/*
 * Keeps the live sinks as a chain behind one global pointer; each restores its predecessor when
 * destroyed, so sinks must end in reverse order of creation.
 */
#include "app/MessageSink.h"

namespace
{
MessageSink* g_pActiveSink = nullptr;
}

MessageSink::MessageSink() : m_pPrevious(g_pActiveSink)
{
    g_pActiveSink = this;
}

MessageSink::~MessageSink()
{
    g_pActiveSink = m_pPrevious;
}

MessageSink* MessageSink::Active()
{
    return g_pActiveSink;
}

void MessageSink::Add(const Record& record)
{
    m_vecRecords.append(record);
}

MessageSink::Record MessageSink::Last() const
{
    return m_vecRecords.isEmpty() ? Record{} : m_vecRecords.last();
}
