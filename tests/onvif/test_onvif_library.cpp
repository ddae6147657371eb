// The ONVIF library's entry points against devsim's ONVIF side, in a private network namespace so
// that the real multicast probe is exercised and nothing leaves the machine.
#include <QtTest>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "OnvifSide.h"
#include "OnvifTestSupport.h"
#include "PrivateNetns.h"
#include "SimDevice.h"
#include "SimFleet.h"
#include "VODuzavo.h"

namespace
{

bool g_netns = false;
std::string g_netnsWhy;

enum Dev
{
    Normal0 = 0,
    Normal7 = 7,
    EmptyProbe = 8,
    Ipv6Only = 9,
    Silent = 10,
    NoOnvif = 11,
    Count = 12
};

struct Session
{
    StatusCollector status;
    int handle = 0;
    std::string ip, user, password;

    int start(const std::string& ip_, int port, const std::string& user_, const std::string& password_)
    {
        ip = ip_;
        user = user_;
        password = password_;
        OnvifConnectParam p{};
        p.ip = ip.c_str();
        p.port = port;
        p.userName = user.c_str();
        p.password = password.c_str();
        p.user = &status;
        p.statusCallback = &StatusCollector::Callback;
        handle = LKOnvifConnectionStart(&p);
        return handle;
    }
    ~Session() { LKOnvifConnectionStop(&handle); }
};

std::string Ip(const uint8_t a[4])
{
    char buf[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, a, buf, sizeof buf);
    return buf;
}

void SetIp(uint8_t a[4], const char* text)
{
    inet_pton(AF_INET, text, a);
}

int CountLog(const std::shared_ptr<SimDevice>& d, const std::string& what)
{
    int n = 0;
    for (const auto& line : d->requestLog())
        n += line.find(what) != std::string::npos;
    return n;
}

int QueryNet(int handle, OnvifNetRecord& rec)
{
    std::memset(&rec, 0, sizeof rec);
    rec.size = sizeof rec;
    SdkQueryRequest q{};
    q.type = DEVLIB_PARAM_ONVIF_NET;
    q.buffer = &rec;
    q.size = sizeof rec;
    return LKOnvifQueryParamEx(handle, &q);
}

int SetNet(int handle, OnvifNetRecord& rec)
{
    SdkSetRequest s{};
    s.type = DEVLIB_PARAM_ONVIF_NET;
    s.buffer = &rec;
    return VODuzavOetParam(handle, &s);
}

} // namespace

class TestOnvifLibrary : public QObject
{
    Q_OBJECT

    SimFleet m_fleet;
    std::unique_ptr<ProtocolSide> m_side;

    std::shared_ptr<SimDevice> dev(int i) { return m_fleet.devices().at(size_t(i)); }
    void requireNetns()
    {
        if (!g_netns)
            QSKIP(("discovery needs a private network namespace: " + g_netnsWhy).c_str());
    }

private slots:
    void initTestCase()
    {
        LKOnvifInit();
        SimFleetOptions o;
        o.count = Count;
        o.baseIp = "127.0.1.1";
        std::string error;
        QVERIFY2(m_fleet.load(o, error), error.c_str());
        dev(EmptyProbe)->setOp("onvif.probe", "empty");
        dev(Ipv6Only)->setOp("onvif.probe", "ipv6");
        dev(Silent)->update([](SimDeviceState& s) { s.faults.silence = true; });
        dev(NoOnvif)->update([](SimDeviceState& s) { s.onvif = false; });
        for (int i = 0; i < Count; ++i)
            dev(i)->update(
                [i](SimDeviceState& s)
                {
                    s.faults.rebootWindowMs = 0;
                    s.name = "Cam " + std::to_string(i) + " with a name longer than thirty-five bytes";
                });
        m_side = MakeOnvifSide();
        QVERIFY2(m_side->start(m_fleet, error), error.c_str());
    }

