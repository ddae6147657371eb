// The ONVIF library's entry points when their work throws: the n-th allocation on the calling thread
// fails (operator new is replaced in this program, and the library resolves it here). No exception
// leaves a C function (it would end the test), and each start keeps the start rule: it returns 0 and
// never calls back, or it returns a handle and ends as always.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "PrivateNetns.h"
#include "VODuzavo.h"

namespace
{

bool g_netns = false;
std::string g_netnsWhy;

thread_local long t_failAt = -1; // index of the allocation that fails; -1: none

void* Allocate(size_t size)
{
    if (t_failAt >= 0 && t_failAt-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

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

// Every start's record of its callbacks lives to the end: a late callback must find live memory.
std::vector<std::unique_ptr<Calls>> g_calls;

bool WaitFor(const std::function<bool()>& pred, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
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

class TestOnvifEntryFaults : public QObject
{
    Q_OBJECT

    // Runs start with the n-th allocation failing, for n = 0, 1, ... until a run meets no fault.
    // waitFinal: a successful start must end by itself (end marker or status) before stop is called.
    void sweep(const char* what, const std::function<int(Calls*)>& start,
               const std::function<void(int)>& stop, bool waitFinal)
    {
        for (long n = 0; n <= 2000; ++n)
        {
            g_calls.push_back(std::make_unique<Calls>());
            Calls* calls = g_calls.back().get();
            t_failAt = n;
            const int r = start(calls);
            const bool faulted = t_failAt < 0;
            t_failAt = -1;
            if (r == 0)
            {
                QVERIFY2(faulted, what);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                QVERIFY2(calls->calls == 0, qPrintable(QString("%1: fault %2 called back").arg(what).arg(n)));
                continue;
            }
            if (waitFinal)
                QVERIFY2(WaitFor([&] { return calls->finals == 1; }, 5000),
                         qPrintable(QString("%1: fault %2 started but never ended").arg(what).arg(n)));
            stop(r);
            if (!faulted)
            {
                qInfo("%s: %ld allocations, each failing once", what, n);
                QVERIFY2(n > 0, what); // the library's allocations are reached from here
                return;
            }
        }
        QFAIL(what);
    }

private slots:
    void initTestCase()
    {
        if (!g_netns)
            QSKIP(("needs a private network namespace: " + g_netnsWhy).c_str());
        QCOMPARE(LKOnvifInit(), 1);
        QVERIFY(VODuzavOetSearchTimeout(1, 1, 1));
        setenv("ONVIF_SEARCH_TARGETS", "127.0.0.1:1", 1); // nobody answers there
    }

    void starts()
    {
        sweep(
            "LKOnvifConnectionStart",
            [](Calls* c)
            {
                OnvifConnectParam p{};
                p.ip = "127.0.0.1";
                p.port = 1; // refused at once: the start ends with 104
                p.userName = "admin";
                p.password = "x";
                p.user = c;
                p.statusCallback = &StatusCallback;
                return LKOnvifConnectionStart(&p);
            },
            [](int h) { LKOnvifConnectionStop(&h); }, true);
        // A search that started is stopped at once (its end marker is then never due).
        sweep(
            "VODuzavOearchDevStart",
            [](Calls* c)
            {
                SearchDevParam p{};
                p.callback = &SearchCallback;
                p.user = c;
                return VODuzavOearchDevStart(&p);
            },
            [](int h) { VODuzavOearchDevStop(&h); }, false);
    }

    // Queries and sets fail cleanly, whatever allocation fails.
    void queriesAndStops()
    {
        Calls calls;
        OnvifConnectParam p{};
        p.ip = "127.0.0.1";
        p.port = 1;
        p.userName = "admin";
        p.password = "x";
        p.user = &calls;
        p.statusCallback = &StatusCallback;
        int h = LKOnvifConnectionStart(&p);
        QVERIFY(h != 0);
        QVERIFY(WaitFor([&] { return calls.finals == 1; }, 5000));
        OnvifNetRecord rec{};
        rec.size = sizeof rec;
        for (long n = 0; n < 50; ++n)
        {
            SdkQueryRequest q{};
            q.type = DEVLIB_PARAM_ONVIF_NET;
            q.buffer = &rec;
            q.size = sizeof rec;
            SdkSetRequest s{};
            s.type = DEVLIB_PARAM_ONVIF_NET;
            s.buffer = &rec;
            t_failAt = n;
            const int a = LKOnvifQueryParamEx(h, &q);
            t_failAt = n;
            const int b = VODuzavOetParam(h, &s);
            t_failAt = -1;
            QCOMPARE(a, 0); // the login failed: nothing to query
            QCOMPARE(b, 0);
        }
        t_failAt = 0;
        LKOnvifConnectionStop(&h);
        t_failAt = 0;
        LKOnvifRelease();
        t_failAt = -1;
    }
};

int main(int argc, char** argv)
{
    g_netns = EnterPrivateNetns(g_netnsWhy);
    QCoreApplication app(argc, argv);
    TestOnvifEntryFaults t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_onvif_entry_faults.moc"
