// LAN search and range search of the multi-device library against devsim devices.
#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

#include "MultidevFixture.h"
#include "SimDevice.h"
#include "StderrCapture.h"
#include "VEDUDIvirudi.h"

class TestMultidevSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void findsEveryDeviceOnceThenEnds();
    void faultyDevicesAreDroppedOrBounded();
    void mustUnderstandFiltersManufacturers();
    void searchCapDropsAndSaysSo();
    void stopWhileResultsArrive();
    void stopFromInsideCallback();
    void rangeSearchUsesRemoteKeys();
    void refusedRangesEndAtOnce_data();
    void refusedRangesEndAtOnce();
    void staleAndForeignHandlesFailCleanly();

private:
    MultidevFleet m_fleet;
    const int m_count = 40;
};

// The common request. Its 800 ms timeout is what the longer sleeps below are measured against.
static const char* kSearch = "{\"delay\":100,\"timeout\":800}";

void TestMultidevSearch::initTestCase()
{
    std::string error;
    // The last argument leaves every tenth device not activated, which makes 40 / 10 = 4 of them.
    QVERIFY2(m_fleet.start("127.0.61.1", m_count, error, 10), error.c_str());
}

void TestMultidevSearch::cleanupTestCase()
{
    m_fleet.harness().stop();
}

void TestMultidevSearch::findsEveryDeviceOnceThenEnds()
{
    Collector c;
    const int task = lk_start_multi_search(kSearch, &Collector::Callback, &c);
    QVERIFY(task != 0);
    QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 5000));
    // The search frame is sent three times and every device answers each: still one text each.
    std::set<std::string> ids;
    int notActivated = 0;
    for (const auto& v : c.parsed())
    {
        ids.insert(v["dev id"].asString());
        auto dev = m_fleet.harness().fleet().findByDevId(v["dev id"].asString());
        QVERIFY(dev);
        const SimDeviceState s = dev->snapshot();
        QCOMPARE(v["wired ip"].asString(), s.ip);
        QCOMPARE(v["mac"].asString(), s.mac);
        QCOMPARE(v["web port"].asInt(), s.webPort);
        QCOMPARE(v["activated"].asBool(), s.activated);
        QCOMPARE(v["dev enc"].asString().size(), size_t(44));
        notActivated += s.activated ? 0 : 1;
    }
    QCOMPARE(c.texts(), size_t(m_count));
    QCOMPARE(ids.size(), size_t(m_count));
    QCOMPARE(notActivated, m_count / 10);
    QVERIFY(c.waitFor([&] { return c.ends() >= 1; }, 5000)); // the end marker closes the window
    QCOMPARE(c.ends(), 1);
    QCOMPARE(c.texts(), size_t(m_count));
    lk_stop_multi_search(task); // after the end: harmless
}

void TestMultidevSearch::faultyDevicesAreDroppedOrBounded()
{
    auto silent = m_fleet.device(0), malformed = m_fleet.device(1), cut = m_fleet.device(2),
         wrong = m_fleet.device(3), twice = m_fleet.device(4), longName = m_fleet.device(5);
    silent->update([](SimDeviceState& s) { s.faults.silence = true; });
    malformed->update([](SimDeviceState& s) { s.faults.malformedReply = true; });
    cut->update([](SimDeviceState& s) { s.faults.dropMidReply = true; });
    wrong->update([](SimDeviceState& s) { s.faults.wrongKinds = true; });
    twice->setOp("multidev.answer_twice", "1");
    longName->update([](SimDeviceState& s) { s.name = std::string(40, 'N'); });

    Collector c;
    QVERIFY(lk_start_multi_search(kSearch, &Collector::Callback, &c) != 0);
    QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 5000));
    std::map<std::string, Json::Value> byIp;
    for (const auto& v : c.parsed())
        QVERIFY2(byIp.emplace(v["wired ip"].asString(), v).second, "a device was listed twice");
    QCOMPARE(byIp.size(), size_t(m_count - 3));
    QVERIFY(!byIp.count(silent->ip()) && !byIp.count(malformed->ip()) && !byIp.count(cut->ip()));
    const Json::Value& w = byIp[wrong->ip()];
    QVERIFY(!w.isMember("web port") && !w.isMember("activated") && !w.isMember("channel num"));
    QCOMPARE(w["mac"].asString(), wrong->mac());
    QCOMPARE(byIp[longName->ip()]["dev name"].asString(), std::string(35, 'N'));

    for (auto& d : {silent, malformed, cut, wrong, twice})
        d->update(
            [](SimDeviceState& s)
            {
                s.faults = SimFaults();
                s.ops.clear();
            });
}

