#pragma once

#include "engine/QConnectEvent.h"

#include <string>

class EditionTraits;

// Which library a device's session goes through.
enum class SessionTransport
{
    Onvif,   // found by the ONVIF search
    Private, // the private-protocol library
    Http,    // multi-device login, then the device's HTTP JSON interface
};

// What DeviceInfo::Disconnect stops.
struct DisconnectPlan
{
    bool stopConnHandle = false; // a held private-protocol or ONVIF session handle
    bool onvifLibrary = false;   // ... is stopped through the ONVIF library
    bool wrapperLogout = false;  // the multi-device handle: logout, destroy, web logout
};

// The multi-device login reply, decided.
struct LoginReply
{
    int code = 0; // ConnectCode to post; 0: nothing is posted
    bool clearConnected = false;
    WebSession session; // filled for CONNECT_LOGGED_IN (the device type is the caller's)
};

// The session's rules as pure functions, so that the session start, its close and every
// operation body that has two paths decide the same way.
class SessionRules
{
public:
    // The transport of a session start.
    static SessionTransport Transport(bool onvifDevice, const EditionTraits& edition, int protocol);
    // The path of an operation body: bodies look at the edition and the protocol only, since
    // ONVIF devices meet nothing but the ONVIF operations.
    static bool HttpPath(const EditionTraits& edition, int protocol);
    static DisconnectPlan Disconnect(bool onvifDevice, const EditionTraits& edition, int protocol);

    // Web ports a session can use.
    static bool ValidWebPort(int port);

    // The login object of the multi-device login, as text.
    static std::string LoginObject(const std::string& ip, const std::string& user,
                                   const std::string& password, const std::string& oemType, int port);
    // What a login reply means. busy: slot 0 of the device holds the busy status.
    static LoginReply ReadLoginReply(const char* json, bool busy);
};
