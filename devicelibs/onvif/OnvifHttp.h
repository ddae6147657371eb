#pragma once
// The HTTP side of one session (libcurl), for SOAP POSTs to the device service.
//
// One easy handle lives as long as the session, so its HTTP Digest state (the device's nonce) is
// answered once per session, not once per request. Requests run in a multi handle of the session's
// own that exists only while an operation runs: its requests share one connection, and Close() at
// the end of the operation releases every descriptor, so an idle session holds no socket.
// Nothing is logged.

#include <atomic>
#include <mutex>
#include <string>

typedef void CURL;
typedef void CURLM;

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

    // With a user, HTTP Digest is enabled: curl sends no credentials until challenged, answers the
    // challenge, and from then on answers with the device's nonce at once. One caller at a time.
    Response Post(const std::string& url, const std::string& action, const std::string& envelope,
                  const std::string& user, const std::string& password, int timeoutSeconds);
    // Closes the connection and the multi handle (the Digest state stays). One caller at a time.
    void Close();
    // From any thread: a request in progress ends at once as Unreachable (the cancel flag is set).
    void Wake();

private:
    CURL* m_curl = nullptr;
    std::atomic<bool>* m_cancelled;
    std::mutex m_multiMutex; // guards m_multi against Wake from other threads
    CURLM* m_multi = nullptr;
};

} // namespace onvif
