#include "HttpExchange.h"

#include "MultidevWire.h"
#include "TrustStore.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>

namespace multidev
{
namespace
{

constexpr size_t kMaxReply = 256 * 1024;
constexpr size_t kMaxCookies = 8;

} // namespace

HttpExchange::HttpExchange(bool https, const std::string& ip, int port, const std::atomic<bool>* cancel)
    : m_curl(curl_easy_init()), m_https(https),
      m_base(std::string(https ? "https://" : "http://") + ip + ":" + std::to_string(port)), m_cancel(cancel)
{
}

HttpExchange::~HttpExchange()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

long HttpExchange::TotalTimeoutMs()
{
    if (const char* env = std::getenv("MULTIDEV_HTTP_TIMEOUT_MS"))
    {
        const long v = std::strtol(env, nullptr, 10);
        if (v >= kMinTimeoutMs && v <= kMaxTimeoutMs)
            return v;
    }
    return kDefaultTotalTimeoutMs;
}

HttpExchange::Outcome HttpExchange::Post(const std::string& path, const std::string& body,
                                         const std::vector<std::string>& extraHeaders)
{
    if (!m_curl)
        return Outcome::Failed;
    m_status = 0;
    m_overflow = false;
    m_body.clear();
    m_cookies.clear();
    const std::string url = m_base + path;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: application/json");
    for (const auto& h : extraHeaders)
        headers = curl_slist_append(headers, h.c_str());

    CURL* c = m_curl;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, m_https ? "https" : "http");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, TotalTimeoutMs()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, TotalTimeoutMs());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &HttpExchange::OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HttpExchange::OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &HttpExchange::OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    if (m_https)
    {
        devlib::TrustStore::Apply(c);
    }
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    m_status = static_cast<int>(code);

    if (m_cancel && m_cancel->load())
        return Outcome::Cancelled;
    if (rc == CURLE_OK && !m_overflow)
        return Outcome::Ok;
    if (rc == CURLE_PEER_FAILED_VERIFICATION)
        return Outcome::Untrusted;
    // A peer that answers a TLS hello with plain text does not speak TLS on this port.
    if (m_https && rc == CURLE_SSL_CONNECT_ERROR)
        return Outcome::NotTls;
    return Outcome::Failed;
}

size_t HttpExchange::OnBody(char* data, size_t size, size_t count, void* p)
{
    auto* self = static_cast<HttpExchange*>(p);
    const size_t n = size * count;
    if (self->m_body.size() + n > kMaxReply)
    {
        self->m_overflow = true;
        return 0; // ends the transfer
    }
    self->m_body.append(data, n);
    return n;
}

size_t HttpExchange::OnHeader(char* data, size_t size, size_t count, void* p)
{
    auto* self = static_cast<HttpExchange*>(p);
    const size_t n = size * count;
    const std::string line(data, n);
    // A new status line (after a 100 Continue) starts a new header block.
    if (line.compare(0, 5, "HTTP/") == 0)
        self->m_cookies.clear();
    const std::string cookie = ParseSetCookie(line);
    if (!cookie.empty() && self->m_cookies.size() < kMaxCookies)
        self->m_cookies.push_back(cookie);
    return n;
}

int HttpExchange::OnProgress(void* p, long long, long long, long long, long long)
{
    auto* self = static_cast<HttpExchange*>(p);
    return self->m_cancel && self->m_cancel->load() ? 1 : 0;
}

} // namespace multidev
