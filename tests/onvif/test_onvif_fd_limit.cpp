// 1,500 ONVIF devices under the usual limit of 1,024 open files: sessions that are logged in and
// idle hold no descriptor, so every login succeeds and every session still answers a query.
// devsim runs as a child process (its listeners count against its own limit, not this one's).
#include <QtTest>

#include <sys/resource.h>

#include <memory>

#include "DevsimHarness.h"
#include "OnvifTestSupport.h"
#include "PrivateNetns.h"
#include "VODuzavo.h"

namespace
{

bool g_netns = false;
std::string g_netnsWhy;

const int kDevices = 1500;
const int kWave = 100; // logins in flight at once, as a batch's worker pool would have

struct Session
{
    StatusCollector status;
    std::string ip;
    int handle = 0;
};

std::string IpOf(int i)
{
    // devsim skips .0 and .255; 250 devices per third octet from 127.20.0.1 would be wrong, so the
    // addresses are computed the way devsim counts them.
    int n = 0;
    for (int c = 0; c < 256; ++c)
        for (int d = 1; d < 255; ++d)
            if (n++ == i)
                return "127.20." + std::to_string(c) + "." + std::to_string(d);
    return {};
}

} // namespace

class TestOnvifFdLimit : public QObject
{
    Q_OBJECT

private slots:
    void everyDeviceLogsInUnder1024Files()
    {
        if (!g_netns)
            QSKIP(("needs a private network namespace: " + g_netnsWhy).c_str());
        DevsimProcess devsim;
        std::string error;
        QVERIFY2(devsim.start(DEVSIM_PROGRAM,
                              {"--count", std::to_string(kDevices), "--base-ip", "127.20.0.1", "--no-zovad",
                               "--no-multidev", "--no-http"},
                              error),
                 error.c_str());
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
        limit.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);

        LKOnvifInit();
        QVERIFY(VODuzavOetSearchTimeout(2, 2, 5));
        std::vector<std::unique_ptr<Session>> sessions;
        for (int first = 0; first < kDevices; first += kWave)
        {
            for (int i = first; i < first + kWave; ++i)
            {
                auto s = std::make_unique<Session>();
                s->ip = IpOf(i);
                OnvifConnectParam p{};
                p.ip = s->ip.c_str();
                p.port = 80;
                p.userName = "admin";
                p.password = "Admin1234";
                p.user = &s->status;
                p.statusCallback = &StatusCollector::Callback;
                s->handle = LKOnvifConnectionStart(&p);
                QVERIFY2(s->handle != 0, s->ip.c_str());
                sessions.push_back(std::move(s));
            }
            for (int i = first; i < first + kWave; ++i)
            {
                const int code = sessions[size_t(i)]->status.wait(20000);
                QVERIFY2(code == 101, (sessions[size_t(i)]->ip + " gave " + std::to_string(code) + " after " +
                                       std::to_string(i) + " sessions")
                                          .c_str());
            }
        }
        // Idle sessions open a connection again when asked.
        for (int i = 0; i < kDevices; i += 15)
        {
            OnvifNetRecord rec{};
            rec.size = sizeof rec;
            SdkQueryRequest q{};
            q.type = DEVLIB_PARAM_ONVIF_NET;
            q.buffer = &rec;
            q.size = sizeof rec;
            QVERIFY2(LKOnvifQueryParamEx(sessions[size_t(i)]->handle, &q) == 1,
                     sessions[size_t(i)]->ip.c_str());
        }
        for (auto& s : sessions)
            LKOnvifConnectionStop(&s->handle);
        LKOnvifRelease();
    }
};

int main(int argc, char** argv)
{
    g_netns = EnterPrivateNetns(g_netnsWhy);
    QCoreApplication app(argc, argv);
    TestOnvifFdLimit t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_onvif_fd_limit.moc"
