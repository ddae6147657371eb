#pragma once

#include "engine/JsonReply.h"

#include <json/value.h>

#include <string>

class HttpClient;

// A device's web session and address, as its HTTP requests need them (filled from the device
// record by the session that logged in).
struct DeviceWebTarget
{
    std::string ip; // IPv4 text
    int webPort = 80;
    bool https = false;
    std::string cookie;
    std::string csrfToken;

    // Overwrites cookie and token; called when the session closes.
    void Wipe();
};

// What a request must show to count as success.
enum class ReplyCheck
{
    Status, // a complete transfer with HTTP 200; the body is not read
    Json,   // and a reply that is JSON
    Result, // and whose "result" is exactly "success" (every Set, and the requests said so)
};

// The answer to one request. Values are read through Reply(); Ok() is the success rule and is
// asked after reading, since a value of another kind makes the reply unreadable.
class DeviceHttpReply
{
public:
    bool Posted() const { return m_bPosted; } // complete transfer and HTTP 200
    int HttpStatus() const { return m_nHttpStatus; }
    const JsonReply& Reply() const { return m_reply; }
    JsonField Data() const { return m_reply["data"]; }
    bool Ok() const;

private:
    friend class DeviceHttp;
    bool m_bPosted = false;
    int m_nHttpStatus = 0;
    ReplyCheck m_check = ReplyCheck::Result;
    bool m_bResultSuccess = false;
    JsonReply m_reply;
};

// One request to a device's HTTP JSON interface per call: the URL, the body, the POST, the
// parse through the typed reader and the success rule.
class DeviceHttp
{
public:
    // scheme "://" IPv4 ":" web port path
    static std::string RequestUrl(bool https, const std::string& ipv4, int webPort, const std::string& path);
    // One line, no trailing newline.
    static std::string CompactJson(const Json::Value& value);
    // {"version":"1.0","data":data}
    static std::string Envelope(const Json::Value& data);

    // body: the text sent (empty: no body). A client of its own, released afterwards.
    static DeviceHttpReply Post(const DeviceWebTarget& target, const std::string& path,
                                const std::string& body, ReplyCheck check);
    // The same on a client the caller keeps (a request sequence on one connection).
    static DeviceHttpReply Post(HttpClient& client, const DeviceWebTarget& target, const std::string& path,
                                const std::string& body, ReplyCheck check);
    // The envelope of data as the body.
    static DeviceHttpReply PostData(const DeviceWebTarget& target, const std::string& path,
                                    const Json::Value& data, ReplyCheck check = ReplyCheck::Result);

    // Gives the client the session of target.
    static void Configure(HttpClient& client, const DeviceWebTarget& target);
};