    void cleanupTestCase()
    {
        if (m_side)
            m_side->stop();
    }

    void timeoutsValidated_data()
    {
        QTest::addColumn<int>("probes");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("soap");
        QTest::addColumn<bool>("ok");
        QTest::newRow("start-up values") << 2 << 2 << 2 << true;
        QTest::newRow("zero probes") << 0 << 2 << 2 << false;
        QTest::newRow("window too long") << 2 << 61 << 2 << false;
        QTest::newRow("negative soap") << 2 << 2 << -1 << false;
        QTest::newRow("limits") << 60 << 1 << 60 << true;
    }
    void timeoutsValidated()
    {
        QFETCH(int, probes);
        QFETCH(int, window);
        QFETCH(int, soap);
        QFETCH(bool, ok);
        QCOMPARE(VODuzavOetSearchTimeout(probes, window, soap), ok);
        QVERIFY(VODuzavOetSearchTimeout(2, 2, 2));
    }

    // Every camera once, non-cameras and silent devices left out, records bounded, end marker last.
    void searchFindsEveryCamera()
    {
        requireNetns();
        SearchCollector c;
        SearchDevParam p{};
        p.callback = &SearchCollector::Callback;
        p.user = &c;
        QElapsedTimer t;
        t.start();
        int h = VODuzavOearchDevStart(&p);
        QVERIFY(h != 0);
        QVERIFY(c.waitEnd(5000));
        QVERIFY2(t.elapsed() < 3000, "the end marker follows the 2 s window");
        QThread::msleep(300);
        std::vector<std::string> expected;
        for (int i = Normal0; i <= Normal7; ++i)
            expected.push_back(dev(i)->ip());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(c.ips(), expected);
        QCOMPARE(c.ends, 1);
        QCOMPARE(c.afterEnd, 0);
        for (const auto& r : c.records)
        {
            QCOMPARE(r.webPort, 80);
            QVERIFY(Terminated(r.devName, sizeof r.devName));
            QVERIFY(Terminated(r.devType, sizeof r.devType));
            QCOMPARE(strnlen(r.devName, sizeof r.devName), sizeof r.devName - 1);
            QVERIFY(QByteArray(r.devName).startsWith("Cam "));
            QCOMPARE(QByteArray(r.devType), QByteArray("SIM-IPC"));
            QCOMPARE(r.mediaPort, 0);
            const char zero[64] = {};
            QVERIFY(std::memcmp(r.p2pId, zero, sizeof r.p2pId) == 0);
        }
        VODuzavOearchDevStop(&h);
    }

    // A search nobody answers still ends, at the end of its window.
    void silentNetworkStillEnds()
    {
        requireNetns();
        for (int i = 0; i < Count; ++i)
            dev(i)->setOp("onvif.probe", "none");
        SearchCollector c;
        SearchDevParam p{};
        p.callback = &SearchCollector::Callback;
        p.user = &c;
        int h = VODuzavOearchDevStart(&p);
        const bool ended = c.waitEnd(5000);
        dev(EmptyProbe)->setOp("onvif.probe", "empty");
        dev(Ipv6Only)->setOp("onvif.probe", "ipv6");
        for (int i = Normal0; i <= Normal7; ++i)
            dev(i)->setOp("onvif.probe", "");
        QVERIFY(ended);
        QCOMPARE(c.calls.load(), 1);
        VODuzavOearchDevStop(&h);
    }