void TestMultidevSearch::mustUnderstandFiltersManufacturers()
{
    m_fleet.device(7)->update([](SimDeviceState& s) { s.manufacturer = "OEMX"; });
    Collector c;
    const char* request =
        "{\"delay\":100,\"timeout\":600,\"must understand\":true,\"manufactures\":[\"OEMX\"]}";
    QVERIFY(lk_start_multi_search(request, &Collector::Callback, &c) != 0);
    QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 5000));
    QCOMPARE(c.texts(), size_t(1));
    QCOMPARE(c.parsed()[0]["manufacture"].asString(), std::string("OEMX"));
    m_fleet.device(7)->update([](SimDeviceState& s) { s.manufacturer = "SIM"; });
}

// One search keeps at most the cap of distinct answers; the rest is counted and said once.
void TestMultidevSearch::searchCapDropsAndSaysSo()
{
    setenv("MULTIDEV_SEARCH_CAP", "5", 1);
    Collector c;
    std::string said;
    {
        StderrCapture err;
        const int task = lk_start_multi_search(kSearch, &Collector::Callback, &c);
        unsetenv("MULTIDEV_SEARCH_CAP");
        QVERIFY(task != 0);
        QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 5000));
        said = err.text();
    }
    QCOMPARE(c.texts(), size_t(5));
    QCOMPARE(c.ends(), 1);
    QCOMPARE(QString::fromStdString(said).count("dropped beyond the cap of 5"), 1);
    QVERIFY2(said.find("ended with 5 answers") != std::string::npos, said.c_str());
}

void TestMultidevSearch::stopWhileResultsArrive()
{
    for (int round = 0; round < 5; ++round)
    {
        Collector c;
        std::atomic<bool> stopped{false};
        std::atomic<int> late{0};
        c.onCall = [&](const char*)
        {
            if (stopped.load())
                ++late;
            QThread::usleep(2000); // a slow receiver keeps a result in flight
        };
        const int task = lk_start_multi_search(kSearch, &Collector::Callback, &c);
        QVERIFY2(
            c.waitFor([&] { return c.texts() >= size_t(round + 1); }, 5000),
            qPrintable(QString("round %1: %2 results, %3 ends").arg(round).arg(c.texts()).arg(c.ends())));
        lk_stop_multi_search(task);
        stopped = true;
        QThread::msleep(round == 4 ? 1200 : 50);
        QCOMPARE(late.load(), 0);
        QCOMPARE(c.ends(), 0);
    }
}

void TestMultidevSearch::stopFromInsideCallback()
{
    Collector c;
    std::atomic<int> task{0};
    std::atomic<int> calls{0};
    c.onCall = [&](const char*)
    {
        ++calls;
        lk_stop_multi_search(task.load()); // must not wait for itself
    };
    task = lk_start_multi_search(kSearch, &Collector::Callback, &c);
    QVERIFY(c.waitFor([&] { return c.texts() >= 1; }, 5000));
    QThread::msleep(1200);
    QCOMPARE(calls.load(), 1);
}

void TestMultidevSearch::rangeSearchUsesRemoteKeys()
{
    // 127.0.61.3 .. 127.0.61.8 holds six devices; the range runs past the fleet's end as well.
    Collector c;
    const char* request = "{\"oem type\":\"default\",\"start ip\":\"127.0.61.3\",\"stop ip\":\"127.0.61.8\"}";
    QVERIFY(lk_search_device(request, &Collector::Callback, &c) != 0);
    QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 8000));
    std::set<std::string> ips;
    for (const auto& v : c.parsed())
    {
        ips.insert(v["ip"].asString());
        QVERIFY(!v.isMember("wired ip"));
        auto dev = m_fleet.harness().fleet().findByIp(v["ip"].asString());
        QVERIFY(dev);
        QCOMPARE(v["mac addr"].asString(), dev->mac());
        QCOMPARE(v["is first login"].asInt(), dev->snapshot().activated ? 0 : 1);
        QCOMPARE(v["network mode"].asString(), std::string("static"));
    }
    QCOMPARE(ips, (std::set<std::string>{"127.0.61.3", "127.0.61.4", "127.0.61.5", "127.0.61.6", "127.0.61.7",
                                         "127.0.61.8"}));
    QCOMPARE(c.texts(), size_t(6));
}

