// One request to a device's web port and the reply a side gives it (see SimWebServer).
#pragma once

#include <map>
#include <string>

struct SimWebRequest
{
    std::string method;
    std::string path;                           // request target as sent, e.g. "/onvif/device_service"
    std::string version;                        // "HTTP/1.1"
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    bool https = false; // arrived on the TLS listener
};

struct SimWebReply
{
    // Hold: keep the connection open and say nothing (the client's time-out ends it).
    // Drop: close the connection without a reply.
    enum class Action
    {
        Send,
        Hold,
        Drop
    };
    Action action = Action::Send;
    int status = 200;
    std::string contentType;
    std::string extraHeaders; // complete lines, each ending in \r\n
    std::string body;
    int delayMs = 0;      // wait this long before the reply
    bool cutHalf = false; // send half of the body, then close
    // A Content-Length header that lies: this many bytes are announced, the body is sent, and
    // the connection then stays open without a word (-1: the true length).
    long long claimedLength = -1;
};
