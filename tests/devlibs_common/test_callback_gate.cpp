// The gate every device library relies on for "nothing is called back after a stop returns".
#include "CallbackGate.h"

#include <QtTest>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using devlib::CallbackGate;
using namespace std::chrono_literals;

namespace
{

// Polls pred until it holds or the time runs out, so that a failing check ends the test at once.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Whether the thread tid of this process is asleep in the kernel (a blocking wait).
bool ThreadSleeping(long tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // "tid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

} // namespace

class TestCallbackGate : public QObject
{
    Q_OBJECT

private slots:
    void closeWaitsForCallbackInFlight();
    void closeFromInsideCallbackDoesNotWaitForItself();
    void heldGateLetsCallsWaitUntilOpen();
    void closingHeldGateReleasesWaitersWithoutRunning();
    void noCallAfterCloseReturns();
};

// A callback running on another thread when close() is called must have finished by the time
// close() returns.
void TestCallbackGate::closeWaitsForCallbackInFlight()
{
    CallbackGate gate;
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    std::thread worker(
        [&]
        {
            gate.call(
                [&]
                {
                    inside = true;
                    // Long enough that a close() which did not wait would return first.
                    std::this_thread::sleep_for(150ms);
                    finished = true;
                });
        });
    const bool entered = WaitUntil([&] { return inside.load(); });
    if (!entered)
    {
        worker.join();
        QFAIL("the callback never started");
    }
    gate.close();
    QVERIFY(finished.load());
    worker.join();
}

void TestCallbackGate::closeFromInsideCallbackDoesNotWaitForItself()
{
    CallbackGate gate;
    std::atomic<bool> returned{false};
    std::thread worker(
        [&]
        {
            gate.call(
                [&]
                {
                    gate.close(); // a stop made from the library's own callback
                    returned = true;
                });
        });
    worker.join(); // would hang if close() waited for its own thread
    QVERIFY(returned.load());
    QVERIFY(gate.closed());
}

void TestCallbackGate::heldGateLetsCallsWaitUntilOpen()
{
    CallbackGate gate(CallbackGate::Start::Held);
    std::atomic<bool> ran{false};
    std::thread worker([&] { gate.call([&] { ran = true; }); });
    // Nothing may run while the gate is held: a negative check, so it takes a fixed time.
    std::this_thread::sleep_for(100ms);
    QVERIFY(!ran.load()); // the start call is still setting the work up
    gate.open();
    worker.join();
    QVERIFY(ran.load());
}

void TestCallbackGate::closingHeldGateReleasesWaitersWithoutRunning()
{
    CallbackGate gate(CallbackGate::Start::Held);
    std::atomic<int> result{-1};
    std::atomic<bool> ran{false};
    std::atomic<long> workerTid{0};
    std::thread worker(
        [&]
        {
            workerTid = long(syscall(SYS_gettid));
            result = gate.call([&] { ran = true; }) ? 1 : 0;
        });
    // The close must find the worker already waiting in the held gate. The gate does not show its
    // waiters, but the worker does nothing else that blocks: once it sleeps, it waits there.
    const bool waiting = WaitUntil([&] { return workerTid.load() != 0 && ThreadSleeping(workerTid.load()); });
    gate.close();
    if (!waiting)
    {
        worker.join();
        QFAIL("the worker never reached the held gate");
    }
    worker.join();
    QCOMPARE(result.load(), 0);
    QVERIFY(!ran.load());
}

// Many threads hammer the gate while it closes: once close() has returned, no callback starts.
void TestCallbackGate::noCallAfterCloseReturns()
{
    for (int round = 0; round < 20; ++round)
    {
        CallbackGate gate;
        std::atomic<bool> closedReturned{false};
        std::atomic<int> late{0};
        std::atomic<int> calls{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(
                [&]
                {
                    while (!stop)
                        gate.call(
                            [&]
                            {
                                if (closedReturned)
                                    ++late;
                                ++calls;
                            });
                });
        // Close while every thread is calling.
        const bool hammering = WaitUntil([&] { return calls.load() >= 40; });
        gate.close();
        closedReturned = true;
        // Calls keep being tried for a while after the close: none may run (a negative check).
        std::this_thread::sleep_for(2ms);
        stop = true;
        for (auto& t : threads)
            t.join();
        QVERIFY2(hammering, "the callers never got going");
        QCOMPARE(late.load(), 0);
    }
}

QTEST_APPLESS_MAIN(TestCallbackGate)
#include "test_callback_gate.moc"