void TestMultidevSearch::refusedRangesEndAtOnce_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("not json") << "start ip";
    QTest::newRow("bad start") << R"({"start ip":"127.0.61","stop ip":"127.0.61.9"})";
    QTest::newRow("leading zero") << R"({"start ip":"127.0.61.01","stop ip":"127.0.61.9"})";
    QTest::newRow("start after stop") << R"({"start ip":"127.0.61.9","stop ip":"127.0.61.1"})";
    QTest::newRow("too large") << R"({"start ip":"10.0.0.0","stop ip":"10.1.0.0"})";
    QTest::newRow("this network") << R"({"start ip":"0.0.0.1","stop ip":"0.0.0.9"})";
    // The start is an ordinary address but the stop lies in the multicast block, so checking the
    // start alone would not be enough.
    QTest::newRow("multicast") << R"({"start ip":"223.255.255.250","stop ip":"224.0.0.5"})";
    QTest::newRow("broadcast") << R"({"start ip":"255.255.255.255","stop ip":"255.255.255.255"})";
    // The address is given as a JSON number where text is required.
    QTest::newRow("number") << R"({"start ip":2130706433,"stop ip":"127.0.61.9"})";
}

void TestMultidevSearch::refusedRangesEndAtOnce()
{
    QFETCH(QString, request);
    Collector c;
    QElapsedTimer t;
    t.start();
    // A refused range still returns a nonzero handle; the refusal shows as an end marker with no
    // texts before it.
    QVERIFY(lk_search_device(request.toUtf8().constData(), &Collector::Callback, &c) != 0);
    QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 2000));
    // The end has to come at once, not after a scan has run its course.
    QVERIFY(t.elapsed() < 1000);
    QCOMPARE(c.texts(), size_t(0));
}

void TestMultidevSearch::staleAndForeignHandlesFailCleanly()
{
    // Without a callback the search is refused, and 0 is the value for that.
    QCOMPARE(lk_start_multi_search(kSearch, nullptr, nullptr), 0);
    // These handles belong to no search; the calls only have to return.
    lk_stop_multi_search(0);
    lk_stop_multi_search(-1);
    lk_stop_multi_search(0x12345);
    // A search handle given to the activation and update stops leaves the search running.
    Collector c;
    const int task = lk_start_multi_search(kSearch, &Collector::Callback, &c);
    lk_stop_multi_activate(task);
    lk_stop_multi_update(task);
    // The end marker arrives only if the two foreign stops left the search running, since a
    // stopped search sends none.
    QVERIFY(c.waitFor([&] { return c.ends() > 0; }, 5000));
    const int next = lk_start_multi_search(kSearch, &Collector::Callback, &c);
    // The new search must not get the handle of the finished one.
    QVERIFY(next != task && next != 0);
    lk_stop_multi_search(next);
    // Device handles: never 0, never reused, unknown ones refused.
    const int a = lk_create_device();
    // Destroyed before the next one is created, so a reused number would show up as a == b.
    lk_destroy_device(a);
    const int b = lk_create_device();
    QVERIFY(a != 0 && b != 0 && a != b);
    // -1 means the handle is unknown, while 0 on the next line means it exists but has no session.
    QCOMPARE(lk_get_device_type(a), -1);
    QCOMPARE(lk_get_device_type(b), 0);
    // A search handle is not accepted as a device handle.
    QCOMPARE(lk_get_device_type(task), -1);
    // Destroying or logging out a handle that is already gone must simply return.
    lk_destroy_device(a);
    lk_device_logout(a);
    lk_destroy_device(b);
    QCOMPARE(lk_device_login_ex(nullptr), -1);
}

// No widgets are used, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMultidevSearch)
#include "test_multidev_search.moc"