    // Without any multicast-capable interface the configured unicast targets are still probed.
    void unicastTargets()
    {
        requireNetns();
        QCOMPARE(std::system("ip link set lo multicast off"), 0);
        const std::string targets = dev(2)->ip() + ", " + dev(5)->ip() + ":3702 bogus 999.1.1.1";
        setenv("ONVIF_SEARCH_TARGETS", targets.c_str(), 1);
        SearchCollector c;
        SearchDevParam p{};
        p.callback = &SearchCollector::Callback;
        p.user = &c;
        int h = VODuzavOearchDevStart(&p);
        const bool ended = c.waitEnd(5000);
        unsetenv("ONVIF_SEARCH_TARGETS");
        std::system("ip link set lo multicast on");
        QVERIFY(ended);
        std::vector<std::string> expected{dev(2)->ip(), dev(5)->ip()};
        std::sort(expected.begin(), expected.end());
        const std::vector<std::string> got = c.ips();
        QVERIFY2(got == expected, QByteArray::number(int(got.size())) + " found, first " +
                                      QByteArray(got.empty() ? "" : got.front().c_str()));
        VODuzavOearchDevStop(&h);
    }

    // After the stop returns nothing more arrives, not even the end marker.
    void stopDuringSearch()
    {
        requireNetns();
        SearchCollector c;
        SearchDevParam p{};
        p.callback = &SearchCollector::Callback;
        p.user = &c;
        int h = VODuzavOearchDevStart(&p);
        QVERIFY(c.waitRecords(1, 3000));
        VODuzavOearchDevStop(&h);
        const int seen = c.calls.load();
        QThread::msleep(2500);
        QCOMPARE(c.calls.load(), seen);
        QCOMPARE(c.ends, 0);
        VODuzavOearchDevStop(&h); // a second stop of the same handle is harmless
    }

