#pragma once
// Blocking JSON POSTs to one device over one kept-alive connection (libcurl easy interface).
// HTTPS verifies the peer and its IP address against the trust store; redirects are not followed;
// replies are capped.

#include <atomic>
#include <string>
#include <vector>

typedef void CURL;

namespace multidev
{

class HttpExchange
{
public:
    enum class Outcome
    {
        Ok,
        NotTls,
        Untrusted,
        Failed,
        Cancelled
    };

    HttpExchange(bool https, const std::string& ip, int port, const std::atomic<bool>* cancel);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // extraHeaders: complete header lines. On Ok, status, body and the Set-Cookie pairs are set.
    Outcome Post(const std::string& path, const std::string& body,
                 const std::vector<std::string>& extraHeaders);
    int Status() const { return m_status; }
    const std::string& Body() const { return m_body; }
    const std::vector<std::string>& Cookies() const { return m_cookies; }

    // One exchange in all (MULTIDEV_HTTP_TIMEOUT_MS, 100-120000, else the default), and its connect.
    static constexpr long kDefaultTotalTimeoutMs = 10000;
    static constexpr long kConnectTimeoutMs = 5000;
    static long TotalTimeoutMs();

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, long long, long long, long long, long long);

    CURL* m_curl = nullptr;
    const bool m_https;
    const std::string m_base;
    const std::atomic<bool>* m_cancel;
    int m_status = 0;
    bool m_overflow = false;
    std::string m_body;
    std::vector<std::string> m_cookies;
};

} // namespace multidev
