// Login, logout and device handles of the multi-device library against devsim's HTTP side.
#include <QtTest>

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "HttpSide.h"
#include "MultidevFixture.h"
#include "SimDevice.h"
#include "VEDUDIvirudi.h"

namespace
{

// Values go in unchecked, so that refusedStarts can also build requests with port 0 or 65536 or an
// empty password.
std::string LoginJson(const std::string& ip, int port, const std::string& password,
                      const std::string& protocol = "auto", const std::string& user = "admin")
{
    Json::Value v(Json::objectValue);
    v["ip or id"] = ip;
    v["user"] = user;
    v["password"] = password;
    v["ddns id server addr"] = "";
    v["p2p type"] = "ip";
    v["oem type"] = "default";
    v["protocol"] = protocol;
    v["port"] = port;
    v["enable_new_cgi_check"] = true;
    return WriteText(v);
}

// One login attempt with its handle and the replies to it. The destructor body destroys the device
// before the members go, so the collector outlives the handle that reports to it.
struct Login
{
    int handle = 0;
    Collector replies;
    // Stays -2 until a callback has asked for the type.
    std::atomic<int> typeSeen{-2};
    int start(const std::string& json)
    {
        // A handle that is already set is used again, which lets a test log in twice on one handle
        // or take over that of another Login.
        if (!handle)
            handle = lk_create_device();
        // Calls back into the library from inside its own callback, so the device type must be
        // known, and the call must not block, at that moment.
        replies.onCall = [this](const char*) { typeSeen = lk_get_device_type(handle); };
        WrapperLoginParam p{};
        p.deviceHandle = handle;
        p.json = json.c_str();
        p.resultCallback = &Collector::LoginCallback;
        p.user = &replies;
        return lk_device_login_ex(&p);
    }
    // Gives the first reply, or a null value if none came in time; its "status" then reads as an
    // empty string and the comparison fails without a crash.
    Json::Value wait(int ms = 8000)
    {
        replies.waitFor([&] { return replies.texts() > 0; }, ms);
        const auto all = replies.parsed();
        return all.empty() ? Json::Value() : all.front();
    }
    ~Login()
    {
        // 0 means there is nothing to destroy; tests set it after they destroyed the handle or
        // gave it away.
        if (handle)
            lk_destroy_device(handle);
    }
};

// A session request as the program's HTTP client makes it; the HTTP status.
long Post(const std::string& url, const std::string& cookie, const std::string& token)
{
    CURL* c = curl_easy_init();
    curl_slist* h = nullptr;
    h = curl_slist_append(h, ("Cookie: " + cookie).c_str());
    h = curl_slist_append(h, ("X-csrftoken: " + token).c_str());
    h = curl_slist_append(h, "Content-Type: application/json");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, "{\"data\":{\"type\":[\"base_salt\"]}}");
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 5L);
    // Reports the body as consumed and drops it, where curl would otherwise print it. The plus
    // sign turns the lambda into the plain function pointer that a variadic call needs.
    curl_easy_setopt(
        c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    // Stays 0 when the transfer fails, which no HTTP status equals.
    long code = 0;
    if (curl_easy_perform(c) == CURLE_OK)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    // curl does not copy the header list, so it may be freed only after the request is done.
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
    return code;
}

// Needs XDG_CONFIG_HOME to be set, as a std::string cannot be built from null; initTestCase checks
// that before the first call.
std::string TrustFolder()
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Telvo/trust";
}

} // namespace

class TestMultidevLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginYieldsWorkingSession();
    void wrongPasswordAndLockout();
    void unreachableOrBrokenDevicesClose_data();
    void unreachableOrBrokenDevicesClose();
    void logoutCancelsPendingLogin();
    void weakKeyDerivationRefused();
    void refusedStarts();
    void tlsTrust();
    void untrustedCertificateNeverFallsBackToPlain();
    void concurrentLogins();

private:
    std::string ip(size_t i) const { return m_fleet.device(i)->ip(); }
    // Shared by the tests, and switches set on a device stay until they are reset. Tests that
    // change devices therefore keep to their own: 1 for the lockout, 3 to 9 for the broken ones,
    // 10 for the logout, 11 to 13 for TLS.
    MultidevFleet m_fleet;
};

