#include "OnvifHttp.h"

#include "OnvifSettings.h"

#include <curl/curl.h>

#include <cstring>

namespace onvif
{

namespace
{

const size_t kMaxReply = 1u << 20;

struct Sink
{
    std::string* body;
    bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* userp)
{
    Sink* sink = static_cast<Sink*>(userp);
    const size_t n = size * count;
    // A body of exactly 1 MiB still fits. Taking fewer bytes than offered makes curl stop with a
    // write error, which Post turns into Failed with an empty body.
    if (sink->body->size() + n > kMaxReply)
    {
        sink->overflow = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

size_t ReadHeader(char* data, size_t size, size_t count, void* userp)
{
    const size_t n = size * count;
    static const char name[] = "www-authenticate:";
    // curl passes one header line per call without a terminating null, so the length is checked
    // before the compare.
    if (n > sizeof name && strncasecmp(data, name, sizeof name - 1) == 0)
    {
        const char* v = data + sizeof name - 1;
        while (*v == ' ' || *v == '\t')
            ++v;
        // The flag is set but not cleared, so a challenge answered successfully still shows next
        // to the final status 200.
        if (strncasecmp(v, "Digest", 6) == 0)
            *static_cast<bool*>(userp) = true;
    }
    return n;
}

int Progress(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const std::atomic<bool>* cancelled = static_cast<const std::atomic<bool>*>(clientp);
    // A nonzero return aborts the transfer, which Post reports as Unreachable. Without a flag to
    // watch, nothing is cancelled.
    return cancelled && cancelled->load() ? 1 : 0;
}

} // namespace

OnvifHttp::OnvifHttp(std::atomic<bool>* cancelled) : m_curl(curl_easy_init()), m_cancelled(cancelled) {}

OnvifHttp::~OnvifHttp()
{
    Close();
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void OnvifHttp::Close()
{
    std::lock_guard<std::mutex> lock(m_multiMutex);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    m_multi = nullptr;
}

void OnvifHttp::Wake()
{
    std::lock_guard<std::mutex> lock(m_multiMutex);
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

OnvifHttp::Response OnvifHttp::Post(const std::string& url, const std::string& action,
                                    const std::string& envelope, const std::string& user,
                                    const std::string& password, int timeoutSeconds)
{
    Response r;
    if (!m_curl)
        return r;
    CURLM* multi = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_multiMutex);
        if (!m_multi)
            m_multi = curl_multi_init();
        multi = m_multi;
    }
    if (!multi)
        return r;
    CURL* c = m_curl;
    // No curl_easy_reset: it would drop the Digest state. Every option a request depends on is set
    // here each time instead.
    const std::string contentType =
        "Content-Type: application/soap+xml; charset=utf-8; action=\"" + action + "\"";
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, contentType.c_str());
    headers = curl_slist_append(headers, "Expect:");
    Sink sink{&r.body};
    bool challenged = false;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &challenged);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, m_cancelled);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    // Digest only: curl sends no credentials until the device challenges, then answers it.
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(user.empty() ? CURLAUTH_NONE : CURLAUTH_DIGEST));
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());

    CURLcode rc = CURLE_FAILED_INIT;
    if (curl_multi_add_handle(multi, c) == CURLM_OK)
    {
        bool done = false;
        while (!done)
        {
            if (m_cancelled && m_cancelled->load())
            {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == c)
                {
                    rc = msg->data.result;
                    done = true;
                }
            }
            if (done || !running)
                break;
            // Wake() cuts the wait short; the slice bounds it should a wake-up be missed.
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(kRequestPollSlice.count()), nullptr);
        }
        curl_multi_remove_handle(multi, c);
    }
    curl_slist_free_all(headers);
    // Drop the credentials and the pointers into this call's buffers from the handle's options.
    curl_easy_setopt(c, CURLOPT_USERNAME, "");
    curl_easy_setopt(c, CURLOPT_PASSWORD, "");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
    r.challenged = challenged;
    switch (rc)
    {
    case CURLE_OK:
        r.outcome = Ok;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        r.outcome = Unreachable;
        r.body.clear();
        break;
    default:
        r.outcome = Failed;
        r.body.clear();
        break;
    }
    return r;
}

} // namespace onvif
