#include "engine/SessionRules.h"

#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "engine/EngineEvents.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstring>
#include <memory>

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

namespace
{
const Json::Value* Member(const Json::Value& object, const char* name)
{
    return object.find(name, name + std::strlen(name));
}

// Reads a member by its expected kind: a missing member is the kind's empty value, any other
// kind makes the reply unreadable.
bool TextMember(const Json::Value& object, const char* name, std::string& out)
{
    const Json::Value* value = Member(object, name);
    if (value == nullptr || value->isNull())
    {
        out.clear();
        return true;
    }
    if (!value->isString())
        return false;
    out = value->asString();
    return true;
}
} // namespace

LoginReply SessionRules::ReadLoginReply(const char* json, bool busy)
{
    LoginReply reply;
    LoginReply unreadable;
    unreadable.code = CONNECT_CLOSED;
    unreadable.clearConnected = true;
    if (json == nullptr)
        return unreadable;

    const std::string text(json);
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true; // the whole text, not a prefix of it
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
        return unreadable;

    std::string status;
    if (!TextMember(root, "status", status))
        return unreadable;
    if (status == "success")
    {
        const Json::Value* info = Member(root, "info");
        static const Json::Value kEmptyObject(Json::objectValue);
        if (info == nullptr || info->isNull())
            info = &kEmptyObject;
        if (!info->isObject())
            return unreadable;
        if (!TextMember(*info, "cookie", reply.session.cookie) ||
            !TextMember(*info, "token", reply.session.csrfToken))
            return unreadable;
        const Json::Value* https = Member(*info, "is_https");
        if (https != nullptr && !https->isNull())
        {
            if (!https->isBool())
                return unreadable;
            reply.session.https = https->asBool();
        }
        const Json::Value* port = Member(*info, "port");
        if (port != nullptr && !port->isNull())
        {
            // A port outside the valid range is as useless as an unreadable one.
            if (!port->isIntegral() || !port->isInt() || !ValidWebPort(port->asInt()))
                return unreadable;
            reply.session.port = port->asInt();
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