void TestMultidevLogin::initTestCase()
{
    // Set before the first login. The tests below are timed by it: a delay of 2500 ms must run
    // into it, one of 600 ms must not.
    setenv("MULTIDEV_HTTP_TIMEOUT_MS", "1500", 1);
    QVERIFY(std::getenv("XDG_CONFIG_HOME"));
    QDir().mkpath(QString::fromStdString(TrustFolder()));
    // A certificate left by an aborted run would let the first login of tlsTrust succeed, where a
    // refusal is expected.
    QFile::remove(QString::fromStdString(TrustFolder() + "/devsim-ca.pem"));
    std::string error;
    // Valid indexes are 0 to 23; the highest in use is 21, in concurrentLogins.
    QVERIFY2(m_fleet.start("127.0.63.1", 24, error), error.c_str());
    m_fleet.device(0)->setOp("http.device_type", "4");
}

void TestMultidevLogin::cleanupTestCase()
{
    m_fleet.harness().stop();
}

// Uses the returned cookie and token in a request of its own, so the session is proved on the
// device and not just by the library's reply.
void TestMultidevLogin::loginYieldsWorkingSession()
{
    Login l;
    QCOMPARE(l.start(LoginJson(ip(0), 80, "Admin1234")), 0);
    const Json::Value r = l.wait();
    QCOMPARE(r["status"].asString(), std::string("success"));
    const std::string cookie = r["info"]["cookie"].asString();
    const std::string token = r["info"]["token"].asString();
    // rfind with position 0 tests for a prefix.
    QVERIFY(cookie.rfind("SIMSESSION=", 0) == 0);
    QVERIFY(!token.empty());
    QCOMPARE(r["info"]["is_https"].asBool(), false);
    QCOMPARE(r["info"]["port"].asInt(), 80);
    QCOMPARE(l.typeSeen.load(), 4); // asked inside the callback
    QCOMPARE(lk_get_device_type(l.handle), 4);
    const std::string url = "http://" + ip(0) + ":80/API/Maintenance/TransKey/Get";
    QCOMPARE(Post(url, cookie, token), 200L);
    // Same cookie, wrong token: shows that the device checks the token, so the 200 above means
    // that both were right.
    QCOMPARE(Post(url, cookie, "not-the-token"), 401L);
    // The logout ends the session on the device.
    lk_device_logout(l.handle);
    // Polled, because the device may still accept the old session for a moment after the call
    // returns.
    QTRY_COMPARE_WITH_TIMEOUT(Post(url, cookie, token), 401L, 3000);
    QCOMPARE(lk_get_device_type(l.handle), 0);
    // The handle can log in again.
    l.replies.onCall = nullptr;
    Login again;
    again.handle = l.handle;
    // The handle has moved to again; without this both destructors would destroy it.
    l.handle = 0;
    QCOMPARE(again.start(LoginJson(ip(0), 80, "Admin1234")), 0);
    QCOMPARE(again.wait()["status"].asString(), std::string("success"));
}

void TestMultidevLogin::wrongPasswordAndLockout()
{
    auto dev = m_fleet.device(1);
    dev->update([](SimDeviceState& s) { s.faults.lockoutAfter = 3; });
    // A new handle in each round: the failures add up on the device as 1, 2, 3, whatever handle
    // they came from.
    for (int i = 0; i < 3; ++i)
    {
        Login l;
        QCOMPARE(l.start(LoginJson(ip(1), 80, "wrong")), 0);
        QCOMPARE(l.wait()["status"].asString(), std::string("login_failed_or_block"));
        QCOMPARE(l.replies.texts(), size_t(1)); // one attempt, never retried
        QCOMPARE(dev->snapshot().failedLogins, i + 1);
    }
    QVERIFY(dev->snapshot().locked);
    // Even the right password gets the same status while the device is locked, so the status alone
    // does not tell the two cases apart.
    Login right;
    QCOMPARE(right.start(LoginJson(ip(1), 80, "Admin1234")), 0);
    QCOMPARE(right.wait()["status"].asString(), std::string("login_failed_or_block"));
    QCOMPARE(dev->snapshot().failedLogins, 3); // a locked device is not asked for a proof
    // Runs on device 2, which is not locked, so here the unknown user is the reason for the
    // refusal.
    Login stranger;
    QCOMPARE(stranger.start(LoginJson(ip(2), 80, "Admin1234", "auto", "nobody")), 0);
    QCOMPARE(stranger.wait()["status"].asString(), std::string("login_failed_or_block"));
}

