// The HTTP client and the request helper against devsim's HTTP side on loopback: every fault is a
// failure within the (shortened) time-outs, redirects are not followed, the session reaches only
// its device, HTTPS trusts only what the trust folder adds, and the upload sends the file.
#include "engine/DeviceHttp.h"
#include "engine/EngineEvents.h"
#include "engine/HttpClient.h"
#include "engine/httpRequest.h"

#include "DevsimHarness.h"
#include "HttpSide.h"
#include "SimDevice.h"
#include "SimHttpApi.h"

#include <QtTest>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <fstream>
#include <random>
#include <thread>

namespace
{

const char* const kSaltPath = "/API/Maintenance/TransKey/Get";
const char* const kSaltBody = "{\"data\":{\"type\":[\"base_salt\"]}}";
const char* const kUploadPath = "/API/Maintenance/SystemUpgrade/Upgrade";
constexpr int kTotalMs = 1500;

std::string Ip(int i)
{
    return "127.0.72." + std::to_string(i + 1);
}

std::string Sha256Hex(const std::string& data)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), d, &n, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < n; ++i)
    {
        hex += digits[d[i] >> 4];
        hex += digits[d[i] & 15];
    }
    return hex;
}

// Upload progress and the upload thread's end, as a page's device object would receive them.
class UploadSink : public QObject
{
public:
    QVector<int> percents;
    QVector<int> types;

protected:
    void customEvent(QEvent* e) override
    {
        auto* u = static_cast<QUpgradeEvent*>(e);
        if (u->Code() == UPGRADE_PROGRESS)
        {
            percents << u->Value();
            types << int(e->type());
        }
    }
};

// The upload thread's two finished signals, received as an owner does: queued, on its own thread.
class Finished : public QObject
{
public:
    explicit Finished(httpRequest* thread)
    {
        connect(
            thread, &httpRequest::taskFinished, this, [this](bool ok) { plain << ok; }, Qt::QueuedConnection);
        connect(
            thread, &httpRequest::taskAutoFinished, this, [this](bool ok) { automatic << ok; },
            Qt::QueuedConnection);
    }
    QVector<bool> plain;
    QVector<bool> automatic;
};

// One request on a listener of the test's own: the bytes exactly as the client sent them.
class RawCapture
{
public:
    bool start(const std::string& ip, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 4) != 0)
            return false;
        m_thread = std::thread(
            [this]
            {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 2000) != 1)
                    return; // nobody came
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return;
                timeval tv{3, 0};
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                char buf[4096];
                for (;;)
                {
                    const size_t end = m_raw.find("\r\n\r\n");
                    if (end != std::string::npos)
                    {
                        const size_t cl = m_raw.find("Content-Length: ");
                        const size_t want = cl == std::string::npos ? 0 : std::stoul(m_raw.substr(cl + 16));
                        if (m_raw.size() >= end + 4 + want)
                            break;
                    }
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0)
                        break;
                    m_raw.append(buf, size_t(n));
                }
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
                ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(c);
            });
        return true;
    }
    std::string finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
        return m_raw;
    }

private:
    int m_fd = -1;
    std::thread m_thread;
    std::string m_raw;
};

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wireFormat();
    void sessionRequestSucceeds();
    void faults_data();
    void faults();
    void wrongKindsFailTheReader();
    void resultMustBeExactlySuccess();
    void sessionIsChecked_data();
    void sessionIsChecked();
    void redirectNotFollowed();
    void sessionHeadersOnlyToTheSessionHost();
    void httpsTrust();
    void upload();
    void uploadRefusals_data();
    void uploadRefusals();

private:
    DeviceWebTarget target(int i) const;
    DeviceWebTarget m_targets[8];
    DevsimHarness m_sim;
    QTemporaryDir m_files;
};

