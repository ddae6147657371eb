// The ONVIF library's entry points against devsim's ONVIF side, in a private network namespace so
// that the real multicast probe is exercised and nothing leaves the machine.
#include <QtTest>

#include <arpa/inet.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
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

// Set once by main. Discovery depends on it, while the session tests talk to the devices' loopback
// addresses directly.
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

// One login with everything its parameters point to: the strings and the collector live as long as
// the session. The destructor's body runs before the members are destroyed, so the session is
// stopped while status still exists for a callback in flight. Tests that stop by hand therefore
// stop twice through the same handle variable.
struct Session
{
    StatusCollector status;
    int handle = 0;
    std::string ip, user, password;

    // The arguments are copied into members first, and the parameter block points at those copies,
    // so temporaries from the caller are fine. Returns the handle, 0 if the start was refused; how
    // the login went comes later through status.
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

// Counts lines, not occurrences, by a case-sensitive substring: "Set" matches every setter but no
// "Get" call. The log keeps growing over the tests, so callers compare a count taken before with
// one taken after.
int CountLog(const std::shared_ptr<SimDevice>& d, const std::string& what)
{
    int n = 0;
    for (const auto& line : d->requestLog())
        n += line.find(what) != std::string::npos;
    return n;
}

// The log lines after the first `from` entries.
std::vector<std::string> LogSince(const std::shared_ptr<SimDevice>& d, size_t from)
{
    const std::vector<std::string> log = d->requestLog();
    return from < log.size() ? std::vector<std::string>(log.begin() + long(from), log.end())
                             : std::vector<std::string>();
}

// Reduces a log to the calls that change a device, in the order they arrived. Everything up to the
// first space is cut off, which leaves the bare call name for comparing. For a SystemReboot line
// without a space, find gives npos, npos + 1 wraps to 0 and the line is kept whole.
std::vector<std::string> SetCalls(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.find(" Set") != std::string::npos || line.find("SystemReboot") != std::string::npos)
            out.push_back(line.substr(line.find(' ') + 1));
    return out;
}

// One string makes a whole call sequence comparable in a single check and readable in the failure
// message.
QByteArray Joined(const std::vector<std::string>& items)
{
    QByteArray out;
    for (const auto& i : items)
        out += (out.isEmpty() ? "" : ", ") + QByteArray(i.c_str());
    return out;
}

// Clears the record before the call, so nothing from an earlier query can pass for an answer. The
// size goes in twice, in the record's own size word and in the request. Gives 1 on success and 0
// on failure.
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

