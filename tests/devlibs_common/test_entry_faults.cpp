// Starts of the private-protocol and multi-device libraries when their work throws: the n-th
// allocation on the calling thread fails (operator new is replaced in this program, and the
// libraries resolve it here). Each start must return its failure value and never call back, or
// return success and end as always (end marker or final status). Without the entry guard the
// exception leaves the C function and ends the test.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "VEDUDIvirudi.h"
#include "ZOVad.h"

namespace
{

thread_local long t_failAt = -1; // index of the allocation that fails; -1: none

void* Allocate(size_t size)
{
    if (t_failAt >= 0 && t_failAt-- == 0)
    {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// What a start's callbacks did: any call at all, and whether the final one came.
struct Calls
{
    std::atomic<int> calls{0};
    std::atomic<int> finals{0};
};

int SearchCallback(void* record, void* user)
{
    auto* c = static_cast<Calls*>(user);
    ++c->calls;
    if (!record)
        ++c->finals;
    return 1;
}

void StatusCallback(int, void* user)
{
    auto* c = static_cast<Calls*>(user);
    ++c->calls;
    ++c->finals;
}

void JsonCallback(const char* json, void* user)
{
    auto* c = static_cast<Calls*>(user);
    ++c->calls;
    if (!json)
        ++c->finals;
}

const char* LoginCallback(const char*, void* user)
{
    auto* c = static_cast<Calls*>(user);
    ++c->calls;
    ++c->finals;
    return nullptr;
}

bool WaitFor(const std::function<bool()>& pred, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

class TestEntryFaults : public QObject
{
    Q_OBJECT
    std::vector<std::unique_ptr<Calls>> m_calls;

    // Runs start with the n-th allocation failing, for n = 0, 1, ... until it succeeds without a
    // fault, and checks the start rule each time. stop undoes a successful start.
    void sweep(const char* what, int failValue, const std::function<int(Calls*)>& start,
               const std::function<void(int)>& stop, bool hasFinal = true, long lastFault = 400)
    {
        for (long n = 0; n <= lastFault; ++n)
        {
            // Kept until the libraries are released: a late callback must find live memory.
            m_calls.push_back(std::make_unique<Calls>());
            Calls* calls = m_calls.back().get();
            t_failAt = n;
            const int r = start(calls);
            const bool faulted = t_failAt < 0;
            t_failAt = -1;
            if (r == failValue)
            {
                QVERIFY2(faulted, what);
                // A refused start never calls back.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                QVERIFY2(calls->calls == 0, qPrintable(QString("%1: fault %2 called back").arg(what).arg(n)));
                continue;
            }
            if (hasFinal)
                QVERIFY2(WaitFor([&] { return calls->finals > 0; }, 5000),
                         qPrintable(QString("%1: fault %2 started but never ended").arg(what).arg(n)));
            stop(r);
            if (!faulted)
                return; // every allocation of the start was tried
        }
        if (lastFault == 400)
            QFAIL(what);
    }

private slots:
    void initTestCase()
    {
        setenv("ZOVAD_INTERFACES", "lo", 1);
        setenv("ZOVAD_SEARCH_WINDOW_MS", "300", 1);
        setenv("ZOVAD_DISCOVERY_PORT", "1", 1); // nobody answers there
        setenv("MULTIDEV_SEARCH_IFACES", "lo", 1);
        setenv("MULTIDEV_PORT", "1", 1);
    }

    void zovadInit()
    {
        sweep(
            "ZOVadInit", 0, [](Calls*) { return ZOVadInit(); }, [](int) { ZOVadRelease(); }, false);
        QCOMPARE(ZOVadInit(), 1);
        ZOVadRelease();
    }

    // Only the first allocation of these starts fails here: asio's strand creation (inside the
    // search and session objects) cannot survive a failing allocation of its own and crashes in asio.
    void zovadStarts()
    {
        QCOMPARE(ZOVadInit(), 1);
        sweep(
            "ZOVadSearchDev", 0,
            [](Calls* c)
            {
                SearchDevParam p{&SearchCallback, c, 0, {}};
                return ZOVadSearchDev(&p);
            },
            [](int) {}, true, 0);
        sweep(
            "ZOVadSearchDevPoint2Point", 0,
            [](Calls* c)
            {
                SearchDevP2PParam p{};
                p.callback = &SearchCallback;
                p.user = c;
                std::strcpy(p.startIp, "127.0.0.1");
                std::strcpy(p.stopIp, "127.0.0.2");
                return ZOVadSearchDevPoint2Point(&p);
            },
            [](int) {}, true, 0);
        sweep(
            "ZOVadConnectionStartEx", 0,
            [](Calls* c)
            {
                ConnectParam p{};
                p.ip = "127.0.0.1";
                p.port = 1; // refused at once: the start ends with 104
                p.userName = "admin";
                p.password = "x";
                p.user = c;
                p.statusCallback = &StatusCallback;
                return ZOVadConnectionStartEx(&p);
            },
            [](int h) { ZOVadConnectionStop(&h); }, true, 0);
        ZOVadRelease();
    }

    void multidevStarts()
    {
        sweep(
            "lk_start_multi_search", 0,
            [](Calls* c)
            { return lk_start_multi_search("{\"delay\":10,\"timeout\":200}", &JsonCallback, c); },
            [](int) {});
        const int device = lk_create_device();
        QVERIFY(device != 0);
        sweep(
            "lk_device_login_ex", -1,
            [device](Calls* c)
            {
                WrapperLoginParam p{};
                p.deviceHandle = device;
                p.json = "{\"ip or id\":\"127.0.0.1\",\"port\":1,\"user\":\"admin\",\"password\":\"x\"}";
                p.resultCallback = &LoginCallback;
                p.user = c;
                return lk_device_login_ex(&p);
            },
            [device](int) { lk_device_logout(device); });
        lk_destroy_device(device);
        sweep(
            "lk_create_device", 0, [](Calls*) { return lk_create_device(); },
            [](int h) { lk_destroy_device(h); }, false);
    }
};

QTEST_GUILESS_MAIN(TestEntryFaults)
#include "test_entry_faults.moc"
