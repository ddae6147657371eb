#pragma once

#include "engine/DeviceEvent.h"

#include <string>

// Web session of a multi-device login, handed from the library thread to the GUI thread in
// the login event rather than written into the device from the library thread.
struct WebSession
{
    std::string cookie;
    std::string csrfToken;
    bool https = false;
    int port = 0;
    int deviceType = 0;
};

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
