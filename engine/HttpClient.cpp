#include "engine/HttpClient.h"

#include "engine/EngineEvents.h"
#include "engine/Ipv4.h"
#include "engine/SecretWipe.h"

#include "TrustStore.h"

#include <QDebug>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{

constexpr size_t kMaxHeaderBytes = 64 * 1024;
const char* const kUserAgent =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko";

std::once_flag g_initOnce;
std::once_flag g_cleanupOnce;

// Header lines in the order given; false when one could not be added.
struct HeaderList
{
    curl_slist* list = nullptr;
    bool ok = true;
    void add(const std::string& line)
    {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (next)
            list = next;
        else
            ok = false;
    }
    ~HeaderList() { curl_slist_free_all(list); }
};

} // namespace

HttpClient::HttpClient() : m_settings(HttpSettings::Current()) {}

HttpClient::~HttpClient()
{
    if (m_hCurl)
        curl_easy_cleanup(m_hCurl);
    WipeSecret(m_strCookie);
    WipeSecret(m_strCsrfToken);
    WipeSecret(m_strResponse);
    WipeSecret(m_strBody);
}

void HttpClient::GlobalInit()
{
    std::call_once(g_initOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void HttpClient::GlobalCleanup()
{
    std::call_once(g_cleanupOnce, [] { curl_global_cleanup(); });
}

void HttpClient::SetCookie(const std::string& cookie)
{
    WipeSecret(m_strCookie);
    m_strCookie = cookie;
}

void HttpClient::SetCsrfToken(const std::string& token)
{
    WipeSecret(m_strCsrfToken);
    m_strCsrfToken = token;
}

void HttpClient::SetHost(const std::string& host)
{
    m_strHost = host;
}

void HttpClient::SetHttps(bool https)
{
    m_bHttps = https;
}

void HttpClient::SetPort(int port)
{
    m_nPort = port;
    m_bPortSet = true;
}

void HttpClient::SetProgressReceiver(QObject* receiver)
{
    m_pProgressReceiver = receiver;
}

void HttpClient::SetAutoUpgrade(bool autoUpgrade)
{
    m_bAutoUpgrade = autoUpgrade;
}

void HttpClient::SetCancelFlag(const std::atomic<bool>* cancel)
{
    m_pCancel = cancel;
}

std::string HttpClient::GetBody() const
{
    return m_strBody;
}

bool HttpClient::SplitUrl(const std::string& request, std::string& host, std::string& port, std::string& path,
                          std::string& body)
{
    const size_t open = request.find('{');
    const size_t close = request.rfind('}');
    body = open != std::string::npos && close != std::string::npos && close > open
               ? request.substr(open, close - open + 1)
               : std::string();
    std::string url = request.substr(0, open);
    bool https = false;
    if (url.compare(0, 8, "https://") == 0)
    {
        https = true;
        url.erase(0, 8);
    }
    else if (url.compare(0, 7, "http://") == 0)
    {
        url.erase(0, 7);
    }
    const size_t slash = url.find('/');
    path = slash == std::string::npos ? std::string("/") : url.substr(slash);
    const std::string authority = url.substr(0, slash);
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    port = colon == std::string::npos ? std::string(https ? "443" : "80") : authority.substr(colon + 1);
    if (host.empty() || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::atoi(port.c_str());
    return number >= 1 && number <= 65535;
}

bool HttpClient::Prepare(const std::string& request, std::string& host, long& port, std::string& path,
                         std::string& body)
{
    m_bSessionHeaders = true;
    m_strResponse.clear();
    m_strHeaders.clear();
    WipeSecret(m_strBody);
    m_nHttpCode = 0;
    m_nCurlCode = CURLE_OK;
    m_nLastPercent = -1;
    std::string portText;
    uint8_t address[4];
    // The session headers go to the session's device only, addressed by its IPv4 text.
    if (!SplitUrl(request, host, portText, path, body) || !ParseIPv4(host.c_str(), address) ||
        (!m_strHost.empty() && host != m_strHost) || (m_bPortSet && (m_nPort < 1 || m_nPort > 65535)))
    {
        m_nCurlCode = CURLE_URL_MALFORMAT;
        return false;
    }
    port = m_bPortSet ? m_nPort : std::atol(portText.c_str());
    m_strUrl = std::string(m_bHttps ? "https://" : "http://") + host + path;
    return true;
}

bool HttpClient::PostJson(const std::string& request)
{
    std::string host, path, body;
    long port = 0;
    if (!Prepare(request, host, port, path, body))
        return false;
    if (!m_hCurl)
        m_hCurl = curl_easy_init();
    if (!m_hCurl)
    {
        std::fputs("Failed to init curl \n", stdout);
        return false;
    }
    // The handle is kept for the client's next request, and with it the open connection.
    curl_easy_reset(m_hCurl);

    HeaderList headers;
    headers.add("Accept: */*");
    headers.add(kUserAgent);
    headers.add("Host: " + host);
    headers.add("Content-Length: " + std::to_string(body.size()));
    headers.add("Connection: Keep-Alive");
    headers.add("Cache-Control: no-cache");
    headers.add("Content-Type: application/json");
    headers.add("X-Requested-With: XMLHttpRequest");
    headers.add("X-csrftoken: " + m_strCsrfToken);
    headers.add("Cookie: " + m_strCookie);
    headers.add("Expect:"); // no 100-continue round trip
    if (!headers.ok)
        return false;

    CURL* c = m_hCurl;
    Sink bodySink{&m_strResponse, size_t(m_settings.maxReplyBytes), false};
    Sink headerSink{&m_strHeaders, kMaxHeaderBytes, false};
    SetPostOptions(c, port, headers.list, body.data(), (long long)body.size(), bodySink, headerSink);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_settings.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    const CURLcode rc = curl_easy_perform(c);
    const bool ok = Finish(c, rc, bodySink, headerSink);
    // The handle must not keep pointers to this call's buffers.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
    return ok;
}

bool HttpClient::PostUpload(const std::string& url, const std::string& upgradeToken, const std::string& data,
                            qint64 length, int speedFactor)
{
    std::string host, path, ignored;
    long port = 0;
    if (!Prepare(url, host, port, path, ignored))
        return false;
    // Content-Length is what is really sent: a length beyond the data would leave the device
    // waiting for bytes that never come.
    const qint64 size = std::min<qint64>(length, qint64(data.size()));
    if (size <= 0)
        return false;
    CURL* c = curl_easy_init();
    if (!c)
    {
        std::fputs("Failed to init curl \n", stdout);
        return false;
    }
    const std::string scheme = m_bHttps ? "https://" : "http://";
    HeaderList headers;
    headers.add("Accept: application/json,text/plain,*/*");
    headers.add(kUserAgent);
    headers.add("Host: " + host);
    headers.add("Content-Length: " + std::to_string(size));
    headers.add("Referer: " + scheme + host + "/");
    headers.add("Connection: Keep-Alive");
    headers.add("Cache-Control: no-cache");
    headers.add("Content-Type: application/x-www-form-urlencoded");
    headers.add("X-csrftoken: " + m_strCsrfToken);
    headers.add("Cookie: " + m_strCookie);
    headers.add("X-Upgrade-Token: " + upgradeToken);
    headers.add("Expect:");
    if (!headers.ok)
    {
        curl_easy_cleanup(c);
        return false;
    }

    Sink bodySink{&m_strResponse, size_t(m_settings.maxReplyBytes), false};
    Sink headerSink{&m_strHeaders, kMaxHeaderBytes, false};
    const curl_off_t rate =
        curl_off_t(std::max(1, speedFactor)) * curl_off_t(m_settings.uploadBytesPerSecond);
    SetPostOptions(c, port, headers.list, data.data(), (long long)size, bodySink, headerSink);
    curl_easy_setopt(c, CURLOPT_MAX_SEND_SPEED_LARGE, rate);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPIDLE, 1L);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPINTVL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.uploadConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_settings.uploadTotalTimeoutMs));
    m_bUploading = true;
    const CURLcode rc = curl_easy_perform(c);
    m_bUploading = false;
    const bool ok = Finish(c, rc, bodySink, headerSink);
    if (rc != CURLE_OK && rc != CURLE_OPERATION_TIMEDOUT)
        qDebug("Curl error %d", int(rc));
    curl_easy_cleanup(c);
    return ok;
}