void TestHttpClient::initTestCase()
{
    HttpClient::GlobalInit();
    HttpSettings s;
    s.connectTimeoutMs = 1000;
    s.totalTimeoutMs = kTotalMs;
    s.uploadConnectTimeoutMs = 1000;
    s.uploadTotalTimeoutMs = 15000;
    HttpSettings::SetCurrent(s);

    SimFleetOptions options;
    options.count = 8;
    options.baseIp = Ip(0);
    SideSelection sides;
    sides.zovad = sides.onvif = sides.multidev = false;
    std::string error;
    QVERIFY2(m_sim.start(options, sides, error), error.c_str());
    for (int i = 0; i < 8; ++i)
    {
        DeviceWebTarget& t = m_targets[i];
        t.ip = Ip(i);
        t.webPort = 80;
        QVERIFY(SimHttpApi::OpenSession(t.ip, t.cookie, t.csrfToken));
    }
    QVERIFY(m_files.isValid());
    // The user's trust folder, empty to begin with (no system store either, see CMakeLists).
    qputenv("TELVO_TRUST_DIR", m_files.filePath("trust").toUtf8());
}

void TestHttpClient::cleanupTestCase()
{
    m_sim.stop();
    HttpClient::GlobalCleanup();
}

DeviceWebTarget TestHttpClient::target(int i) const
{
    return m_targets[i];
}

// Headers in their order, the session headers, and a body of exactly the bytes of the JSON.
void TestHttpClient::wireFormat()
{
    RawCapture capture;
    QVERIFY(capture.start("127.0.72.200", 8088));
    HttpClient client;
    client.SetCookie("SIMSESSION=abc");
    client.SetCsrfToken("tok");
    const std::string body = DeviceHttp::Envelope(Json::Value(Json::objectValue));
    QVERIFY(client.PostJson("http://127.0.72.200:8088/API/StreamConfig/MainStream/Get" + body + "\n"));
    const std::string raw = capture.finish();
    QString head = QString::fromStdString(raw.substr(0, raw.find("\r\n\r\n") + 2));
    // libcurl adds the encodings it accepts on a line of its own.
    const QRegularExpression encoding("Accept-Encoding: [^\r]*\r\n");
    QVERIFY(head.contains(encoding));
    head.remove(encoding);
    // libcurl writes Host right behind the request line, wherever the list has it.
    QCOMPARE(head,
             QString("POST /API/StreamConfig/MainStream/Get HTTP/1.1\r\n"
                     "Host: 127.0.72.200\r\n"
                     "Accept: */*\r\n"
                     "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n"
                     "Content-Length: 27\r\n"
                     "Connection: Keep-Alive\r\n"
                     "Cache-Control: no-cache\r\n"
                     "Content-Type: application/json\r\n"
                     "X-Requested-With: XMLHttpRequest\r\n"
                     "X-csrftoken: tok\r\n"
                     "Cookie: SIMSESSION=abc\r\n"));
    QCOMPARE(raw.substr(raw.find("\r\n\r\n") + 4), body);
    QCOMPARE(client.GetBody(), std::string("{}"));
}

void TestHttpClient::sessionRequestSucceeds()
{
    const DeviceHttpReply r = DeviceHttp::Post(target(0), kSaltPath, kSaltBody, ReplyCheck::Json);
    QVERIFY(r.Posted());
    QCOMPARE(r.HttpStatus(), 200);
    const JsonField first = r.Data()["Key_lists"][0];
    QVERIFY(!first["key"].Text().empty());
    QCOMPARE(first["iter"].Int(), 1000);
    QVERIFY(first["seq"].Int64() > 0);
    QVERIFY(r.Ok());
    // The same client twice: the kept handle serves a second request.
    HttpClient client;
    QVERIFY(DeviceHttp::Post(client, target(0), kSaltPath, kSaltBody, ReplyCheck::Result).Ok());
    QVERIFY(DeviceHttp::Post(client, target(0), kSaltPath, kSaltBody, ReplyCheck::Result).Ok());
}

void TestHttpClient::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("posted"); // what the client's post says; the request fails either way
    QTest::addColumn<bool>("timedOut");

    QTest::newRow("status 500") << "status:500" << false << false;
    QTest::newRow("status 401") << "status:401" << false << false;
    QTest::newRow("not JSON") << "not_json" << true << false;
    QTest::newRow("delay beyond the time-out") << QString("delay:%1").arg(kTotalMs + 2000) << false << true;
    QTest::newRow("drop mid-body") << "drop" << false << false;
    QTest::newRow("redirect") << "redirect:http://127.0.72.2:80/API/Maintenance/TransKey/Get" << false
                              << false;
    QTest::newRow("huge body") << "huge:3000000" << false << false;
    QTest::newRow("lying Content-Length") << "lying_length" << false << true;
}

