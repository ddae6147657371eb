#include "engine/httpRequest.h"

#include "engine/HttpClient.h"
#include "engine/SecretWipe.h"

#include <QFile>

httpRequest::httpRequest(QObject* receiver) : m_pClient(std::make_unique<HttpClient>()), m_pReceiver(receiver)
{
    m_pClient->SetProgressReceiver(receiver);
    m_pClient->SetCancelFlag(&m_bStop);
}

httpRequest::~httpRequest()
{
    // Destroying a running QThread ends the process; an owner that forgot to wait waits here.
    SetStopFlag();
    wait();
    WipeSecret(m_strToken);
}

void httpRequest::SetConnectInfo(const std::string& cookie, const std::string& csrfToken,
                                 const std::string& host, bool https, int port)
{
    m_pClient->SetCookie(cookie);
    m_pClient->SetCsrfToken(csrfToken);
    m_pClient->SetHost(host);
    m_pClient->SetHttps(https);
    m_pClient->SetPort(port);
}

void httpRequest::SetUploadInfo(const std::string& url, const std::string& upgradeToken,
                                const std::string& path, qint64 length, int speedFactor)
{
    m_strUrl = url;
    WipeSecret(m_strToken);
    m_strToken = upgradeToken;
    m_strPath = path;
    m_nLength = length;
    m_nSpeedFactor = speedFactor;
}

void httpRequest::SetAutoUpgrade(bool autoUpgrade)
{
    m_bAutoUpgrade = autoUpgrade;
}

void httpRequest::SetStopFlag()
{
    m_bStop.store(true);
}

// The whole file, or false: a file that cannot be opened or read is never posted.
bool httpRequest::ReadFile()
{
    QFile file(QString::fromUtf8(m_strPath.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    m_strData.resize(size_t(size));
    qint64 done = 0;
    while (done < size)
    {
        const qint64 n = file.read(&m_strData[size_t(done)], size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void httpRequest::run()
{
    bool ok = false;
    if (!m_bStop.load() && ReadFile())
    {
        m_pClient->SetProgressReceiver(m_pReceiver);
        m_pClient->SetAutoUpgrade(m_bAutoUpgrade);
        ok = m_pClient->PostUpload(m_strUrl, m_strToken, m_strData, m_nLength, m_nSpeedFactor);
    }
    std::string().swap(m_strData);
    m_bFinished.store(true);
    if (m_bAutoUpgrade)
        emit taskAutoFinished(ok);
    else
        emit taskFinished(ok);
}
