#include "engine/SessionRules.h"

#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "engine/EngineEvents.h"
#include "engine/JsonReply.h"
#include "engine/SecretWipe.h"

#include <json/value.h>
#include <json/writer.h>

SessionTransport SessionRules::Transport(bool onvifDevice, const EditionTraits& edition, int protocol)
{
    if (onvifDevice)
        return SessionTransport::Onvif;
    return HttpPath(edition, protocol) ? SessionTransport::Http : SessionTransport::Private;
}

bool SessionRules::HttpPath(const EditionTraits& edition, int protocol)
{
    return edition.UsesHttpPath(protocol);
}

DisconnectPlan SessionRules::Disconnect(bool onvifDevice, const EditionTraits& edition, int protocol)
{
    DisconnectPlan plan;
    // A held session handle is stopped on both paths: an ONVIF device logs in through the
    // ONVIF library even where the HTTP path is current, and a handle left running would keep
    // its library session (and the device object it calls back) alive for good.
    plan.stopConnHandle = true;
    plan.onvifLibrary = onvifDevice;
    plan.wrapperLogout = HttpPath(edition, protocol);
    return plan;
}

bool SessionRules::ValidWebPort(int port)
{
    return port >= 1 && port <= 65535;
}

std::string SessionRules::LoginObject(const std::string& ip, const std::string& user,
                                      const std::string& password, const std::string& oemType, int port)
{
    Json::Value login(Json::objectValue);
    login["ip or id"] = ip;
    login["user"] = user;
    login["password"] = password;
    login["ddns id server addr"] = "";
    login["p2p type"] = "ip";
    login["oem type"] = oemType;
    login["protocol"] = "auto";
    login["port"] = port;
    login["enable_new_cgi_check"] = true;
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, login);
}

LoginReply SessionRules::ReadLoginReply(const char* json, bool busy)
{
    LoginReply reply;
    LoginReply unreadable;
    unreadable.code = CONNECT_CLOSED;
    unreadable.clearConnected = true;
    if (json == nullptr)
        return unreadable;

    JsonReply parsed;
    if (!parsed.Parse(json))
        return unreadable;
    const std::string status = parsed["status"].Text();
    if (!parsed.Readable())
        return unreadable;
    if (status == "success")
    {
        const JsonField info = parsed["info"];
        reply.session.cookie = info["cookie"].Text();
        reply.session.csrfToken = info["token"].Text();
        reply.session.https = info["is_https"].Bool();
        const JsonField port = info["port"];
        reply.session.port = port.Int();
        // A port outside the valid range is as useless as an unreadable one.
        if (!parsed.Readable() || (port.Present() && !ValidWebPort(reply.session.port)))
        {
            WipeSecret(reply.session.cookie);
            WipeSecret(reply.session.csrfToken);
            return unreadable;
        }
        reply.code = CONNECT_LOGGED_IN;
        return reply;
    }
    if (status == "login_failed_or_block")
    {
        reply.code = CONNECT_LOGIN_FAILED;
        reply.clearConnected = true;
        return reply;
    }
    if (status == "close" && busy)
    {
        reply.code = CONNECT_CLOSED;
        reply.clearConnected = true;
        return reply;
    }
    return reply;
}
