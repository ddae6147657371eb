#include "engine/DeviceHttp.h"

#include "engine/HttpClient.h"
#include "engine/SecretWipe.h"

#include <json/writer.h>

void DeviceWebTarget::Wipe()
{
    WipeSecret(cookie);
    WipeSecret(csrfToken);
}

bool DeviceHttpReply::Ok() const
{
    if (!m_bPosted)
        return false;
    if (m_check == ReplyCheck::Status)
        return true;
    if (!m_reply.Readable())
        return false;
    return m_check != ReplyCheck::Result || m_bResultSuccess;
}

std::string DeviceHttp::RequestUrl(bool https, const std::string& ipv4, int webPort, const std::string& path)
{
    return std::string(https ? "https://" : "http://") + ipv4 + ":" + std::to_string(webPort) + path;
}

std::string DeviceHttp::CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string DeviceHttp::Envelope(const Json::Value& data)
{
    Json::Value root(Json::objectValue);
    root["version"] = "1.0";
    root["data"] = data;
    return CompactJson(root);
}

void DeviceHttp::Configure(HttpClient& client, const DeviceWebTarget& target)
{
    client.SetCookie(target.cookie);
    client.SetCsrfToken(target.csrfToken);
    client.SetHttps(target.https);
    client.SetHost(target.ip);
}

DeviceHttpReply DeviceHttp::Post(HttpClient& client, const DeviceWebTarget& target, const std::string& path,
                                 const std::string& body, ReplyCheck check)
{
    Configure(client, target);
    DeviceHttpReply r;
    r.m_check = check;
    r.m_bPosted = client.PostJson(RequestUrl(target.https, target.ip, target.webPort, path) + body);
    r.m_nHttpStatus = client.HttpCode();
    // A complete reply is parsed whatever its status, for the callers that read a refusal's body.
    if (client.CurlCode() == 0 && check != ReplyCheck::Status)
    {
        r.m_reply.Parse(client.GetBody());
        // A "result" of another kind than text is unreadable like any other value.
        r.m_bResultSuccess = check == ReplyCheck::Result && r.m_reply["result"].Text() == "success";
    }
    return r;
}

DeviceHttpReply DeviceHttp::Post(const DeviceWebTarget& target, const std::string& path,
                                 const std::string& body, ReplyCheck check)
{
    HttpClient client;
    return Post(client, target, path, body, check);
}

DeviceHttpReply DeviceHttp::PostData(const DeviceWebTarget& target, const std::string& path,
                                     const Json::Value& data, ReplyCheck check)
{
    return Post(target, path, Envelope(data), check);
}
