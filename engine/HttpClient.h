#pragma once

#include "engine/HttpSettings.h"

#include <QtGlobal>

#include <atomic>
#include <string>

class QObject;
typedef void CURL;

// Requests to a device's HTTP JSON interface over libcurl's easy interface: JSON POSTs with the
// web session's headers and the firmware upload with progress events. One client serves the
// request sequence of one operation on one thread at a time and is released afterwards.
//
// A request succeeds only when the transfer completed and the status is 200. Redirects are
// never followed (they would carry the session's cookie and token elsewhere), replies longer
// than HttpSettings::maxReplyBytes fail, and HTTPS verifies the device against the trust store
// shared with the multi-device library's login.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // libcurl's process-wide set-up and release: once at start-up before the work pool runs,
    // once at exit. Clients never call them.
    static void GlobalInit();
    static void GlobalCleanup();

    void SetCookie(const std::string& cookie);
    void SetCsrfToken(const std::string& token);
    // The device the session belongs to: requests naming another host are refused.
    void SetHost(const std::string& host);
    void SetHttps(bool https);
    void SetPort(int port);
    void SetProgressReceiver(QObject* receiver);
    void SetAutoUpgrade(bool autoUpgrade);
    // A flag whose setting aborts the transfer in progress (the owner is going away).
    void SetCancelFlag(const std::atomic<bool>* cancel);

    // request: URL with the JSON body right behind the path (see SplitUrl).
    bool PostJson(const std::string& request);
    // Posts min(length, data size) bytes of data; no data fails without a request.
    bool PostUpload(const std::string& url, const std::string& upgradeToken, const std::string& data,
                    qint64 length, int speedFactor);
    std::string GetBody() const;
    int HttpCode() const { return m_nHttpCode; }
    int CurlCode() const { return m_nCurlCode; }
    const std::string& Url() const { return m_strUrl; }

    // "scheme://host[:port]/path{body}": the body runs from the first "{" to the last "}", the
    // URL is what comes before that "{". Port 443 for https, else 80, when none is given. False
    // when the host is empty or the port is not a number 1-65535.
    static bool SplitUrl(const std::string& request, std::string& host, std::string& port, std::string& path,
                         std::string& body);

    // Upload progress as libcurl reports it: posts the percentage (code 394) to the receiver
    // when it lies in 0-100 and differs from the last one posted.
    void OnUploadProgress(double total, double sent);

private:
    struct Sink
    {
        std::string* text = nullptr;
        size_t cap = 0;
        bool overflow = false;
    };
    // headerList: the request's curl_slist.
    void SetPostOptions(CURL* c, long port, void* headerList, const char* body, long long size,
                        Sink& bodySink, Sink& headerSink);
    static size_t WriteBody(char* data, size_t size, size_t count, void* target);
    static int OnTransferInfo(void* self, long long dlTotal, long long dlNow, long long ulTotal,
                              long long ulNow);
    bool Prepare(const std::string& request, std::string& host, long& port, std::string& path,
                 std::string& body);
    bool Finish(CURL* curl, int result, Sink& body, Sink& headers);

    std::string m_strBody;
    std::string m_strUrl;
    std::string m_strCsrfToken;
    std::string m_strCookie;
    std::string m_strHost;
    int m_nPort = 0;
    int m_nHttpCode = 0;
    bool m_bHttps = false;
    bool m_bSessionHeaders = false;
    std::string m_strResponse;
    std::string m_strHeaders;
    CURL* m_hCurl = nullptr;
    int m_nCurlCode = 0;
    QObject* m_pProgressReceiver = nullptr;
    bool m_bAutoUpgrade = false;
    bool m_bPortSet = false;

    const HttpSettings m_settings;
    const std::atomic<bool>* m_pCancel = nullptr;
    int m_nLastPercent = -1;
    bool m_bUploading = false; // progress is reported for uploads only
};
