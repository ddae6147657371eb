#pragma once

#include "engine/DeviceEvent.h"
#include "engine/WebSession.h"

// EVENT_CONNECT_STATUS: one ConnectCode.
class QConnectEvent : public DeviceEvent
{
public:
    QConnectEvent(QEvent::Type type, int code);
    QConnectEvent(QEvent::Type type, int code, const WebSession& session);
    ~QConnectEvent() override;

    bool HasWebSession() const;
    const WebSession& Session() const;

private:
    bool m_bHasSession = false;
    WebSession m_session;
};
