// The callback contract: nothing arrives after a stop or a release returned, no lock is
// held while calling back (the callbacks call into the library), every start is answered.
#include <QtTest>

#include <thread>

#include "ZOVad.h"
#include "ZovadTestUtil.h"

namespace
{

std::atomic<int> g_calls{0};

int CountingSearch(void*, void*)
{
    ++g_calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // keep callbacks queued
    return 1;
}

struct Reentrant
{
    std::atomic<int> handle{0};
    std::atomic<int> infoOk{-1};
    std::atomic<int> queryOk{-1};
    std::atomic<int> stopped{-1};
    std::atomic<int> after{0};
    static void Callback(int code, void* user)
    {
        auto* r = static_cast<Reentrant*>(user);
        if (r->stopped != -1)
        {
            ++r->after;
            return;
        }
        if (code != DEVLIB_STATUS_LOGGED_IN)
            return;
        // Called back into the library from the callback thread: a cached read, a
        // blocking query and the stop of this very session.
        ZOVadDevInfoBlock info{};
        r->infoOk = ZOVadGetDevInfo(r->handle, &info, int(sizeof info));
        DateTimeRecord dt{};
        dt.size = 292;
        SdkQueryRequest q{524, 0, &dt, 292, {}};
        r->queryOk = ZOVadQueryParamEx(r->handle, &q);
        int h = r->handle;
        r->stopped = ZOVadConnectionStop(&h);
    }
};

void StatusCount(int, void*)
{
    ++g_calls;
}

} // namespace

class TestZovadContract : public QObject
{
    Q_OBJECT
    DevsimHarness m_sim;
    int m_queuesBefore = 0;

private slots:
    void initTestCase()
    {
        std::string error;
        QVERIFY2(StartFleet(m_sim, 60, UniqueBase(2), UniquePort(2), error), error.c_str());
        setenv("ZOVAD_HEARTBEAT_MS", "100", 1);
    }
    void cleanupTestCase() { m_sim.stop(); }
    void init()
    {
        m_queuesBefore = OpenEventQueues();
        ZOVadInit();
    }
    void cleanup() { ZOVadRelease(); }

    void releaseDuringSearchSilencesIt()
    {
        g_calls = 0;
        SearchDevParam p{&CountingSearch, this, 0, {}};
        QCOMPARE(ZOVadSearchDev(&p), 1);
        QCOMPARE(ZOVadSearchDev(&p), 1);
        QTRY_VERIFY_WITH_TIMEOUT(g_calls > 3, 3000);
        ZOVadRelease();
        int at = g_calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        QCOMPARE(g_calls.load(), at);
    }