// Each fault fails the request (never a crash, never longer than the time-out), on the path it
// is set for; the device's other paths still answer.
void TestHttpClient::faults()
{
    QFETCH(QString, fault);
    QFETCH(bool, timedOut);
    QFETCH(bool, posted);
    auto dev = m_sim.device(1);
    dev->setOp("http.fault", fault.toStdString());
    dev->setOp("http.fault_path", kSaltPath);
    QElapsedTimer clock;
    clock.start();
    HttpClient client;
    DeviceHttp::Configure(client, target(1));
    QCOMPARE(
        client.PostJson(DeviceHttp::RequestUrl(false, target(1).ip, 80, kSaltPath) + std::string(kSaltBody)),
        posted);
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms < kTotalMs + 1000, qPrintable(QString("took %1 ms").arg(ms)));
    if (timedOut)
        QCOMPARE(client.GetBody(), std::string("Connection timed out"));
    QVERIFY(!DeviceHttp::Post(target(1), kSaltPath, kSaltBody, ReplyCheck::Json).Ok());
    // Another path of the same device is untouched by the fault.
    QVERIFY(DeviceHttp::Post(target(1), "/API/Web/Logout", "", ReplyCheck::Status).HttpStatus() != 0);
    SimHttpApi::OpenSession(target(1).ip, m_targets[1].cookie, m_targets[1].csrfToken);
    dev->setOp("http.fault", "");
    QVERIFY(DeviceHttp::Post(target(1), kSaltPath, kSaltBody, ReplyCheck::Json).Ok());
}

// A reply that parses but carries values of the wrong kind fails when they are read.
void TestHttpClient::wrongKindsFailTheReader()
{
    auto dev = m_sim.device(2);
    dev->setOp("http.fault", "wrong_kinds");
    const DeviceHttpReply r = DeviceHttp::Post(target(2), kSaltPath, kSaltBody, ReplyCheck::Json);
    dev->setOp("http.fault", "");
    QVERIFY(r.Posted());
    QVERIFY(r.Ok()); // nothing read yet
    QCOMPARE(r.Data()["Key_lists"][0]["seq"].Int64(), int64_t(0));
    QVERIFY(!r.Ok());
}

void TestHttpClient::resultMustBeExactlySuccess()
{
    auto dev = m_sim.device(2);
    dev->setOp("http.fault", "result:Success");
    const DeviceHttpReply set = DeviceHttp::Post(target(2), kSaltPath, kSaltBody, ReplyCheck::Result);
    const DeviceHttpReply read = DeviceHttp::Post(target(2), kSaltPath, kSaltBody, ReplyCheck::Json);
    dev->setOp("http.fault", "result:fail");
    const DeviceHttpReply failed = DeviceHttp::Post(target(2), kSaltPath, kSaltBody, ReplyCheck::Result);
    dev->setOp("http.fault", "");
    QVERIFY(set.Posted());
    QVERIFY(!set.Ok());
    QVERIFY(read.Ok());
    QVERIFY(!failed.Ok());
    QVERIFY(DeviceHttp::Post(target(2), kSaltPath, kSaltBody, ReplyCheck::Result).Ok());
}

void TestHttpClient::sessionIsChecked_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("no cookie") << "cookie";
    QTest::newRow("no token") << "token";
    QTest::newRow("token of another session") << "swap";
    QTest::newRow("expired") << "expired";
    QTest::newRow("logged out") << "logout";
}

void TestHttpClient::sessionIsChecked()
{
    QFETCH(QString, change);
    auto dev = m_sim.device(3);
    DeviceWebTarget t = target(3);
    if (change == "expired")
    {
        dev->setOp("http.session_ms", "200");
        QVERIFY(SimHttpApi::OpenSession(t.ip, t.cookie, t.csrfToken));
        dev->setOp("http.session_ms", "");
        QVERIFY(DeviceHttp::Post(t, kSaltPath, kSaltBody, ReplyCheck::Result).Ok());
        QTest::qWait(400);
    }
    else
    {
        QVERIFY(SimHttpApi::OpenSession(t.ip, t.cookie, t.csrfToken));
        if (change == "cookie")
            t.cookie.clear();
        if (change == "token")
            t.csrfToken.clear();
        if (change == "swap")
            t.csrfToken = target(4).csrfToken;
        if (change == "logout")
            QVERIFY(DeviceHttp::Post(t, "/API/Web/Logout", "", ReplyCheck::Result).Ok());
    }
    const DeviceHttpReply r = DeviceHttp::Post(t, kSaltPath, kSaltBody, ReplyCheck::Json);
    QCOMPARE(r.HttpStatus(), 401);
    QVERIFY(!r.Ok());
}

