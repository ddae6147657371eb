#pragma once
// One HTTP connection context per session (libcurl easy handle), for SOAP POSTs to the device
// service. HTTP Digest is answered once when the device challenges; nothing is logged.

#include <atomic>
#include <string>

typedef void CURL;

namespace onvif
{

class OnvifHttp
{
public:
    enum Outcome
    {
        Ok,          // a response arrived (any HTTP status)
        Unreachable, // connection refused, no route, time-out, cancelled
        Failed       // any other transfer error (oversized reply, malformed HTTP)
    };
    struct Response
    {
        Outcome outcome = Failed;
        long status = 0;
        std::string body;
        bool challenged = false; // the device asked for HTTP Digest
    };

    explicit OnvifHttp(std::atomic<bool>* cancelled);
    ~OnvifHttp();
    OnvifHttp(const OnvifHttp&) = delete;
    OnvifHttp& operator=(const OnvifHttp&) = delete;

    // With a user, HTTP Digest is enabled: curl sends no credentials until challenged, then answers once.
    Response Post(const std::string& url, const std::string& action, const std::string& envelope,
                  const std::string& user, const std::string& password, int timeoutSeconds);

private:
    CURL* m_curl = nullptr;
    std::atomic<bool>* m_cancelled;
};

} // namespace onvif