    void reentrantCallbacksDoNotDeadlock()
    {
        Reentrant r;
        std::string ip = m_sim.device(0)->ip();
        ConnectParam p{};
        p.ip = ip.c_str();
        p.port = 9000;
        p.userName = "admin";
        p.password = "Admin1234";
        p.user = &r;
        p.statusCallback = &Reentrant::Callback;
        r.handle = ZOVadConnectionStartEx(&p);
        QVERIFY(r.handle != 0);
        QTRY_COMPARE_WITH_TIMEOUT(r.stopped.load(), 1, 5000);
        QCOMPARE(r.infoOk.load(), 1);
        QCOMPARE(r.queryOk.load(), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        QCOMPARE(r.after.load(), 0);
    }

    // Stopping a session handle as if it were an upgrade must fail without hiding the session
    // from another thread for a moment.
    void wrongKindStopNeverHidesSession()
    {
        StatusRecorder rec;
        std::string ip = m_sim.device(1)->ip();
        ConnectParam p{};
        p.ip = ip.c_str();
        p.port = 9000;
        p.userName = "admin";
        p.password = "Admin1234";
        p.user = &rec;
        p.statusCallback = &StatusRecorder::Callback;
        int h = ZOVadConnectionStartEx(&p);
        QVERIFY(h != 0);
        QCOMPARE(rec.waitFirst(10000), int(DEVLIB_STATUS_LOGGED_IN));
        std::atomic<bool> done{false};
        std::atomic<int> wrongStops{0};
        std::thread stopper(
            [&]
            {
                while (!done)
                {
                    int copy = h;
                    wrongStops += ZOVadStopRemoteUpgrade(&copy);
                }
            });
        int misses = 0;
        for (int i = 0; i < 20000; ++i)
        {
            ZOVadDevInfoBlock info{};
            if (ZOVadGetDevInfo(h, &info, int(sizeof info)) != 1)
                ++misses;
        }
        done = true;
        stopper.join();
        QCOMPARE(misses, 0);
        QCOMPARE(wrongStops.load(), 0);
        QCOMPARE(ZOVadConnectionStop(&h), 1);
    }

    void releaseWithSessionsOpen()
    {
        g_calls = 0;
        std::vector<std::string> ips;
        for (int i = 0; i < 40; ++i)
            ips.push_back(m_sim.device(size_t(i))->ip());
        for (int i = 0; i < 40; ++i)
        {
            ConnectParam p{};
            p.ip = ips[size_t(i)].c_str();
            p.port = 9000;
            p.userName = "admin";
            p.password = "Admin1234";
            p.statusCallback = &StatusCount;
            QVERIFY(ZOVadConnectionStartEx(&p) != 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(g_calls >= 10, 20000); // slow under sanitizers
        // Device pushes keep coming while we release.
        std::thread pusher(
            [&]
            {
                for (int i = 0; i < 20; ++i)
                    m_sim.command("event " + ips[size_t(i)] + " close");
            });
        ZOVadRelease();
        pusher.join();
        int at = g_calls;
        QTRY_COMPARE_WITH_TIMEOUT(OpenEventQueues(), m_queuesBefore, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        QCOMPARE(g_calls.load(), at);
    }

    void releaseMidLoginLeavesNothing_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::newRow("before any connect") << 0;
        QTest::newRow("during the key exchange") << 15;
        QTest::newRow("while the logins answer") << 120;
        QTest::newRow("after the first logins") << -1;
    }

    void releaseMidLoginLeavesNothing()
    {
        // A release at any stage of the logins ends every session: nothing stays queued that
        // keeps one (and the library with it) alive, and no callback comes afterwards.
        QFETCH(int, waitMs);
        g_calls = 0;
        for (int i = 20; i < 50; ++i)
        {
            const std::string ip = m_sim.device(size_t(i))->ip();
            ConnectParam p{};
            p.ip = ip.c_str();
            p.port = 9000;
            p.userName = "admin";
            p.password = i % 3 ? "Admin1234" : "wrong";
            p.statusCallback = &StatusCount;
            QVERIFY(ZOVadConnectionStartEx(&p) != 0);
        }
        if (waitMs < 0)
            QTRY_VERIFY_WITH_TIMEOUT(g_calls >= 3, 20000);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        ZOVadRelease();
        const int at = g_calls;
        QTRY_COMPARE_WITH_TIMEOUT(OpenEventQueues(), m_queuesBefore, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QCOMPARE(g_calls.load(), at);
    }

    void stopFromAnotherThreadWhileCallbacksRun()
    {
        // Stops race with the status callbacks; each stop returns only when no callback of
        // that session runs any more.
        std::string ip = m_sim.device(1)->ip();
        for (int round = 0; round < 20; ++round)
        {
            g_calls = 0;
            ConnectParam p{};
            p.ip = ip.c_str();
            p.port = 9000;
            p.userName = "admin";
            p.password = round % 2 ? "wrong" : "Admin1234";
            p.statusCallback = &StatusCount;
            int h = ZOVadConnectionStartEx(&p);
            std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
            QCOMPARE(ZOVadConnectionStop(&h), 1);
            int at = g_calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            QCOMPARE(g_calls.load(), at);
            QCOMPARE(ZOVadConnectionStop(&h), 0); // the handle is gone for good
        }
    }
};

QTEST_GUILESS_MAIN(TestZovadContract)
#include "tst_zovad_contract.moc"