void TestMultidevLogin::unreachableOrBrokenDevicesClose_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("fault");
    // Each row has a device to itself, because its fault is not taken back afterwards.
    QTest::newRow("silent") << 3 << "silence";
    QTest::newRow("malformed") << 4 << "malformed_reply";
    QTest::newRow("wrong kinds") << 5 << "wrong_kinds";
    QTest::newRow("drop mid reply") << 6 << "drop_mid_reply";
    QTest::newRow("slower than the time-out") << 7 << "delay_ms";
    QTest::newRow("not activated") << 8 << "activated";
    QTest::newRow("nothing listens") << 9 << "http";
}

void TestMultidevLogin::unreachableOrBrokenDevicesClose()
{
    QFETCH(int, device);
    QFETCH(QString, fault);
    const std::string f = fault.toStdString();
    auto dev = m_fleet.device(size_t(device));
    dev->update(
        [&](SimDeviceState& s)
        {
            // Every switch is set by comparison, so a row turns on one fault and leaves the others
            // off. The rows "activated" and "http" work the other way round: they switch off
            // something that is normally on.
            s.faults.silence = f == "silence";
            s.faults.malformedReply = f == "malformed_reply";
            s.faults.wrongKinds = f == "wrong_kinds";
            s.faults.dropMidReply = f == "drop_mid_reply";
            s.faults.delayMs = f == "delay_ms" ? 2500 : 0;
            s.activated = f != "activated";
            s.http = f != "http";
        });
    // The device's web side opens and closes its port after the switches.
    const SimDeviceState state = dev->snapshot();
    // The login must not start before the port has followed the switch: closed for the row "http",
    // open for the others.
    QTRY_COMPARE(Listens(state.ip, state.webPort), state.http);
    Login l;
    QElapsedTimer t;
    t.start();
    QCOMPARE(l.start(LoginJson(ip(size_t(device)), 80, "Admin1234")), 0);
    QCOMPARE(l.wait(6000)["status"].asString(), std::string("close"));
    // Less than the 6000 ms wait, so the library ended the login by itself; there is still room
    // for three time-outs of 1500 ms.
    QVERIFY(t.elapsed() < 5000);
    // Time for a second reply, which must not come.
    QThread::msleep(100);
    QCOMPARE(l.replies.texts(), size_t(1));
}

// A challenge whose key-derivation count is below the floor gets no proof: a proof that cheap
// could be brute-forced offline by whoever asked for it. The floor itself is accepted.
void TestMultidevLogin::weakKeyDerivationRefused()
{
    auto dev = m_fleet.device(2);
    // One below the floor of 10000, so the limit is tested exactly at its edge.
    dev->update([](SimDeviceState& s) { s.loginIterations = 9999; });
    // The counters are compared with their values from before, since an earlier test has already
    // logged in to this device.
    const uint64_t before = dev->requestCount();
    const int failedBefore = dev->snapshot().failedLogins;
    Login weak;
    QCOMPARE(weak.start(LoginJson(ip(2), 80, "Admin1234")), 0);
    QCOMPARE(weak.wait()["status"].asString(), std::string("close"));
    QCOMPARE(dev->requestCount(), before + 1); // the challenge only, no login with a proof
    QCOMPARE(dev->snapshot().failedLogins, failedBefore);
    dev->update([](SimDeviceState& s) { s.loginIterations = 10000; });
    Login floor;
    QCOMPARE(floor.start(LoginJson(ip(2), 80, "Admin1234")), 0);
    QCOMPARE(floor.wait()["status"].asString(), std::string("success"));
    dev->update([](SimDeviceState& s) { s.loginIterations = 0; });
}

