/*
 * Carries a connect code and, when the second constructor is used, a copy of a web session. Both
 * getters call Acquire() before reading; HasWebSession() tells a supplied session from a default
 * one.
 */
#include "engine/QConnectEvent.h"

QConnectEvent::QConnectEvent(QEvent::Type type, int code) : DeviceEvent(type, code) {}

QConnectEvent::QConnectEvent(QEvent::Type type, int code, const WebSession& session)
    : DeviceEvent(type, code), m_bHasSession(true), m_session(session)
{
}

QConnectEvent::~QConnectEvent()
{
    Acquire(); // before the session texts are destroyed
}

bool QConnectEvent::HasWebSession() const
{
    Acquire();
    return m_bHasSession;
}

const WebSession& QConnectEvent::Session() const
{
    Acquire();
    return m_session;
}
