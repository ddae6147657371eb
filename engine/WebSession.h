#pragma once

#include <string>

// Web session of a multi-device login. The login callback hands it to the GUI thread in the
// login event (QConnectEvent), where the device stores it (DeviceInfo::SetWebSession) before
// it queues the body; bodies on workers read it after that hand-over.
struct WebSession
{
    std::string cookie;    // never logged
    std::string csrfToken; // never logged
    bool https = false;
    int port = 0;       // the web port the login reply names
    int deviceType = 0; // what the multi-device library reports after the login
};
