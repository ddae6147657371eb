// devsim's sides together on one fleet: a device's ONVIF device service and its JSON interface
// answer on the same address and web port, as the program's ONVIF session and multi-device login
// expect. Runs in a private network namespace, so the sides' discovery sockets stay apart from
// other tests.
#include "FreePort.h"
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <json/reader.h>
#include <json/writer.h>

#include "DevsimHarness.h"
#include "HttpProbe.h"
#include "OnvifTestSupport.h"
#include "PrivateNetns.h"
#include "SimDevice.h"
#include "VEDUDIvirudi.h"
#include "VODuzavo.h"

namespace
{

// Starts a simulated fleet of two devices per test and reaches it through two client libraries and
// plain HTTP posts. OnvifSession wraps an ONVIF connection and MultidevLogin a JSON login, each
// turning callbacks into something the test can wait for. The tests check that both work on one
// address and port, that the listener follows the device's switches, and that a port change made
// through ONVIF moves the JSON interface as well. initTestCase sets the environment before the
// ONVIF library starts, startSim builds the fleet, and cleanup drops it after each row.
bool g_netns = false;
std::string g_why;

// A call that ONVIF lets clients make before they authenticate, so it can carry no credentials and
// still expect a 200.
const char* kOnvifCall =
    "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
    "<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
const char* kApiCall = R"({"data":{"username":"admin"}})";

std::string Ip(const uint8_t a[4])
{
    char buf[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, a, buf, sizeof buf);
    return buf;
}

// Owns one connection handle. The destructor's body stops the connection while status, which the
// callback writes to, still exists.
struct OnvifSession
{
    StatusCollector status;
    int handle = 0;
    std::string ip;

    int start(const std::string& ip_, int port)
    {
        // Copied into the member because the parameter block takes a bare pointer; the text then
        // lives as long as the session, whatever the caller passed.
        ip = ip_;
        OnvifConnectParam p{};
        p.ip = ip.c_str();
        p.port = port;
        p.userName = "admin";
        p.password = "Admin1234";
        p.user = &status;
        p.statusCallback = &StatusCollector::Callback;
        handle = LKOnvifConnectionStart(&p);
        return handle;
    }
    int queryNet(OnvifNetRecord& rec)
    {
        // Cleared on every call, so a second query can't pass on values left by the first. The
        // size goes into both the record and the request.
        std::memset(&rec, 0, sizeof rec);
        rec.size = sizeof rec;
        SdkQueryRequest q{};
        q.type = DEVLIB_PARAM_ONVIF_NET;
        q.buffer = &rec;
        q.size = sizeof rec;
        return LKOnvifQueryParamEx(handle, &q);
    }
    ~OnvifSession() { LKOnvifConnectionStop(&handle); }
};

// A multi-device login: the first reply the library calls back with.
struct MultidevLogin
{
    int handle = lk_create_device();
    std::mutex mutex;
    std::condition_variable cond;
    std::string reply;
    // Kept as a member so that the text behind p.json outlives login(), which may time out while
    // the library is still working.
    std::string json;

    // Gets the object back through user and takes the lock, since the waiting thread reads reply.
    // A null or empty text leaves reply empty, so the wait goes on; once a reply is stored, later
    // ones are ignored.
    static const char* Callback(const char* text, void* user)
    {
        auto* self = static_cast<MultidevLogin*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        if (text && self->reply.empty())
            self->reply = text;
        self->cond.notify_all();
        return text;
    }

    // The reply, parsed; null on time-out.
    Json::Value login(const std::string& ip, int port)
    {
        Json::Value v(Json::objectValue);
        v["ip or id"] = ip;
        v["user"] = "admin";
        v["password"] = "Admin1234";
        v["ddns id server addr"] = "";
        v["p2p type"] = "ip";
        v["oem type"] = "default";
        v["protocol"] = "auto";
        v["port"] = port;
        v["enable_new_cgi_check"] = true;
        json = Json::writeString(Json::StreamWriterBuilder(), v);
        WrapperLoginParam p{};
        p.deviceHandle = handle;
        p.json = json.c_str();
        p.resultCallback = &Callback;
        p.user = this;
        // A nonzero result means the login did not start, so there is no reply to wait for.
        if (lk_device_login_ex(&p) != 0)
            return Json::Value();
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked before sleeping, so a reply that came between the call and this
        // wait is not missed. On a time-out the caller gets a null value, whose "status" reads as
        // an empty string and fails the comparison with "success".
        if (!cond.wait_for(lock, std::chrono::seconds(8), [this] { return !reply.empty(); }))
            return Json::Value();
        Json::Value out;
        std::string errs;
        std::istringstream in(reply);
        Json::parseFromStream(Json::CharReaderBuilder(), in, &out, &errs);
        return out;
    }
    ~MultidevLogin() { lk_destroy_device(handle); }
};

// Sets all four flags, so a row never depends on the defaults of SideSelection.
SideSelection Sides(bool zovad, bool onvif, bool multidev, bool http)
{
    SideSelection s;
    s.zovad = zovad;
    s.onvif = onvif;
    s.multidev = multidev;
    s.http = http;
    return s;
}

} // namespace

