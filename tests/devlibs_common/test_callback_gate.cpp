// The gate every device library relies on for "nothing is called back after a stop returns".
#include "CallbackGate.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using devlib::CallbackGate;
using namespace std::chrono_literals;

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
                    std::this_thread::sleep_for(150ms);
                    finished = true;
                });
        });
    while (!inside)
        std::this_thread::yield();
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
    std::thread worker([&] { result = gate.call([&] { ran = true; }) ? 1 : 0; });
    std::this_thread::sleep_for(50ms);
    gate.close();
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
                            });
                });
        std::this_thread::sleep_for(2ms);
        gate.close();
        closedReturned = true;
        std::this_thread::sleep_for(2ms);
        stop = true;
        for (auto& t : threads)
            t.join();
        QCOMPARE(late.load(), 0);
    }
}

QTEST_APPLESS_MAIN(TestCallbackGate)
#include "test_callback_gate.moc"