void HttpClient::SetPostOptions(CURL* c, long port, void* headerList, const char* body, long long size,
                                Sink& bodySink, Sink& headerSink)
{
    // What every post of ours shares: its own URL, scheme and headers, the body as given, capped
    // sinks, no redirect, progress to this client, and the trust rule on HTTPS.
    curl_easy_setopt(c, CURLOPT_URL, m_strUrl.c_str());
    curl_easy_setopt(c, CURLOPT_PORT, port);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, m_bHttps ? "https" : "http");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headerList));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(size));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &HttpClient::WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &bodySink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HttpClient::WriteBody);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &headerSink);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &HttpClient::OnTransferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    if (m_bHttps)
        devlib::TrustStore::Apply(c);
}

bool HttpClient::Finish(CURL* curl, int result, Sink& body, Sink& headers)
{
    m_nCurlCode = result;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    m_nHttpCode = int(code);
    if (result == CURLE_OPERATION_TIMEDOUT)
        m_strBody = "Connection timed out";
    else if (result == CURLE_OK)
        m_strBody = m_strResponse;
    // A transfer that broke off leaves no body: a cut reply must not be read as a whole one.
    WipeSecret(m_strResponse);
    m_strHeaders.clear();
    return result == CURLE_OK && !body.overflow && !headers.overflow && m_nHttpCode == 200;
}

size_t HttpClient::WriteBody(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<Sink*>(target);
    if (!sink || !sink->text)
        return 0;
    const size_t n = size * count;
    if (sink->text->size() + n > sink->cap)
    {
        sink->overflow = true;
        return 0; // ends the transfer
    }
    sink->text->append(data, n);
    return n;
}

int HttpClient::OnTransferInfo(void* self, long long, long long, long long ulTotal, long long ulNow)
{
    auto* client = static_cast<HttpClient*>(self);
    if (client->m_pCancel && client->m_pCancel->load())
        return 1; // aborts the transfer
    if (client->m_bUploading)
        client->OnUploadProgress(double(ulTotal), double(ulNow));
    return 0;
}

void HttpClient::OnUploadProgress(double total, double sent)
{
    if (!m_pProgressReceiver || total <= 0)
        return;
    const double percent = sent / total * 100.0;
    if (percent < 0 || percent > 100)
        return;
    const int value = int(percent);
    if (value == m_nLastPercent)
        return; // libcurl reports many times a second; the device's row changes per percent only
    m_nLastPercent = value;
    auto* event = new QUpgradeEvent(m_bAutoUpgrade ? EVENT_AUTO_UPGRADE_STATUS : EVENT_UPGRADE_STATUS,
                                    UPGRADE_PROGRESS, intptr_t(value));
    event->PostTo(m_pProgressReceiver);
}
