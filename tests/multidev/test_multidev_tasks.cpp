// Activation and network update of the multi-device library against devsim devices.
#include "RequestWait.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>

#include "MultidevFixture.h"
#include "SimDevice.h"
#include "SimFleet.h"
#include "VEDUDIvirudi.h"

namespace
{

// The "dev enc" key of a device, as its search reply gives it.
std::map<std::string, std::string> SearchKeys()
{
    Collector c;
    lk_start_multi_search("{\"delay\":100,\"timeout\":600}", &Collector::Callback, &c);
    // The outcome of this wait isn't checked: after 5 s without an end marker the map comes out
    // short, and initTestCase catches that by its size.
    c.waitFor([&] { return c.ends() > 0; }, 5000);
    std::map<std::string, std::string> keys;
    for (const auto& v : c.parsed())
        keys[v["dev id"].asString()] = v["dev enc"].asString();
    return keys;
}

Json::Value ActivationDevice(const std::string& id, const std::string& key, const std::string& password,
                             const std::string& ipc = "")
{
    Json::Value d(Json::objectValue);
    d["id"] = id;
    d["key"] = key;
    d["password"] = password;
    d["is sync pwd"] = true;
    d["conn ipc pwd"] = ipc;
    return d;
}

// Whether a UDP socket of this network namespace is bound to ip:port (read from /proc/net/udp).
bool UdpBound(const std::string& ip, unsigned short port)
{
    in_addr a{};
    if (inet_pton(AF_INET, ip.c_str(), &a) != 1)
        return false;
    // The kernel prints the address as the host-order value of the network-order word.
    char want[16];
    std::snprintf(want, sizeof want, "%08X:%04X", unsigned(a.s_addr), unsigned(port));
    std::ifstream udp("/proc/net/udp");
    std::string line;
    std::getline(udp, line); // header
    while (std::getline(udp, line))
        if (line.find(std::string(": ") + want + " ") != std::string::npos)
            return true;
    return false;
}

std::map<std::string, std::string> ResultsById(const Collector& c)
{
    std::map<std::string, std::string> out;
    for (const auto& v : c.parsed())
        out[v["dev id"].asString()] +=
            (out.count(v["dev id"].asString()) ? "|" : "") + v["result"].asString();
    return out;
}

} // namespace

class TestMultidevTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void activationResults();
    void secretsNeverTravelInClear();
    void silentAndTwiceAnsweringDevices();
    void stopEndsReports();
    void networkUpdate();
    void refusedRequests();

private:
    std::string id(size_t i) const { return m_fleet.device(i)->snapshot().devId; }
    MultidevFleet m_fleet;
    std::map<std::string, std::string> m_keys;
};

void TestMultidevTasks::initTestCase()
{
    std::string error;
    // Every second device starts without a password.
    QVERIFY2(m_fleet.start("127.0.62.1", 16, error, 2), error.c_str());
    m_keys = SearchKeys();
    // Later tests read m_keys with operator[], which would quietly add an empty key for a missing
    // device. A failure here makes Qt Test skip them.
    QCOMPARE(m_keys.size(), size_t(16));
}

void TestMultidevTasks::cleanupTestCase()
{
    m_fleet.harness().stop();
}

void TestMultidevTasks::activationResults()
{
    // Devices 1, 3, 5, 7, 9 are not activated; 0 is.
    Json::Value list(Json::arrayValue);
    list.append(ActivationDevice(id(1), m_keys[id(1)], "Good4Pass!"));
    list.append(ActivationDevice(id(3), m_keys[id(3)], "short1"));
    list.append(ActivationDevice(id(5), m_keys[id(5)], "12345678"));
    list.append(ActivationDevice(id(7), m_keys[id(7)], "Good4Pass!", "weakipc"));
    list.append(ActivationDevice(id(0), m_keys[id(0)], "Good4Pass!"));
    list.append(ActivationDevice(id(9), m_keys[id(11)], "Good4Pass!")); // sealed to another device's key
    list.append(ActivationDevice("NO-SUCH-ID", "AAAA", "Good4Pass!"));
    Collector c;
    QVERIFY(lk_start_multi_activate(TaskFrame(list, 1500).c_str(), &Collector::Callback, &c) != 0);
    QVERIFY(c.waitFor([&] { return c.texts() >= 7; }, 5000));
    QThread::msleep(300); // no eighth report may follow: a negative check
    const auto r = ResultsById(c);
    QCOMPARE(c.texts(), size_t(7));
    QCOMPARE(r.at(id(1)), std::string("success"));
    QCOMPARE(r.at(id(3)), std::string("rule not met"));
    QCOMPARE(r.at(id(5)), std::string("weak password dictionary"));
    QCOMPARE(r.at(id(7)), std::string("ipc rule not met"));
    QCOMPARE(r.at(id(0)), std::string("device is activated"));
    QCOMPARE(r.at(id(9)), std::string("key error"));
    QCOMPARE(r.at("NO-SUCH-ID"), std::string("key error")); // the key does not decode to 32 bytes
    const SimDeviceState s1 = m_fleet.device(1)->snapshot();
    QVERIFY(s1.activated);
    QCOMPARE(s1.password, std::string("Good4Pass!"));
    QVERIFY(!m_fleet.device(3)->snapshot().activated);
}

