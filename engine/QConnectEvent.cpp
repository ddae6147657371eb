#include "engine/QConnectEvent.h"

#include "engine/SecretWipe.h"

QConnectEvent::QConnectEvent(QEvent::Type type, int code) : DeviceEvent(type, code) {}

QConnectEvent::QConnectEvent(QEvent::Type type, int code, const WebSession& session)
    : DeviceEvent(type, code), m_bHasSession(true), m_session(session)
{
}

QConnectEvent::~QConnectEvent()
{
    Acquire(); // before the session texts are destroyed
    // The login's cookie and token do not stay behind in freed memory.
    WipeSecret(m_session.cookie);
    WipeSecret(m_session.csrfToken);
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