void TestMultidevLogin::logoutCancelsPendingLogin()
{
    // Keeps the login pending well past the 100 ms after which it is cancelled.
    m_fleet.device(10)->update([](SimDeviceState& s) { s.faults.delayMs = 600; });
    // First round ends the login by logout, the second by destroying the handle; neither may let a
    // reply through.
    for (bool destroy : {false, true})
    {
        Login l;
        std::atomic<bool> stopped{false};
        std::atomic<int> late{0};
        QCOMPARE(l.start(LoginJson(ip(10), 80, "Admin1234")), 0);
        l.replies.onCall = [&](const char*)
        {
            if (stopped)
                ++late;
        };
        QCOMPARE(l.start(LoginJson(ip(10), 80, "Admin1234")), -1); // one login at a time
        QThread::msleep(100);
        if (destroy)
        {
            lk_destroy_device(l.handle);
            // Keeps the destructor of Login from destroying the handle a second time.
            l.handle = 0;
        }
        else
        {
            lk_device_logout(l.handle);
        }
        stopped = true;
        // Longer than both the 600 ms delay and the 1500 ms time-out, so a reply caused by either
        // would have arrived by now.
        QThread::msleep(1800);
        QCOMPARE(late.load(), 0);
        QCOMPARE(l.replies.texts(), size_t(0));
    }
}

// Each bad start must fail at once with -1 and must not call back later either.
void TestMultidevLogin::refusedStarts()
{
    Collector c;
    const int h = lk_create_device();
    // Takes handle and callback as they are, so that both can be wrong; Login::start always fills
    // in valid ones.
    auto start = [&](const std::string& json, int handle, DevLibLoginResultCallback cb)
    {
        WrapperLoginParam p{};
        p.deviceHandle = handle;
        p.json = json.c_str();
        p.resultCallback = cb;
        p.user = &c;
        return lk_device_login_ex(&p);
    };
    const auto cb = &Collector::LoginCallback;
    QCOMPARE(start(LoginJson(ip(0), 80, "Admin1234"), 0, cb), -1);
    QCOMPARE(start(LoginJson(ip(0), 80, "Admin1234"), h + 1000, cb), -1);
    QCOMPARE(start(LoginJson(ip(0), 80, "Admin1234"), h, nullptr), -1);
    QCOMPARE(start("not json", h, cb), -1);
    // 0 and 65536 lie just outside the valid ports 1 to 65535.
    QCOMPARE(start(LoginJson(ip(0), 0, "Admin1234"), h, cb), -1);
    QCOMPARE(start(LoginJson(ip(0), 65536, "Admin1234"), h, cb), -1);
    QCOMPARE(start(LoginJson("127.0.63", 80, "Admin1234"), h, cb), -1);
    QCOMPARE(start(LoginJson(ip(0), 80, ""), h, cb), -1);
    QCOMPARE(start(LoginJson(ip(0), 80, "Admin1234", "ftp"), h, cb), -1);
    lk_destroy_device(h);
    // The same request with a destroyed handle: it must be refused like one that never existed.
    QCOMPARE(start(LoginJson(ip(0), 80, "Admin1234"), h, cb), -1);
    QThread::msleep(200);
    QCOMPARE(c.texts(), size_t(0));
}

void TestMultidevLogin::tlsTrust()
{
    auto dev = m_fleet.device(11);
    auto rogue = m_fleet.device(12);
    for (auto& d : {dev, rogue})
        d->update(
            [](SimDeviceState& s)
            {
                s.https = true;
                s.http = false;
            });
    rogue->setOp("tls.untrusted", "1");
    for (auto& d : {dev, rogue})
    {
        const SimDeviceState state = d->snapshot();
        // Both ports must have followed the switches: with the plain one still open or the TLS one
        // not yet there, a "close" below would prove nothing about certificates.
        QTRY_VERIFY(!Listens(state.ip, state.webPort));
        QTRY_VERIFY(Listens(state.ip, state.httpsPort));
    }
    // The result of start is not looked at; a refused start gives no reply, so the status
    // comparison in the caller fails after the wait.
    auto login = [&](const std::string& host, const std::string& protocol)
    {
        Login l;
        l.start(LoginJson(host, 443, "Admin1234", protocol));
        return l.wait();
    };
    // Not trusted yet: refused, and "auto" does not fall back to plain HTTP on a TLS port.
    QCOMPARE(login(dev->ip(), "auto")["status"].asString(), std::string("close"));
    QCOMPARE(login(dev->ip(), "https")["status"].asString(), std::string("close"));
    {
        // The inner block closes the file, and so writes it out, before the next login needs it.
        std::ofstream out(TrustFolder() + "/devsim-ca.pem");
        out << HttpSideCaPem();
    }
    // The certificate was added after two refused logins, so the library has to pick it up without
    // a restart.
    const Json::Value ok = login(dev->ip(), "auto");
    QCOMPARE(ok["status"].asString(), std::string("success"));
    QCOMPARE(ok["info"]["is_https"].asBool(), true);
    QCOMPARE(ok["info"]["port"].asInt(), 443);
    // Signed by another CA: refused although a CA is trusted.
    QCOMPARE(login(rogue->ip(), "auto")["status"].asString(), std::string("close"));
    // Plain HTTP asked of a TLS port fails; TLS asked of a plain port fails.
    QCOMPARE(login(dev->ip(), "http")["status"].asString(), std::string("close"));
    // Device 13 still speaks plain HTTP here; the next test is the one that turns on its TLS.
    Login plain;
    plain.start(LoginJson(ip(13), 80, "Admin1234", "https"));
    QCOMPARE(plain.wait()["status"].asString(), std::string("close"));
    QFile::remove(QString::fromStdString(TrustFolder() + "/devsim-ca.pem"));
}