// The request has no size set here; the block's own size word has to be right, which it is in a
// record that went through QueryNet before.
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
    // The devices get their roles before the side starts, so no probe or login ever meets one in
    // its default state.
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
                    // netRoundTripWithReboot logs in at the new address straight after the set,
                    // which leaves no time for a device to stay away.
                    s.faults.rebootWindowMs = 0;
                    // For device 0 this makes 47 bytes, more than devName holds, so the search
                    // test can check how a long name is cut.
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
        // Each refused row breaks one argument and keeps the other two valid, so a check missing
        // for one of them shows. The rows put the accepted range at 1 to 60: the limits row passes
        // with 60, 1, 60, while 0, 61 and -1 fail.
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
        // The values belong to the library, not to a session, so the limits row would otherwise
        // slow down every later test. It also shows that a refused call leaves the setter working.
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
        // Time for a late record or a second end marker to arrive; without it the checks of ends
        // and afterEnd below would run too early to catch one.
        QThread::msleep(300);
        std::vector<std::string> expected;
        for (int i = Normal0; i <= Normal7; ++i)
            expected.push_back(dev(i)->ip());
        // ips() sorts as text, so the expected list is sorted the same way. Comparing the whole
        // vectors also catches a camera reported twice, since duplicates are not removed.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(c.ips(), expected);
        QCOMPARE(c.ends, 1);
        QCOMPARE(c.afterEnd, 0);
        for (const auto& r : c.records)
        {
            QCOMPARE(r.webPort, 80);
            QVERIFY(Terminated(r.devName, sizeof r.devName));
            QVERIFY(Terminated(r.devType, sizeof r.devType));
            // Exactly one byte less than the field: the name is cut to fit with its NUL kept,
            // neither dropped nor run on.
            QCOMPARE(strnlen(r.devName, sizeof r.devName), sizeof r.devName - 1);
            QVERIFY(QByteArray(r.devName).startsWith("Cam "));
            QCOMPARE(QByteArray(r.devType), QByteArray("SIM-IPC"));
            QCOMPARE(r.mediaPort, 0);
            // Has to be at least as wide as p2pId, or memcmp would read past its end.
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
        // Kept in a variable and checked only after the devices are restored: a failing QVERIFY
        // returns at once and would leave the fleet mute for the tests that follow.
        const bool ended = c.waitEnd(5000);
        dev(EmptyProbe)->setOp("onvif.probe", "empty");
        dev(Ipv6Only)->setOp("onvif.probe", "ipv6");
        // Devices 10 and 11 keep "none"; a search must not find them in either case.
        for (int i = Normal0; i <= Normal7; ++i)
            dev(i)->setOp("onvif.probe", "");
        QVERIFY(ended);
        // calls counts records and end markers together, so 1 means the end marker alone.
        QCOMPARE(c.calls.load(), 1);
        VODuzavOearchDevStop(&h);
    }

    // Without any multicast-capable interface the configured unicast targets are still probed.
    void unicastTargets()
    {
        requireNetns();
        QCOMPARE(std::system("ip link set lo multicast off"), 0);
        // Covers the list's forms in one go: a comma or a plain space between entries, an address
        // with and without a port, and two entries that are no address. The bad ones must be
        // passed over without spoiling the good ones.
        const std::string targets = dev(2)->ip() + ", " + dev(5)->ip() + ":3702 bogus 999.1.1.1";
        setenv("ONVIF_SEARCH_TARGETS", targets.c_str(), 1);
        SearchCollector c;
        SearchDevParam p{};
        p.callback = &SearchCollector::Callback;
        p.user = &c;
        int h = VODuzavOearchDevStart(&p);
        const bool ended = c.waitEnd(5000);
        // The variable and the multicast flag are put back before the first check, since a failing
        // check leaves the test and later searches need both restored.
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
        // With one record in, the search is known to be running and its end marker still due, so
        // the stop really cuts into it.
        QVERIFY(c.waitRecords(1, 3000));
        VODuzavOearchDevStop(&h);
        const int seen = c.calls.load();
        // Longer than the 2 s window, so an end marker that the stop failed to cancel would arrive
        // during the sleep.
        QThread::msleep(2500);
        QCOMPARE(c.calls.load(), seen);
        QCOMPARE(c.ends, 0);
        VODuzavOearchDevStop(&h); // a second stop of the same handle is harmless
    }

    void sessionLogin_data()
    {
        // The rows fix what the status codes mean: 101 is a login that worked, 103 parameters that
        // can't be used, 104 a device that can't be reached or doesn't answer, 105 credentials the
        // device rejects.
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("skew");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("code");
        QTest::newRow("right credentials") << 0 << "" << 0 << "admin"
                                           << "Admin1234" << 80 << 101;
        // 7200 s is 2 h ahead and -18000 s in the next row 5 h behind. Both signs are tried
        // because a client that ignored the device's own clock could sign its requests with a time
        // the device rejects.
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
        // No listener on port 81, so the connection is refused quickly; the silent device in the
        // next row gets to the same 104 by way of the time-out.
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
                // Rows share devices, so each one sets its own clock skew and clears the lock and
                // the count of failed logins that an earlier wrong password may have left.
                s.faults.clockSkewS = skew;
                s.locked = false;
                s.failedLogins = 0;
                if (!op.isEmpty())
                    s.ops[op.toStdString()] = "1";
            });
        const int rejectedBefore = CountLog(d, "rejected");
        // A SOAP time-out of 1 s lets the silent device's row finish well inside the 8 s wait. The
        // usual 2 s are set again at the end.
        QVERIFY(VODuzavOetSearchTimeout(2, 2, 1));
        Session s;
        // Even the rows with an empty user or port 0 get a handle; their failure is reported
        // through the status callback like any other.
        QVERIFY(s.start(d->ip(), port, user.toStdString(), password.toStdString()) != 0);
        QCOMPARE(s.status.wait(8000), code);
        // wait returns at the first code; the pause gives a wrongly repeated status time to show
        // up in the count below.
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
        // Handles that belong to no session, and null pointers further down, must give a plain 0
        // or do nothing, without a session having been started first.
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
        // ha is a copy taken before the stop, so the old value is tested here whatever the stop
        // does to a.handle.
        QCOMPARE(QueryNet(ha, rec), 0); // stale
        const int hb = b.start(dev(0)->ip(), 80, "admin", "Admin1234");
        // Were the value given out again straight away, a caller still holding the old handle
        // would reach the new session.
        QVERIFY(hb != ha);
        QCOMPARE(b.status.wait(5000), 101);
        // A query of another type, or with a short buffer, is refused.
        SdkQueryRequest q{};
        q.type = 502;
        q.buffer = &rec;
        q.size = sizeof rec;
        QCOMPARE(LKOnvifQueryParamEx(hb, &q), 0);
        q.type = DEVLIB_PARAM_ONVIF_NET;
        // Type and buffer are right again, so only the size is wrong: 100 bytes can't hold the
        // record of 460.
        q.size = 100;
        QCOMPARE(LKOnvifQueryParamEx(hb, &q), 0);
    }

    // A start without a status callback could never report: refused, and no session runs.
    void startWithoutStatusCallbackRefused()
    {
        OnvifConnectParam p{};
        p.ip = "127.0.1.1";
        p.port = 80;
        p.userName = "admin";
        p.password = "Admin1234";
        // Device 0 listens at this address, so a session that ran in spite of the refusal would
        // leave this login request in its log within the 200 ms.
        const int before = CountLog(dev(0), "GetSystemDateAndTime");
        QCOMPARE(LKOnvifConnectionStart(&p), 0);
        QThread::msleep(200);
        QCOMPARE(CountLog(dev(0), "GetSystemDateAndTime"), before);
    }

    // The block's size word is read before the block: a 24-byte block at the end of readable memory
    // is refused without reading past it (a crash otherwise).
    void shortSetBlockNotReadPastItsEnd()
    {
        const long page = sysconf(_SC_PAGESIZE);
        void* mem =
            mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mem != MAP_FAILED);
        // Makes the second page unreadable, so that a read past the first page crashes the test
        // instead of passing unnoticed.
        QCOMPARE(mprotect(static_cast<char*>(mem) + page, size_t(page), PROT_NONE), 0);
        // The block ends exactly where the readable page ends. With pages of 4096 bytes it starts
        // at offset 4072, and its byte 24 would already be the first protected one.
        char* block = static_cast<char*>(mem) + page - 24;
        std::memset(block, 0, 24);
        const int32_t size = 24;
        std::memcpy(block, &size, sizeof size);
        Session s;
        s.start(dev(0)->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        SdkSetRequest r{};
        r.type = DEVLIB_PARAM_ONVIF_NET;
        r.buffer = block;
        QCOMPARE(VODuzavOetParam(s.handle, &r), 0);
        munmap(mem, size_t(2 * page));
    }

    void soapFaultFailsQuery()
    {
        auto d = dev(6);
        // Only this call is answered with a fault, so the login still works. It is one of several
        // requests behind a query, so parts of the record may have been read by the time it fails.
        d->setOp("onvif.fault", "GetNetworkDefaultGateway");
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        OnvifNetRecord rec;
        // A pattern rather than zeros, so that clearing the record on failure would show as well.
        // It covers the size word too, and the query at the end still succeeds, so q.size is what
        // counts for a query.
        std::memset(&rec, 0xA5, sizeof rec);
        OnvifNetRecord before = rec;
        SdkQueryRequest q{};
        q.type = DEVLIB_PARAM_ONVIF_NET;
        q.buffer = &rec;
        q.size = sizeof rec;
        QCOMPARE(LKOnvifQueryParamEx(s.handle, &q), 0);
        QVERIFY(std::memcmp(&rec, &before, sizeof rec) == 0); // untouched on failure
        d->setOp("onvif.fault", "");
        // The fault ends the query, not the session: the same handle works again as soon as the
        // device answers.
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
        // 2 is the mode with a fixed address. The tests below use 0 for DHCP, and 1 for PPPoE,
        // which a set refuses.
        QCOMPARE(int(rec.netMode), 2);
        QCOMPARE(QByteArray(rec.interfaceToken), QByteArray("eth0"));

        SetIp(rec.ip, "127.0.9.200");
        SetIp(rec.netmask, "255.255.0.0");
        SetIp(rec.gateway, "127.0.0.1");
        SetIp(rec.dns1, "127.0.0.9");
        rec.port = 8081;
        // Compared as a difference, so the check doesn't depend on what the counter held before
        // this set.
        const int reboots = std::atoi(d->op("reboots").c_str());
        QCOMPARE(SetNet(s.handle, rec), 1);
        SimDeviceState st = d->snapshot();
        QCOMPARE(st.ip, std::string("127.0.9.200"));
        QCOMPARE(st.netmask, std::string("255.255.0.0"));
        QCOMPARE(st.gateway, std::string("127.0.0.1"));
        QCOMPARE(st.dns1, std::string("127.0.0.9"));
        QCOMPARE(st.webPort, 8081);
        QCOMPARE(std::atoi(d->op("reboots").c_str()), reboots + 1);

        // The first session was started with the old address and port, so reading back takes a new
        // login. Device 7 stays at its new place; no later test uses it.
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
            // A fresh copy for each row, so that one row's bad value can't be the reason another
            // is refused.
            OnvifNetRecord r = rec;
            SetIp(r.ip, b.ip);
            SetIp(r.netmask, b.mask);
            QCOMPARE(SetNet(s.handle, r), 0);
        }
        QCOMPARE(CountLog(d, "Set"), setsBefore); // refused before anything was sent

        // The mode is the only field that differs from what was just read. The set must apply it
        // without a reboot, since this device no longer asks for one.
        rec.netMode = 0;
        QCOMPARE(SetNet(s.handle, rec), 1);
        QCOMPARE(d->snapshot().netMode, 0);
        QCOMPARE(std::atoi(d->op("reboots").c_str()), reboots);
        OnvifNetRecord back;
        QCOMPARE(QueryNet(s.handle, back), 1);
        QCOMPARE(int(back.netMode), 0);
        // Later tests expect device 5 with its fixed address.
        d->update([](SimDeviceState& st) { st.netMode = 2; });
    }

    // Changing the first DNS server keeps the device's search domains and its other servers.
    void dnsSetKeepsTheRestOfTheConfiguration()
    {
        auto d = dev(6);
        // Gives the device four servers, one of them IPv6, and two search domains. The test
        // changes just dns1, so a library that sent only that one server would wipe the other
        // three and the domains.
        d->update(
            [](SimDeviceState& st)
            {
                st.dns1 = "127.0.0.53";
                st.dns2 = "127.0.0.54";
                st.ops["onvif.dns_more"] = "127.0.0.55 fd00::53";
                st.ops["onvif.dns_search"] = "lab.example site.example";
            });
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        OnvifNetRecord rec;
        QCOMPARE(QueryNet(s.handle, rec), 1);
        QCOMPARE(Ip(rec.dns1), std::string("127.0.0.53"));
        SetIp(rec.dns1, "127.0.0.9");
        QCOMPARE(SetNet(s.handle, rec), 1);
        const SimDeviceState st = d->snapshot();
        QCOMPARE(st.dns1, std::string("127.0.0.9"));
        QCOMPARE(st.dns2, std::string("127.0.0.54"));
        QCOMPARE(d->op("onvif.dns_more"), std::string("127.0.0.55 fd00::53"));
        QCOMPARE(d->op("onvif.dns_search"), std::string("lab.example site.example"));
        d->update(
            [](SimDeviceState& x)
            {
                x.dns2.clear();
                x.ops.erase("onvif.dns_more");
                x.ops.erase("onvif.dns_search");
            });
    }

    // Every field is checked before the first call: nothing is sent for a record the device would
    // have to refuse (or would take and break itself with).
    void invalidRecordSendsNothing_data()
    {
        // field tells the test which part of a good record to spoil, and value is the text to put
        // there. Each row has one defect, so a refusal can be traced to one check.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("dns limited broadcast") << "dns"
                                               << "255.255.255.255";
        QTest::newRow("dns multicast") << "dns"
                                       << "224.0.0.1";
        QTest::newRow("dns this-network") << "dns"
                                          << "0.1.2.3";
        QTest::newRow("gateway broadcast") << "gateway"
                                           << "255.255.255.255";
        QTest::newRow("gateway multicast") << "gateway"
                                           << "239.1.2.3";
        QTest::newRow("address zero") << "ip"
                                      << "0.0.0.0";
        QTest::newRow("address multicast") << "ip"
                                           << "239.1.1.1";
        QTest::newRow("address broadcast of its subnet") << "ip"
                                                         << "127.255.255.255";
        QTest::newRow("address network of its subnet") << "ip/24"
                                                       << "127.0.0.0";
        QTest::newRow("mask not contiguous") << "mask"
                                             << "255.0.255.0";
        QTest::newRow("net mode PPPoE") << "mode"
                                        << "1";
        QTest::newRow("net mode out of range") << "mode"
                                               << "200";
        // Just outside 16 bits on both sides. A check made after narrowing would see 0 for 65536
        // and a valid-looking 65535 for -1.
        QTest::newRow("port above 65535") << "port"
                                          << "65536";
        QTest::newRow("port negative") << "port"
                                       << "-1";
        // The server is checked even though the record asks for DHCP.
        QTest::newRow("dhcp with a broadcast dns") << "dhcp+dns"
                                                   << "255.255.255.255";
    }
    void invalidRecordSendsNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        auto d = dev(5);
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        OnvifNetRecord rec;
        QCOMPARE(QueryNet(s.handle, rec), 1);
        SetIp(rec.ip, "127.0.5.99"); // a valid change beside the bad field, so a set would be sent
        const std::string v = value.toStdString();
        if (field == "dns")
            SetIp(rec.dns1, v.c_str());
        else if (field == "gateway")
            SetIp(rec.gateway, v.c_str());
        else if (field == "ip")
            SetIp(rec.ip, v.c_str());
        else if (field == "ip/24")
        {
            // Replaces the valid address set above, as the "ip" case does; in the other cases that
            // change stays in the record.
            SetIp(rec.ip, v.c_str());
            SetIp(rec.netmask, "255.255.255.0");
        }
        else if (field == "mask")
            SetIp(rec.netmask, v.c_str());
        else if (field == "mode")
            rec.netMode = uint8_t(std::atoi(v.c_str()));
        else if (field == "port")
            rec.port = std::atoi(v.c_str());
        else if (field == "dhcp+dns")
        {
            rec.netMode = 0;
            SetIp(rec.dns1, v.c_str());
        }
        // Taken after the login and the query, so that everything logged from here on comes from
        // the set alone.
        const size_t mark = d->requestLog().size();
        QCOMPARE(SetNet(s.handle, rec), 0);
        const std::vector<std::string> log = LogSince(d, mark);
        QVERIFY2(SetCalls(log).empty(), Joined(log).constData());
        QVERIFY2(log.empty(), Joined(log).constData()); // refused before even reading the device
        QCOMPARE(d->ip(), std::string("127.0.1.6"));
    }

    // A device that refuses a call half-way: the calls before it stay applied, the ones after it are
    // not sent, the set reports failure. The calls that move the device come last.
    void refusalMidwayLeavesTheEarlierCalls()
    {
        auto d = dev(5);
        // Sets known values first: a field that already held the new value would not be sent, and
        // the sequence expected below would be shorter.
        d->update(
            [](SimDeviceState& st)
            {
                st.gateway = "127.0.0.254";
                st.dns1 = "127.0.0.53";
            });
        d->setOp("onvif.reboot_needed", "");
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        OnvifNetRecord rec;
        QCOMPARE(QueryNet(s.handle, rec), 1);
        SetIp(rec.gateway, "127.0.0.1");
        SetIp(rec.dns1, "127.0.0.9");
        rec.port = 8085;
        SetIp(rec.ip, "127.0.5.77");
        // The port is the third of the four changes in sending order, which leaves two calls
        // before the refusal and one after it.
        d->setOp("onvif.fault", "SetNetworkProtocols");
        size_t mark = d->requestLog().size();
        QCOMPARE(SetNet(s.handle, rec), 0);
        d->setOp("onvif.fault", "");
        // The refused call is in the log as well, because it did reach the device.
        // SetNetworkInterfaces, which would have moved the address, is missing: after the refusal
        // nothing more went out.
        QCOMPARE(Joined(SetCalls(LogSince(d, mark))),
                 QByteArray("SetNetworkDefaultGateway, SetDNS, SetNetworkProtocols"));
        SimDeviceState st = d->snapshot();
        QCOMPARE(st.gateway, std::string("127.0.0.1"));
        QCOMPARE(st.dns1, std::string("127.0.0.9"));
        QCOMPARE(st.webPort, 80);
        QCOMPARE(st.ip, std::string("127.0.1.6"));

        // Sent again, only what is still different goes out, address last.
        mark = d->requestLog().size();
        // The same record again. Gateway and DNS now match the device and are left out, so a
        // caller can simply repeat a set that failed half-way.
        QCOMPARE(SetNet(s.handle, rec), 1);
        QCOMPARE(Joined(SetCalls(LogSince(d, mark))),
                 QByteArray("SetNetworkProtocols, SetNetworkInterfaces"));
        st = d->snapshot();
        QCOMPARE(st.webPort, 8085);
        QCOMPARE(st.ip, std::string("127.0.5.77"));
        std::string error;
        // The address is put back through the fleet, the other fields directly in the device's
        // state, which leaves device 5 as the test found it.
        QVERIFY2(m_fleet.changeIp(d, "127.0.1.6", error), error.c_str());
        d->update(
            [](SimDeviceState& x)
            {
                x.webPort = 80;
                x.gateway = "127.0.0.254";
                x.dns1 = "127.0.0.53";
            });
    }

    // A Digest device challenges once per session, not once per request.
    void digestAnsweredOncePerSession()
    {
        auto d = dev(2);
        // Besides turning Digest on, clears any lock or failed logins, so that the one challenge
        // counted below is due to Digest alone.
        d->update(
            [](SimDeviceState& st)
            {
                st.ops["onvif.digest"] = "1";
                st.locked = false;
                st.failedLogins = 0;
            });
        const int before = CountLog(d, "challenged");
        {
            Session s;
            s.start(d->ip(), 80, "admin", "Admin1234");
            QCOMPARE(s.status.wait(5000), 101);
            OnvifNetRecord rec;
            QCOMPARE(QueryNet(s.handle, rec), 1); // four requests
            QCOMPARE(QueryNet(s.handle, rec), 1); // four more, on a new connection
        }
        d->setOp("onvif.digest", "");
        // One challenge for the login and eight query requests together. Answering each request
        // only after a fresh challenge would give at least nine.
        QCOMPARE(CountLog(d, "challenged") - before, 1);
    }

    // A stop never waits for a stalled device: it returns within a bound, from a login in progress
    // and from a query blocked on another thread, which then ends at once.
    void stopOnStalledDeviceReturnsAtOnce()
    {
        auto d = dev(4);
        {
            d->update([](SimDeviceState& st) { st.faults.silence = true; });
            Session s;
            s.start(d->ip(), 80, "admin", "Admin1234");
            // Lets the login get as far as waiting for the device, so the stop meets a blocked
            // request and not a thread that is just starting.
            QThread::msleep(200);
            QElapsedTimer t;
            t.start();
            LKOnvifConnectionStop(&s.handle);
            const qint64 ms = t.elapsed();
            qInfo("stop during a stalled login: %lld ms", ms);
            // Well below the SOAP time-out of 2 s, so a stop that merely waited for the request to
            // run out would fail here.
            QVERIFY2(ms < 500, QByteArray::number(ms));
            QCOMPARE(s.status.wait(300), -1);
        }
        d->update([](SimDeviceState& st) { st.faults.silence = false; });
        Session s;
        s.start(d->ip(), 80, "admin", "Admin1234");
        QCOMPARE(s.status.wait(5000), 101);
        // Silenced only after the login has succeeded, so that it is the query that blocks.
        d->update([](SimDeviceState& st) { st.faults.silence = true; });
        // -1 stands for no result yet and can't be mistaken for the 0 of a failed query.
        std::atomic<int> result{-1};
        QElapsedTimer sinceStop;
        std::atomic<qint64> queryEnded{-1};
        std::thread worker(
            [&]
            {
                OnvifNetRecord rec;
                result = QueryNet(s.handle, rec);
                // -2 marks a query that ended before the stop began, which means it never blocked;
                // the range check at the end rejects it just like the initial -1.
                queryEnded = sinceStop.isValid() ? sinceStop.elapsed() : -2;
            });
        QThread::msleep(200);
        QElapsedTimer t;
        t.start();
        // Started right before the stop, so the worker measures how long its query outlived the
        // call.
        sinceStop.start();
        LKOnvifConnectionStop(&s.handle);
        const qint64 ms = t.elapsed();
        // Joined while the device is still silent, so that a late answer can't be what ended the
        // query.
        worker.join();
        d->update([](SimDeviceState& st) { st.faults.silence = false; });
        qInfo("stop during a stalled query: %lld ms; the query ended %lld ms after it", ms,
              qint64(queryEnded));
        QVERIFY2(ms < 500, QByteArray::number(ms));
        QCOMPARE(result.load(), 0);
        QVERIFY2(queryEnded >= 0 && queryEnded < 500, QByteArray::number(qint64(queryEnded)));
    }

    // Release racing starts from many threads: every start is either registered with its thread
    // running (and stopped by the release) or refused; the process never aborts.
    void releaseRacingStarts()
    {
        std::atomic<bool> stop{false};
        std::atomic<long> starts{0};
        std::vector<std::thread> starters;
        // Shared by the sessions of all six threads. It has to outlive every callback, which the
        // joins and the last release below see to.
        StatusCollector sink;
        for (int i = 0; i < 6; ++i)
            starters.emplace_back(
                [&]
                {
                    while (!stop)
                    {
                        OnvifConnectParam p{};
                        p.ip = "not an address"; // the login ends at once, without a request
                        p.port = 80;
                        p.userName = "admin";
                        p.password = "x";
                        p.user = &sink;
                        p.statusCallback = &StatusCollector::Callback;
                        int h = LKOnvifConnectionStart(&p);
                        ++starts;
                        // Stopped by the caller as well, so that each release has little to wait
                        // for and the releases come thick and fast.
                        LKOnvifConnectionStop(&h);
                    }
                });
        QElapsedTimer t;
        t.start();
        long releases = 0;
        while (t.elapsed() < 2000)
        {
            // Released over and over without a pause, while the six threads keep starting and
            // stopping sessions of their own.
            LKOnvifRelease();
            ++releases;
        }
        stop = true;
        for (auto& th : starters)
            th.join();
        // With the starters joined no new session can appear, so this release ends whatever might
        // still use sink.
        LKOnvifRelease();
        qInfo("%ld starts against %ld releases", starts.load(), releases);
        // Enough of both that they met often (a loaded machine does fewer in the same time).
        QVERIFY2(starts > 100 && releases > 50,
                 qPrintable(QString("%1 starts, %2 releases").arg(starts.load()).arg(releases)));
        std::lock_guard<std::mutex> lock(sink.mutex);
        // 103 is the only code such an address can give. How many arrive isn't checked, because a
        // session stopped before it reports leaves none.
        for (int code : sink.codes)
            QCOMPARE(code, 103);
    }

    // A stop from another thread while the login runs: the status never comes.
    void stopDuringLogin()
    {
        auto d = dev(4);
        // Every answer takes 600 ms, so the stop after about 100 ms falls into the first request.
        // The 2 s wait then outlasts the delay and would catch a status sent late.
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
        // The handle is dropped on purpose: the release has to end this search without a stop from
        // the caller.
        VODuzavOearchDevStart(&p);
        // Slows the login down so that it is still under way when the release comes 150 ms later.
        dev(3)->update([](SimDeviceState& s) { s.faults.delayMs = 500; });
        Session s;
        s.start(dev(3)->ip(), 80, "admin", "Admin1234");
        QThread::msleep(150);
        LKOnvifRelease();
        const int seen = c.calls.load();
        // Outlasts both the 2 s search window and the 500 ms answer, the two moments at which
        // something left running would call back.
        QThread::msleep(2500);
        QCOMPARE(c.calls.load(), seen);
        QCOMPARE(c.ends, 0);
        QVERIFY(s.status.codes.empty());
        dev(3)->update([](SimDeviceState& st) { st.faults.delayMs = 0; });
    }
};

int main(int argc, char** argv)
{
    // Comes before QCoreApplication because unshare moves only the calling thread; threads created
    // later, the library's and the simulator's among them, inherit the new namespace.
    g_netns = EnterPrivateNetns(g_netnsWhy);
    QCoreApplication app(argc, argv);
    TestOnvifLibrary t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_onvif_library.moc"
