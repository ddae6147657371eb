// The ONVIF search against a scripted responder on loopback: which answers become records, and what a
// flood of answers costs. The responder gets the Probe by unicast, in a network namespace of its own.
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "OnvifSearch.h"
#include "OnvifTestSupport.h"
#include "PrivateNetns.h"

namespace
{

// Runs an OnvifSearch against a Responder thread and compares what the callback collected with
// what was sent. Search() starts the search with the responder as its unicast target. The
// responder cuts the MessageID out of the Probe, has the test's script build reply datagrams
// around it, and sends them back to the port the Probe came from. Records gather in Run::records
// until the end callback, and the tests then read them and the search's counters. main must enter
// the namespace before any socket exists; if it can't, init() skips each test with the stored
// reason.
bool g_netns = false;
std::string g_netnsWhy;

// The endpoint address is the same in every match, so the tests tell devices apart by XAddrs
// alone.
std::string MatchXml(const std::string& xaddr)
{
    return "<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:x</a:Address></a:EndpointReference>"
           "<d:XAddrs>" +
           xaddr + "</d:XAddrs></d:ProbeMatch>";
}

// relatesTo is normally the MessageID of the Probe being answered; another value makes a reply
// that belongs to some other search.
std::string Reply(const std::string& relatesTo, const std::string& matches)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header><a:RelatesTo>" +
           relatesTo + "</a:RelatesTo></s:Header><s:Body><d:ProbeMatches>" + matches +
           "</d:ProbeMatches></s:Body></s:Envelope>";
}

// Answers the first Probe it gets with the datagrams that script makes from its MessageID.
class Responder
{
public:
    // Port 0 lets the kernel choose, and getsockname reads the choice back before the thread
    // starts. endpoint() is therefore valid once the constructor returns, and a Probe that arrives
    // before run() reaches recvfrom waits in the socket's buffer.
    explicit Responder(std::function<std::vector<std::string>(const std::string&)> script)
        : m_script(std::move(script))
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Bounds the wait for a Probe at three seconds; without it the join in the destructor
        // would hang when no Probe comes.
        timeval tv{3, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_thread = std::thread([this] { run(); });
    }
    // The join comes before the close because run() uses the descriptor until it returns.
    ~Responder()
    {
        m_thread.join();
        close(m_fd);
    }
    asio::ip::udp::endpoint endpoint() const { return {asio::ip::address_v4::loopback(), m_port}; }

private:
    void run()
    {
        char buf[65536];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Covers the time-out (-1) as well as an empty datagram; the thread then ends without
        // answering.
        if (n <= 0)
            return;
        const std::string probe(buf, size_t(n));
        const size_t b = probe.find("<a:MessageID>");
        const size_t e = probe.find("</a:MessageID>");
        if (b == std::string::npos || e == std::string::npos)
            return;
        // 13 is the length of "<a:MessageID>". With b = 100 and e = 158 the id starts at 113 and
        // is 45 characters long, the size of "urn:uuid:" plus a UUID.
        const std::string id = probe.substr(b + 13, e - b - 13);
        // The script runs on this thread, so whatever it captures by reference has to outlive the
        // Responder. A send error other than EAGAIN gives up that datagram and goes on to the
        // next.
        for (const std::string& datagram : m_script(id))
        {
            // The search's socket has room for every answer (it asks for 8 MiB).
            while (sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
                          len) < 0 &&
                   errno == EAGAIN)
                std::this_thread::yield();
        }
    }

    std::function<std::vector<std::string>(const std::string&)> m_script;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// The search holds a pointer to records. Members are destroyed in reverse order, so this order
// lets go of the search first.
struct Run
{
    SearchCollector records;
    std::shared_ptr<onvif::OnvifSearch> search;
};

// Blocks until the search reports its end, allowing 3 s beyond the window: a 700 ms window waits
// at most 3700 ms. Join comes last, and the tests read the counters after it.
void Search(Run& run, const Responder& responder, size_t cap, int windowMs)
{
    onvif::OnvifSearch::Params p;
    p.callback = &SearchCollector::Callback;
    p.user = &run.records;
    // One Probe is enough, as the Responder reads a single datagram.
    p.probeCount = 1;
    p.window = std::chrono::milliseconds(windowMs);
    p.unicastTargets = {responder.endpoint()};
    p.answerCap = cap;
    run.search = std::make_shared<onvif::OnvifSearch>(std::move(p));
    run.search->Start();
    QVERIFY(run.records.waitEnd(windowMs + 3000));
    run.search->Join();
}