// Device 5 redirects to a listener of the test's: the client stops at the 302 and nothing, so no
// cookie, reaches the second host. A client that does follow reaches it, so the fixture is live.
void TestHttpClient::redirectNotFollowed()
{
    auto from = m_sim.device(5);
    from->setOp("http.fault", "redirect:http://127.0.72.201:8089/API/Maintenance/TransKey/Get");
    RawCapture second;
    QVERIFY(second.start("127.0.72.201", 8089));
    const DeviceHttpReply r = DeviceHttp::Post(target(5), kSaltPath, kSaltBody, ReplyCheck::Json);
    QCOMPARE(r.HttpStatus(), 302);
    QVERIFY(!r.Ok());
    QCOMPARE(second.finish(), std::string());

    RawCapture control;
    QVERIFY(control.start("127.0.72.201", 8089));
    CURL* c = curl_easy_init();
    const std::string start = "http://" + Ip(5) + ":80" + kSaltPath;
    curl_easy_setopt(c, CURLOPT_URL, start.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, kSaltBody);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 3000L);
    curl_easy_setopt(
        c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    from->setOp("http.fault", "");
    QVERIFY(control.finish().find("/API/Maintenance/TransKey/Get") != std::string::npos);
}

// A request naming another device than the session's is refused before anything is sent.
void TestHttpClient::sessionHeadersOnlyToTheSessionHost()
{
    auto other = m_sim.device(7);
    const uint64_t before = other->requestCount();
    HttpClient client;
    DeviceHttp::Configure(client, target(0));
    QVERIFY(!client.PostJson(DeviceHttp::RequestUrl(false, Ip(7), 80, kSaltPath) + kSaltBody));
    QVERIFY(!client.PostJson(std::string("http://localhost:80") + kSaltPath)); // not an IPv4 text
    QTest::qWait(100);
    QCOMPARE(other->requestCount(), before);
}

// HTTPS: refused until the device's CA is in the user's trust folder; a certificate of another
// CA stays refused.
void TestHttpClient::httpsTrust()
{
    auto dev = m_sim.device(4);
    auto rogue = m_sim.device(5);
    for (auto& d : {dev, rogue})
        d->update([](SimDeviceState& s) { s.https = true; });
    rogue->setOp("tls.untrusted", "1");
    m_sim.fleet();
    QTest::qWait(500); // the listeners follow within 300 ms
    DeviceWebTarget t = target(4);
    t.https = true;
    t.webPort = 443;
    DeviceWebTarget r = target(5);
    r.https = true;
    r.webPort = 443;
    QVERIFY(!DeviceHttp::Post(t, kSaltPath, kSaltBody, ReplyCheck::Json).Posted());

    const QString folder = qEnvironmentVariable("TELVO_TRUST_DIR");
    QVERIFY(QDir().mkpath(folder));
    {
        std::ofstream out((folder + "/devsim-ca.pem").toStdString());
        out << HttpSideCaPem();
    }
    QVERIFY(DeviceHttp::Post(t, kSaltPath, kSaltBody, ReplyCheck::Result).Ok());
    QVERIFY(!DeviceHttp::Post(r, kSaltPath, kSaltBody, ReplyCheck::Json).Posted());
    // Plain HTTP to the TLS port fails too.
    DeviceWebTarget plain = t;
    plain.https = false;
    QVERIFY(!DeviceHttp::Post(plain, kSaltPath, kSaltBody, ReplyCheck::Json).Posted());
    QFile::remove(folder + "/devsim-ca.pem");
    for (auto& d : {dev, rogue})
        d->update([](SimDeviceState& s) { s.https = false; });
    rogue->setOp("tls.untrusted", "");
}