void TestMultidevTasks::secretsNeverTravelInClear()
{
    // A listener on the devices' port sees every broadcast frame.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_fleet.port());
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    timeval tv{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    Json::Value list(Json::arrayValue);
    list.append(ActivationDevice(id(13), m_keys[id(13)], "Secret4Activation", "Secret4Ipc"));
    Collector act;
    QVERIFY(lk_start_multi_activate(TaskFrame(list, 1000).c_str(), &Collector::Callback, &act) != 0);
    Json::Value upd(Json::objectValue);
    upd["id"] = id(2);
    upd["key"] = m_keys[id(2)];
    upd["username"] = "admin";
    upd["password"] = "Secret4Update";
    upd["info"] =
        R"({"wired ip":"127.0.62.2","wired mask":"255.0.0.0","wired gateway":"","media port":9000,"web port":80,"dhcp":"static"})";
    Json::Value ulist(Json::arrayValue);
    ulist.append(upd);
    Collector up;
    QVERIFY(lk_start_multi_update(TaskFrame(ulist, 1000).c_str(), &Collector::Callback, &up) != 0);
    std::string seen;
    int frames = 0;
    char buf[65536];
    for (int i = 0; i < 10; ++i)
    {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0)
        {
            seen.append(buf, size_t(n));
            ++frames;
        }
    }
    close(fd);
    QVERIFY(frames >= 2);
    QVERIFY(seen.find("\"activate\"") != std::string::npos && seen.find("\"update\"") != std::string::npos);
    for (const char* secret : {"Secret4Activation", "Secret4Ipc", "Secret4Update", "admin"})
        QVERIFY2(seen.find(secret) == std::string::npos, secret);
    QVERIFY(act.waitFor([&] { return act.texts() == 1; }, 3000));
    QVERIFY(up.waitFor([&] { return up.texts() == 1; }, 3000));
    QCOMPARE(ResultsById(act).at(id(13)), std::string("success"));
    QCOMPARE(ResultsById(up).at(id(2)), std::string("need auth")); // not the device's password
}

void TestMultidevTasks::silentAndTwiceAnsweringDevices()
{
    m_fleet.device(15)->update([](SimDeviceState& s) { s.faults.silence = true; });
    // The second answer of device 11 must not become a second report: that would make the count 4
    // and its text "success|success".
    m_fleet.device(11)->setOp("multidev.answer_twice", "1");
    m_fleet.device(3)->update([](SimDeviceState& s) { s.faults.delayMs = 250; });
    Json::Value list(Json::arrayValue);
    list.append(ActivationDevice(id(15), m_keys[id(15)], "Good4Pass!"));
    list.append(ActivationDevice(id(11), m_keys[id(11)], "Good4Pass!"));
    list.append(ActivationDevice(id(3), m_keys[id(3)], "Good4Pass!")); // its first answers arrive late
    Collector c;
    QElapsedTimer t;
    t.start();
    QVERIFY(lk_start_multi_activate(TaskFrame(list, 800, 100).c_str(), &Collector::Callback, &c) != 0);
    QVERIFY(c.waitFor([&] { return c.texts() >= 3; }, 4000));
    QVERIFY(t.elapsed() >= 700); // the silent device is reported at the time-out
    // Device 11's second answer must not make a fourth report: a negative check.
    QThread::msleep(500);
    const auto r = ResultsById(c);
    QCOMPARE(c.texts(), size_t(3));
    QCOMPARE(r.at(id(15)), std::string("no response"));
    QCOMPARE(r.at(id(11)), std::string("success"));
    QCOMPARE(r.at(id(3)), std::string("success"));
    m_fleet.device(15)->update([](SimDeviceState& s) { s.faults = SimFaults(); });
    m_fleet.device(3)->update([](SimDeviceState& s) { s.faults = SimFaults(); });
    m_fleet.device(11)->setOp("multidev.answer_twice", "");
}