// "auto" falls back to plain HTTP only for a port that does not speak TLS, never after a refused
// certificate: this port shows an untrusted certificate to a TLS hello and answers plain HTTP
// otherwise, so a fall-back would log in in the clear and succeed.
void TestMultidevLogin::untrustedCertificateNeverFallsBackToPlain()
{
    auto dev = m_fleet.device(13);
    dev->update(
        [](SimDeviceState& s)
        {
            s.https = true;
            s.http = true;
        });
    dev->setOp("tls.untrusted", "1");
    dev->setOp("tls.plain_too", "1");
    QThread::msleep(400); // the side follows the switches
    // The port really answers plain HTTP: a login asked for in plain HTTP works there.
    Login plain;
    QCOMPARE(plain.start(LoginJson(dev->ip(), 443, "Admin1234", "http")), 0);
    QCOMPARE(plain.wait()["status"].asString(), std::string("success"));
    // The logout is a request to the device as well. It has to arrive before the count is taken,
    // or it would be counted against the login below.
    lk_device_logout(plain.handle);
    QThread::msleep(200);
    const uint64_t before = dev->requestCount();
    Login l;
    QCOMPARE(l.start(LoginJson(dev->ip(), 443, "Admin1234", "auto")), 0);
    QCOMPARE(l.wait()["status"].asString(), std::string("close"));
    // Nothing reached the device: the refused handshake was the end of it.
    const auto log = dev->requestLog();
    const size_t fresh = size_t(dev->requestCount() - before);
    // Looks only at the entries added since the count, for instance 48 and 49 of 50 when fresh is
    // 2. The min keeps the unsigned subtraction from wrapping if the log holds fewer entries than
    // were counted. This comes before the plain count check so that a failure shows the offending
    // request.
    for (size_t i = log.size() - std::min(fresh, log.size()); i < log.size(); ++i)
        QVERIFY2(log[i].find("/API/Web/Login") == std::string::npos, log[i].c_str());
    QCOMPARE(fresh, size_t(0));
    dev->setOp("tls.plain_too", "");
    dev->setOp("tls.untrusted", "");
    dev->update([](SimDeviceState& s) { s.https = false; });
}

void TestMultidevLogin::concurrentLogins()
{
    const int n = 8;
    std::vector<std::unique_ptr<Login>> logins;
    std::vector<std::thread> callers;
    // Filled completely before the first thread starts, because a growing vector would move its
    // elements while threads index it.
    for (int i = 0; i < n; ++i)
        logins.push_back(std::make_unique<Login>());
    // i is captured by value, as the loop changes it while threads run. The devices are 14 to 21,
    // one for each login.
    for (int i = 0; i < n; ++i)
        callers.emplace_back([&, i]
                             { logins[size_t(i)]->start(LoginJson(ip(size_t(14 + i)), 80, "Admin1234")); });
    // The checks come after the join: a failed one returns, and a thread that is still joinable
    // then would end the process.
    for (auto& t : callers)
        t.join();
    for (auto& l : logins)
        QCOMPARE(l->wait()["status"].asString(), std::string("success"));
}

QTEST_GUILESS_MAIN(TestMultidevLogin)
#include "test_multidev_login.moc"