// The whole file arrives, with an honest Content-Length, no faster than the cap allows; progress
// rises without repeats.
void TestHttpClient::upload()
{
    const int size = 300000;
    std::string data(size, '\0');
    std::mt19937 random(7);
    for (char& c : data)
        c = char(random());
    const QString path = m_files.filePath("image.bin");
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << data;
    }
    HttpSettings s = HttpSettings::Current();
    const HttpSettings saved = s;
    s.uploadBytesPerSecond = 50000; // x factor 2: 100 kB/s, so 3 s for the file
    HttpSettings::SetCurrent(s);

    auto dev = m_sim.device(6);
    dev->setOp("http.upgrade_token", "tok-1");
    UploadSink sink;
    auto* thread = new httpRequest(&sink);
    HttpSettings::SetCurrent(saved);
    const DeviceWebTarget t = target(6);
    thread->SetConnectInfo(t.cookie, t.csrfToken, t.ip, false, 80);
    thread->SetUploadInfo(DeviceHttp::RequestUrl(false, t.ip, 80, kUploadPath), "tok-1",
                          path.toUtf8().toStdString(), size, 2);
    Finished end(thread);
    QElapsedTimer clock;
    clock.start();
    thread->start();
    QTRY_VERIFY_WITH_TIMEOUT(!end.plain.isEmpty(), 15000);
    const qint64 ms = clock.elapsed();
    thread->SetStopFlag();
    thread->wait();
    QCOMPARE(end.plain, QVector<bool>{true});
    QVERIFY(end.automatic.isEmpty());
    delete thread;

    QCOMPARE(dev->op("fw.http.bytes"), std::to_string(size));
    QCOMPARE(dev->op("fw.http.content_length"), std::to_string(size));
    QCOMPARE(dev->op("fw.http.sha256"), Sha256Hex(data));
    // Loosely: the cap allows 3 s; a first burst may go faster.
    QVERIFY2(ms >= 2000, qPrintable(QString("capped upload took only %1 ms").arg(ms)));

    QCoreApplication::sendPostedEvents(&sink);
    QVERIFY(sink.percents.size() >= 3);
    for (int i = 1; i < sink.percents.size(); ++i)
        QVERIFY2(sink.percents[i] > sink.percents[i - 1], "progress repeats or goes back");
    QVERIFY(sink.percents.first() >= 0);
    QCOMPARE(sink.percents.last(), 100);
    QVERIFY(
        std::all_of(sink.types.begin(), sink.types.end(), [](int t) { return t == EVENT_UPGRADE_STATUS; }));
}

void TestHttpClient::uploadRefusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("reachesDevice");

    QTest::newRow("missing file") << "none.bin"
                                  << "tok-2" << false;
    QTest::newRow("empty file") << "empty.bin"
                                << "tok-2" << false;
    QTest::newRow("a folder") << "."
                              << "tok-2" << false;
    QTest::newRow("wrong upgrade token") << "small.bin"
                                         << "tok-x" << true;
}

// Each ends with false through the automatic upgrade's signal; a file that cannot be read is
// never posted.
void TestHttpClient::uploadRefusals()
{
    QFETCH(QString, file);
    QFETCH(QString, token);
    QFETCH(bool, reachesDevice);
    {
        std::ofstream(m_files.filePath("empty.bin").toStdString(), std::ios::binary);
        std::ofstream(m_files.filePath("small.bin").toStdString(), std::ios::binary) << "SIMFW 2\n";
    }
    auto dev = m_sim.device(7);
    dev->setOp("http.upgrade_token", "tok-2");
    const uint64_t before = dev->requestCount();
    const DeviceWebTarget t = target(7);
    UploadSink sink;
    httpRequest thread(&sink);
    thread.SetAutoUpgrade(true);
    thread.SetConnectInfo(t.cookie, t.csrfToken, t.ip, false, 80);
    thread.SetUploadInfo(DeviceHttp::RequestUrl(false, t.ip, 80, kUploadPath), token.toStdString(),
                         m_files.filePath(file).toUtf8().toStdString(), 8, 16);
    Finished end(&thread);
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(!end.automatic.isEmpty(), 5000);
    thread.wait();
    QCOMPARE(end.automatic, QVector<bool>{false});
    QVERIFY(end.plain.isEmpty());
    QCOMPARE(dev->requestCount() > before, reachesDevice);
    QCOMPARE(dev->op("fw.http.uploads"), std::string());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