void TestMultidevTasks::stopEndsReports()
{
    m_fleet.device(5)->update([](SimDeviceState& s) { s.faults.delayMs = 300; });
    Json::Value list(Json::arrayValue);
    list.append(ActivationDevice(id(5), m_keys[id(5)], "Other4Pass!"));
    list.append(ActivationDevice(id(4), m_keys[id(4)], "Other4Pass!"));
    Collector c;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    c.onCall = [&](const char*)
    {
        if (stopped)
            ++late;
    };
    const uint64_t before = m_fleet.device(5)->requestCount();
    const int task = lk_start_multi_activate(TaskFrame(list, 2000).c_str(), &Collector::Callback, &c);
    QVERIFY(task != 0);
    // The stop comes while device 5's answer is held back by its delay.
    const bool asked = WaitForRequest(*m_fleet.device(5), before, "activate");
    lk_stop_multi_activate(task);
    stopped = true;
    QVERIFY2(asked, "the activation never reached the device");
    QThread::msleep(2500); // the task's whole time-out: no report may arrive (negative)
    QCOMPARE(late.load(), 0);
    lk_stop_multi_activate(task); // twice: harmless
    m_fleet.device(5)->update([](SimDeviceState& s) { s.faults = SimFaults(); });
}

void TestMultidevTasks::networkUpdate()
{
    auto dev = m_fleet.device(6);
    auto entry = [&](const std::string& user, const std::string& password, const std::string& info)
    {
        Json::Value d(Json::objectValue);
        d["id"] = dev->snapshot().devId;
        d["key"] = m_keys[dev->snapshot().devId];
        d["username"] = user;
        d["password"] = password;
        d["info"] = info;
        Json::Value list(Json::arrayValue);
        list.append(d);
        return TaskFrame(list, 1500);
    };
    auto run = [&](const std::string& frame)
    {
        Collector c;
        if (lk_start_multi_update(frame.c_str(), &Collector::Callback, &c) == 0)
            return std::string("not started");
        c.waitFor([&] { return c.texts() >= 1; }, 4000);
        QThread::msleep(200); // a second report must not follow: a negative check
        const auto r = ResultsById(c);
        return c.texts() == 1 ? r.begin()->second : std::string("count ") + std::to_string(c.texts());
    };
    const std::string info =
        R"({"wired ip":"127.0.62.200","wired mask":"255.0.0.0","wired gateway":"127.0.0.254","media port":9100,"web port":8080,"dhcp":"static"})";
    QCOMPARE(run(entry("admin", "wrong-password", info)), std::string("need auth"));
    QCOMPARE(
        run(entry(
            "admin", "Admin1234",
            R"({"wired ip":"127.0.62.300","wired mask":"255.0.0.0","media port":1,"web port":1,"dhcp":"static"})")),
        std::string("update failed"));
    QCOMPARE(run(entry("admin", "Admin1234", info)), std::string("success"));
    const SimDeviceState s = dev->snapshot();
    QCOMPARE(s.ip, std::string("127.0.62.200"));
    QCOMPARE(s.mediaPort, 9100);
    QCOMPARE(s.webPort, 8080);
    QCOMPARE(m_fleet.harness().fleet().findByIp("127.0.62.200"), dev);
    // The moved device answers searches from its new address, once devsim has bound it there.
    QTRY_VERIFY_WITH_TIMEOUT(UdpBound("127.0.62.200", m_fleet.port()), 5000);
    Collector c;
    lk_start_multi_search("{\"delay\":100,\"timeout\":600}", &Collector::Callback, &c);
    QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 5000));
    bool found = false;
    for (const auto& v : c.parsed())
        found |= v["wired ip"].asString() == "127.0.62.200" && v["dev id"].asString() == s.devId;
    QVERIFY(found);
    // A device without a password yet cannot be changed.
    dev = m_fleet.device(9);
    QCOMPARE(
        run(entry(
            "admin", "Admin1234",
            R"({"wired ip":"127.0.62.10","wired mask":"255.0.0.0","media port":9000,"web port":80,"dhcp":"static"})")),
        std::string("not support"));
}

void TestMultidevTasks::refusedRequests()
{
    Collector c;
    QCOMPARE(lk_start_multi_activate("not json", &Collector::Callback, &c), 0);
    QCOMPARE(lk_start_multi_activate("{\"delay\":200,\"timeout\":3000,\"data\":\"{\\\"device\\\":[]}\"}",
                                     &Collector::Callback, &c),
             0);
    QCOMPARE(lk_start_multi_update(nullptr, &Collector::Callback, &c), 0);
    Json::Value list(Json::arrayValue);
    list.append(ActivationDevice(id(1), m_keys[id(1)], "Good4Pass!"));
    QCOMPARE(lk_start_multi_activate(TaskFrame(list, 500).c_str(), nullptr, nullptr), 0);
    // The data member as an object instead of a text.
    QCOMPARE(lk_start_multi_update("{\"delay\":200,\"timeout\":3000,\"data\":{\"device\":[]}}",
                                   &Collector::Callback, &c),
             0);
    QThread::msleep(200); // a refused start never calls back: a negative check
    QCOMPARE(c.texts(), size_t(0));
}

QTEST_GUILESS_MAIN(TestMultidevTasks)
#include "test_multidev_tasks.moc"