    void sessionLogin_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("skew");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("code");
        QTest::newRow("right credentials") << 0 << "" << 0 << "admin"
                                           << "Admin1234" << 80 << 101;
        QTest::newRow("device clock 2 h ahead") << 1 << "" << 7200 << "admin"
                                                << "Admin1234" << 80 << 101;
        QTest::newRow("device clock 5 h behind") << 1 << "" << -18000 << "admin"
                                                 << "Admin1234" << 80 << 101;
        QTest::newRow("http digest") << 2 << "onvif.digest" << 0 << "admin"
                                     << "Admin1234" << 80 << 101;
        QTest::newRow("wrong password") << 3 << "" << 0 << "admin"
                                        << "wrong" << 80 << 105;
        QTest::newRow("wrong password, digest") << 4 << "onvif.digest" << 0 << "admin"
                                                << "wrong" << 80 << 105;
        QTest::newRow("empty user") << 0 << "" << 0 << ""
                                    << "x" << 80 << 103;
        QTest::newRow("port 0") << 0 << "" << 0 << "admin"
                                << "Admin1234" << 0 << 103;
        QTest::newRow("nothing listens") << 0 << "" << 0 << "admin"
                                         << "Admin1234" << 81 << 104;
        QTest::newRow("silent device") << int(Silent) << "" << 0 << "admin"
                                       << "Admin1234" << 80 << 104;
    }
    void sessionLogin()
    {
        QFETCH(int, device);
        QFETCH(QString, op);
        QFETCH(int, skew);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, port);
        QFETCH(int, code);
        auto d = dev(device);
        d->update(
            [&](SimDeviceState& s)
            {
                s.faults.clockSkewS = skew;
                s.locked = false;
                s.failedLogins = 0;
                if (!op.isEmpty())
                    s.ops[op.toStdString()] = "1";
            });
        const int rejectedBefore = CountLog(d, "rejected");
        QVERIFY(VODuzavOetSearchTimeout(2, 2, 1));
        Session s;
        QVERIFY(s.start(d->ip(), port, user.toStdString(), password.toStdString()) != 0);
        QCOMPARE(s.status.wait(8000), code);
        QThread::msleep(100);
        QCOMPARE(int(s.status.codes.size()), 1);
        if (code == 105)
            QCOMPARE(CountLog(d, "rejected") - rejectedBefore, 1); // one attempt, no retry
        d->update(
            [&](SimDeviceState& st)
            {
                st.faults.clockSkewS = 0;
                st.ops.erase("onvif.digest");
            });
        QVERIFY(VODuzavOetSearchTimeout(2, 2, 2));
    }

    void handlesFailCleanly()
    {
        OnvifNetRecord rec;
        QCOMPARE(QueryNet(0, rec), 0);
        QCOMPARE(QueryNet(0x10000001, rec), 0);
        QCOMPARE(SetNet(0x30000001, rec), 0);
        QCOMPARE(VODuzavOearchDevStart(nullptr), 0);
        QCOMPARE(LKOnvifConnectionStart(nullptr), 0);
        int zero = 0;
        VODuzavOearchDevStop(&zero);
        VODuzavOearchDevStop(nullptr);
        LKOnvifConnectionStop(nullptr);
        Session a, b;
        const int ha = a.start(dev(0)->ip(), 80, "admin", "Admin1234");
        QCOMPARE(a.status.wait(5000), 101);
        QCOMPARE(QueryNet(ha, rec), 1);
        LKOnvifConnectionStop(&a.handle);
        QCOMPARE(QueryNet(ha, rec), 0); // stale
        const int hb = b.start(dev(0)->ip(), 80, "admin", "Admin1234");
        QVERIFY(hb != ha);
        QCOMPARE(b.status.wait(5000), 101);
        // A query of another type, or with a short buffer, is refused.
        SdkQueryRequest q{};
        q.type = 502;
        q.buffer = &rec;
        q.size = sizeof rec;
        QCOMPARE(LKOnvifQueryParamEx(hb, &q), 0);
        q.type = DEVLIB_PARAM_ONVIF_NET;
        q.size = 100;
        QCOMPARE(LKOnvifQueryParamEx(hb, &q), 0);
    }

    void soapFaultFailsQuery()
    {
        auto d = dev(6);
        d->setOp("onvif.fault", "GetNetworkDefaultGateway");
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        OnvifNetRecord rec;
        std::memset(&rec, 0xA5, sizeof rec);
        OnvifNetRecord before = rec;
        SdkQueryRequest q{};
        q.type = DEVLIB_PARAM_ONVIF_NET;
        q.buffer = &rec;
        q.size = sizeof rec;
        QCOMPARE(LKOnvifQueryParamEx(s.handle, &q), 0);
        QVERIFY(std::memcmp(&rec, &before, sizeof rec) == 0); // untouched on failure
        d->setOp("onvif.fault", "");
        QCOMPARE(LKOnvifQueryParamEx(s.handle, &q), 1);
    }

    // Read, change address, mask, gateway, DNS and port, reboot when the device asks for it, read back.
    void netRoundTripWithReboot()
    {
        auto d = dev(7);
        d->setOp("onvif.reboot_needed", "1");
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        OnvifNetRecord rec;
        QCOMPARE(QueryNet(s.handle, rec), 1);
        QCOMPARE(rec.size, 460);
        QCOMPARE(Ip(rec.ip), d->ip());
        QCOMPARE(Ip(rec.netmask), std::string("255.0.0.0"));
        QCOMPARE(Ip(rec.gateway), std::string("127.0.0.254"));
        QCOMPARE(Ip(rec.dns1), std::string("127.0.0.53"));
        QCOMPARE(rec.port, 80);
        QCOMPARE(int(rec.netMode), 2);
        QCOMPARE(QByteArray(rec.interfaceToken), QByteArray("eth0"));

        SetIp(rec.ip, "127.0.9.200");
        SetIp(rec.netmask, "255.255.0.0");
        SetIp(rec.gateway, "127.0.0.1");
        SetIp(rec.dns1, "127.0.0.9");
        rec.port = 8081;
        const int reboots = std::atoi(d->op("reboots").c_str());
        QCOMPARE(SetNet(s.handle, rec), 1);
        SimDeviceState st = d->snapshot();
        QCOMPARE(st.ip, std::string("127.0.9.200"));
        QCOMPARE(st.netmask, std::string("255.255.0.0"));
        QCOMPARE(st.gateway, std::string("127.0.0.1"));
        QCOMPARE(st.dns1, std::string("127.0.0.9"));
        QCOMPARE(st.webPort, 8081);
        QCOMPARE(std::atoi(d->op("reboots").c_str()), reboots + 1);

        Session again;
        again.start("127.0.9.200", 8081, "admin", "Admin1234");
        QCOMPARE(again.status.wait(5000), 101);
        OnvifNetRecord back;
        QCOMPARE(QueryNet(again.handle, back), 1);
        QCOMPARE(Ip(back.ip), std::string("127.0.9.200"));
        QCOMPARE(Ip(back.netmask), std::string("255.255.0.0"));
        QCOMPARE(back.port, 8081);
    }

    // Applied at once (no reboot asked): DHCP switch; and records that would break the device.
    void netSetWithoutRebootAndRefusals()
    {
        auto d = dev(5);
        d->setOp("onvif.reboot_needed", "");
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        OnvifNetRecord rec;
        QCOMPARE(QueryNet(s.handle, rec), 1);
        const int reboots = std::atoi(d->op("reboots").c_str());

        struct Bad
        {
            const char* ip;
            const char* mask;
        } bad[] = {{"0.0.0.0", "255.0.0.0"},
                   {"127.0.1.9", "255.0.255.0"},
                   {"127.255.255.255", "255.0.0.0"},
                   {"127.0.0.0", "255.255.255.0"},
                   {"239.1.1.1", "255.0.0.0"}};
        const int setsBefore = CountLog(d, "Set");
        for (const Bad& b : bad)
        {
            OnvifNetRecord r = rec;
            SetIp(r.ip, b.ip);
            SetIp(r.netmask, b.mask);
            QCOMPARE(SetNet(s.handle, r), 0);
        }
        QCOMPARE(CountLog(d, "Set"), setsBefore); // refused before anything was sent

        rec.netMode = 0;
        QCOMPARE(SetNet(s.handle, rec), 1);
        QCOMPARE(d->snapshot().netMode, 0);
        QCOMPARE(std::atoi(d->op("reboots").c_str()), reboots);
        OnvifNetRecord back;
        QCOMPARE(QueryNet(s.handle, back), 1);
        QCOMPARE(int(back.netMode), 0);
        d->update([](SimDeviceState& st) { st.netMode = 2; });
    }

    // A stop from another thread while the login runs: the status never comes.
    void stopDuringLogin()
    {
        auto d = dev(4);
        d->update([](SimDeviceState& s) { s.faults.delayMs = 600; });
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QThread::msleep(100);
        LKOnvifConnectionStop(&s.handle);
        QCOMPARE(s.status.wait(2000), -1);
        d->update([](SimDeviceState& st) { st.faults.delayMs = 0; });
    }

    // Release ends every search and session; nothing arrives afterwards.
    void releaseEndsEverything()
    {
        requireNetns();
        SearchCollector c;
        SearchDevParam p{};
        p.callback = &SearchCollector::Callback;
        p.user = &c;
        VODuzavOearchDevStart(&p);
        dev(3)->update([](SimDeviceState& s) { s.faults.delayMs = 500; });
        Session s;
        s.start(dev(3)->ip(), 80, "admin", "Admin1234");
        QThread::msleep(150);
        LKOnvifRelease();
        const int seen = c.calls.load();
        QThread::msleep(2500);
        QCOMPARE(c.calls.load(), seen);
        QCOMPARE(c.ends, 0);
        QVERIFY(s.status.codes.empty());
        dev(3)->update([](SimDeviceState& st) { st.faults.delayMs = 0; });
    }
};

int main(int argc, char** argv)
{
    g_netns = EnterPrivateNetns(g_netnsWhy);
    QCoreApplication app(argc, argv);
    TestOnvifLibrary t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_onvif_library.moc"
