#pragma once

#include <QThread>

#include <atomic>
#include <memory>
#include <string>

class HttpClient;

// The thread of one firmware upload: reads the file, posts it whole with HttpClient::PostUpload
// and signals the end. Runs once; its owner connects the finished signal (queued), sets the
// stop flag, waits for the thread and deletes it.
class httpRequest : public QThread
{
    Q_OBJECT

public:
    // receiver gets the progress events (borrowed; it must outlive the thread).
    explicit httpRequest(QObject* receiver);
    ~httpRequest() override;

    void SetConnectInfo(const std::string& cookie, const std::string& csrfToken, const std::string& host,
                        bool https, int port);
    void SetUploadInfo(const std::string& url, const std::string& upgradeToken, const std::string& path,
                       qint64 length, int speedFactor);
    // Selects taskAutoFinished and progress events of the automatic upgrade.
    void SetAutoUpgrade(bool autoUpgrade);
    // The owner is ending the thread: an upload in progress is abandoned.
    void SetStopFlag();
    bool IsFinished() const { return m_bFinished.load(); }

signals:
    void taskFinished(bool ok);
    void taskAutoFinished(bool ok);

protected:
    void run() override;

private:
    bool ReadFile();

    std::unique_ptr<HttpClient> m_pClient;
    QObject* m_pReceiver = nullptr;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFinished{false};
    std::string m_strUrl;
    std::string m_strToken;
    std::string m_strPath; // UTF-8
    std::string m_strData;
    qint64 m_nLength = 0;
    int m_nSpeedFactor = 1;
    bool m_bAutoUpgrade = false;
};