// Runs f with stderr going to a file; returns what was written.
QByteArray CaptureStderr(const std::function<void()>& f)
{
    // Text buffered earlier must reach the real stderr before descriptor 2 is switched. The switch
    // holds for the whole process, so output from the search's own threads is caught too.
    std::fflush(stderr);
    char name[] = "/tmp/onvif-search-stderr-XXXXXX";
    const int fd = mkstemp(name);
    const int saved = dup(2);
    dup2(fd, 2);
    f();
    // Flushed again before the restore, or buffered text would miss the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Opened by name to get an offset of its own; the one behind fd stands at the end of what was
    // written.
    QFile file(QString::fromLatin1(name));
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    close(fd);
    unlink(name);
    return text;
}

} // namespace

class TestOnvifSearch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!g_netns)
            QSKIP(("needs a private network namespace: " + g_netnsWhy).c_str());
    }

    // Devices behind one address differ by port: each is its own record; repeats are not.
    void answersKeyedByHostAndPort()
    {
        Responder responder(
            [](const std::string& id)
            {
                return std::vector<std::string>{
                    Reply(id, MatchXml("http://127.0.77.1:8001/onvif/device_service") +
                                  MatchXml("http://127.0.77.1:8002/onvif/device_service")),
                    Reply(id, MatchXml("http://127.0.77.1:8001/other")), // the same device again
                    Reply(id, MatchXml("http://127.0.77.2/onvif/device_service")),
                    Reply(id, MatchXml("http://127.0.77.2:80/onvif/device_service")), // 80 is the default
                    Reply("urn:uuid:not-ours", MatchXml("http://127.0.77.3/"))};
            });
        Run run;
        Search(run, responder, onvif::kSearchAnswerCap, 700);
        QStringList got;
        for (const auto& r : run.records.records)
            got << QStringLiteral("%1:%2").arg(QString::fromLatin1(r.ip)).arg(r.webPort);
        // Sorted so that the order of arrival doesn't matter.
        got.sort();
        QCOMPARE(got, QStringList({"127.0.77.1:8001", "127.0.77.1:8002", "127.0.77.2:80"}));
        // Repeats and foreign replies are not drops; that count is for the cap.
        QCOMPARE(run.search->Dropped(), size_t(0));
    }

    // Past the cap nothing more is kept, seen-set included; the drops are counted and said once.
    void floodStopsAtTheCap()
    {
        const int answers = 3000;
        const size_t cap = 500;
        Responder responder(
            [&](const std::string& id)
            {
                std::vector<std::string> out;
                for (int i = 0; i < answers; ++i)
                    out.push_back(
                        Reply(id, MatchXml("http://127.0." + std::to_string(100 + i / 250) + "." +
                                           std::to_string(1 + i % 250) + ":" + std::to_string(1000 + i % 7) +
                                           "/onvif/device_service")));
                return out;
            });
        Run run;
        const QByteArray said = CaptureStderr([&] { Search(run, responder, cap, 1500); });
        QCOMPARE(run.records.records.size(), cap);
        QCOMPARE(run.search->SeenCount(), cap);
        // 3000 answers less the 500 kept leaves 2500, and the one message on stderr has to name
        // that number.
        QCOMPARE(run.search->Dropped(), size_t(answers) - cap);
        QCOMPARE(said.count("dropped"), 1);
        QVERIFY2(said.contains(QByteArray::number(qulonglong(answers) - cap)), said.constData());
        QCOMPARE(run.records.ends, 1);
        QCOMPARE(run.records.afterEnd, 0);
    }
};

int main(int argc, char** argv)
{
    // Done before the application object and the searches, so that the threads and sockets they
    // create belong to the new namespace.
    g_netns = EnterPrivateNetns(g_netnsWhy);
    QCoreApplication app(argc, argv);
    TestOnvifSearch t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_onvif_search.moc"