// Lets SideSelection be a column type for addColumn and QFETCH. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(SideSelection)

class TestOnvifSharedPort : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevsimHarness> m_sim;

    // False when the test cannot go on (skipped or failed; the reason is recorded).
    bool startSim(const SideSelection& sides, const std::string& baseIp)
    {
        if (!g_netns)
        {
            // The function is called directly because the QSKIP macro returns without a value,
            // which a bool function can't do. The same holds for qFail below.
            QTest::qSkip(("needs a private network namespace: " + g_why).c_str(), __FILE__, __LINE__);
            return false;
        }
        SimFleetOptions o;
        // Two devices, so that one can be changed while the other shows that its neighbour is
        // unaffected.
        o.count = 2;
        o.baseIp = baseIp;
        o.zovadPort = 36871;
        std::string error;
        m_sim = std::make_unique<DevsimHarness>();
        if (!m_sim->start(o, sides, error))
        {
            QTest::qFail(error.c_str(), __FILE__, __LINE__);
            return false;
        }
        for (const auto& d : m_sim->fleet().devices())
            d->update([](SimDeviceState& s) { s.faults.rebootWindowMs = 0; });
        return true;
    }

    // Counts log lines that begin with prefix; each match adds 1, and a line shorter than the
    // prefix never matches.
    static int countLog(const std::shared_ptr<SimDevice>& d, const std::string& prefix)
    {
        int n = 0;
        for (const auto& line : d->requestLog())
            n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        // These are set before the library starts and before any fleet or login exists. The 3000
        // ms HTTP time-out is well under the 8 s that MultidevLogin waits.
        setenv("MULTIDEV_PORT", std::to_string(FreeUdpPort()).c_str(), 1);
        setenv("MULTIDEV_SEARCH_IFACES", "none", 1);
        setenv("MULTIDEV_SEARCH_TARGETS", "127.255.255.255", 1);
        setenv("MULTIDEV_HTTP_TIMEOUT_MS", "3000", 1);
        setenv("DEVSIM_LOGIN_ITER", "10000", 1); // the libraries' floor
        LKOnvifInit();
    }

    void cleanup() { m_sim.reset(); }
    // As the program ends: the library joins what its stops left ending.
    void cleanupTestCase() { LKOnvifRelease(); }

    // Both sides started together (once on their own, once with every side): the ONVIF session
    // and the login reach the same device at the same port, and each keeps working beside the other.
    void sessionAndLoginOnOnePort_data()
    {
        QTest::addColumn<SideSelection>("sides");
        QTest::addColumn<QString>("base");
        QTest::newRow("onvif and http") << Sides(false, true, false, true) << "127.0.81.1";
        QTest::newRow("every side") << Sides(true, true, true, true) << "127.0.82.1";
    }
    void sessionAndLoginOnOnePort()
    {
        QFETCH(SideSelection, sides);
        QFETCH(QString, base);
        // startSim has already recorded the skip or the failure, so returning is enough.
        if (!startSim(sides, base.toStdString()))
            return;
        auto dev = m_sim->device(0);
        const std::string ip = dev->ip();

        OnvifSession onvif;
        QVERIFY(onvif.start(ip, 80) != 0);
        QCOMPARE(onvif.status.wait(5000), 101);
        OnvifNetRecord rec;
        QCOMPARE(onvif.queryNet(rec), 1);
        QCOMPARE(Ip(rec.ip), ip);
        QCOMPARE(rec.port, 80);
        QCOMPARE(Ip(rec.dns1), std::string("127.0.0.53"));

        MultidevLogin login;
        // The port comes from the ONVIF answer and not from a constant, so the login goes where
        // the session says the device is.
        const Json::Value r = login.login(ip, rec.port);
        QCOMPARE(QString::fromStdString(r["status"].asString()), QString("success"));
        QCOMPARE(r["info"]["port"].asInt(), 80);
        QCOMPARE(r["info"]["is_https"].asBool(), false);

        // The session still answers after the login went through the same listener.
        QCOMPARE(onvif.queryNet(rec), 1);
        // The device's own log shows that both kinds of request reached this device and that the
        // login was answered with 200.
        QVERIFY(countLog(dev, "onvif ") > 0);
        QVERIFY(countLog(dev, "http POST /API/Web/Login -> 200") > 0);
    }

    // Which paths answer on the web port, by the sides running and the device's own switches
    // (changed while running: the listener follows them).
    void pathsBySidesAndSwitches_data()
    {
        QTest::addColumn<SideSelection>("sides");
        QTest::addColumn<bool>("devOnvif");
        QTest::addColumn<bool>("devHttp");
        QTest::addColumn<int>("onvifStatus"); // 0: nothing listens
        QTest::addColumn<int>("apiStatus");
        const SideSelection both = Sides(false, true, false, true);
        // A path answers 200 when its side runs and the device has it switched on. If just the
        // other path qualifies, the listener is still there and gives 404; if neither does,
        // nothing listens and the status is 0.
        QTest::newRow("both on") << both << true << true << 200 << 200;
        QTest::newRow("device without onvif") << both << false << true << 404 << 200;
        QTest::newRow("device without http") << both << true << false << 200 << 404;
        QTest::newRow("device without either") << both << false << false << 0 << 0;
        QTest::newRow("http side only") << Sides(false, false, false, true) << true << true << 404 << 200;
        QTest::newRow("onvif side only") << Sides(false, true, false, false) << true << true << 200 << 404;
    }
    void pathsBySidesAndSwitches()
    {
        QFETCH(SideSelection, sides);
        QFETCH(bool, devOnvif);
        QFETCH(bool, devHttp);
        QFETCH(int, onvifStatus);
        QFETCH(int, apiStatus);
        if (!startSim(sides, "127.0.83.1"))
            return;
        // The second device is switched; the first stays as it started and is checked at the end.
        auto dev = m_sim->device(1);
        const std::string ip = dev->ip();
        dev->update(
            [&](SimDeviceState& s)
            {
                s.onvif = devOnvif;
                s.http = devHttp;
            });
        // Retried for up to 3 s, since the listener follows the switches some time after update()
        // returns.
        QTRY_COMPARE_WITH_TIMEOUT(PostStatus(ip, 80, "/onvif/device_service", kOnvifCall), onvifStatus, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(PostStatus(ip, 80, "/API/Web/Login/Challenge", kApiCall), apiStatus, 3000);
        // Reads as (onvifStatus || apiStatus) ? 404 : 0. An unknown path gets 404 from a running
        // listener: 404 and 200 give 404, while 0 and 0 give 0.
        QCOMPARE(PostStatus(ip, 80, "/other", "{}"), onvifStatus || apiStatus ? 404 : 0);
        // The other device keeps both.
        const std::string other = m_sim->device(0)->ip();
        // Compares two booleans, so a side that isn't running must not answer 200 here, just as a
        // running one must.
        QCOMPARE(PostStatus(other, 80, "/onvif/device_service", kOnvifCall) == 200, sides.onvif);
        QCOMPARE(PostStatus(other, 80, "/API/Web/Login/Challenge", kApiCall) == 200, sides.http);
    }

    // The ONVIF session moves the web port: the JSON interface moves with it.
    void webPortMoveTakesBoth()
    {
        if (!startSim(Sides(false, true, false, true), "127.0.84.1"))
            return;
        auto dev = m_sim->device(0);
        const std::string ip = dev->ip();
        OnvifSession onvif;
        onvif.start(ip, 80);
        QCOMPARE(onvif.status.wait(5000), 101);
        OnvifNetRecord rec;
        QCOMPARE(onvif.queryNet(rec), 1);
        // Changes the port alone in the record just read, so the other settings go back as they
        // were.
        rec.port = 8081;
        SdkSetRequest set{};
        set.type = DEVLIB_PARAM_ONVIF_NET;
        set.buffer = &rec;
        QCOMPARE(VODuzavOetParam(onvif.handle, &set), 1);
        QCOMPARE(dev->snapshot().webPort, 8081);

        // Status 0 shows that the old port was given up and not kept beside the new one.
        QCOMPARE(PostStatus(ip, 80, "/API/Web/Login/Challenge", kApiCall), 0);
        MultidevLogin login;
        QCOMPARE(QString::fromStdString(login.login(ip, 8081)["status"].asString()), QString("success"));
        // A new session made straight to 8081; the first one was opened on port 80.
        OnvifSession again;
        again.start(ip, 8081);
        QCOMPARE(again.status.wait(5000), 101);
    }
};

int main(int argc, char** argv)
{
    // A failure here doesn't end the program: startSim turns the stored reason into a skip.
    g_netns = EnterPrivateNetns(g_why);
    QCoreApplication app(argc, argv);
    TestOnvifSharedPort t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_onvif_shared_port.moc"
