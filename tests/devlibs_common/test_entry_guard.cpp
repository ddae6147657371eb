// The libraries' entry guard and handle table: no exception leaves a C entry point, and a take of
// the wrong kind never makes a handle vanish for another thread.
#include "EntryGuard.h"
#include "HandleTable.h"

#include <QtTest>

#include <atomic>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

using devlib::GuardEntry;
using devlib::HandleCounter;
using devlib::HandleTable;

namespace
{

// The virtual destructor makes the type polymorphic, which a run-time type check such as
// dynamic_cast needs to tell the kinds of item apart.
struct Item
{
    virtual ~Item() = default;
};
// Session and Upgrade are siblings, so neither can be cast to the other.
struct Session : Item
{
};
struct Upgrade : Item
{
};

} // namespace

class TestEntryGuard : public QObject
{
    Q_OBJECT

private slots:
    void exceptionBecomesFailureValue_data();
    void exceptionBecomesFailureValue();
    void resultPassesThrough();
    void handlesNeverZeroNorReused();
    void closedTableRefusesAndHandsOverItems();
    void takeOfWrongKindKeepsHandleVisible();
    void insertStartedRollsBackOnThrow();
};

void TestEntryGuard::exceptionBecomesFailureValue_data()
{
    QTest::addColumn<int>("kind");
    // The rows use both 0 and -1, so a guard that returned a fixed value would fail.
    QTest::addColumn<int>("failValue");
    QTest::newRow("bad_alloc") << 0 << 0;
    QTest::newRow("thread start") << 1 << -1;
    QTest::newRow("runtime_error") << 2 << 0;
    QTest::newRow("not a std exception") << 3 << -1;
}

void TestEntryGuard::exceptionBecomesFailureValue()
{
    QFETCH(int, kind);
    QFETCH(int, failValue);
    // The lambda names its return type because its branches only throw; without that it would be
    // deduced as void.
    const int r = GuardEntry(failValue,
                             [kind]() -> int
                             {
                                 switch (kind)
                                 {
                                 case 0:
                                     throw std::bad_alloc();
                                 case 1:
                                     // The kind of error std::thread reports when the system
                                     // cannot start another thread.
                                     throw std::system_error(
                                         std::make_error_code(std::errc::resource_unavailable_try_again));
                                 case 2:
                                     throw std::runtime_error("x");
                                 default:
                                     // An int does not derive from std::exception, so a guard that
                                     // catches only that base would let it out.
                                     throw 42;
                                 }
                             });
    QCOMPARE(r, failValue);
    bool ran = false;
    // The form without a failure value: the exception must stop here too, and ran shows that the
    // body was really entered.
    GuardEntry(
        [&]
        {
            ran = true;
            throw std::bad_alloc();
        });
    QVERIFY(ran);
}

void TestEntryGuard::resultPassesThrough()
{
    QCOMPARE(GuardEntry(0, [] { return 0x10000001; }), 0x10000001);
}

void TestEntryGuard::handlesNeverZeroNorReused()
{
    // Starts one below the largest int, so two adds use up the range: 0x7ffffffe, then 0x7fffffff,
    // then 0 for no handle.
    HandleCounter counter(0x7ffffffe);
    HandleTable<Item> table(counter);
    const int a = table.Add(std::make_shared<Session>());
    const int b = table.Add(std::make_shared<Session>());
    QCOMPARE(a, 0x7ffffffe);
    QCOMPARE(b, 0x7fffffff);
    // Frees an entry first, so the refusal that follows shows that a released handle is not given
    // out again.
    QVERIFY(table.Take(a));
    // The range is used up: no wrap to negative, zero or an old handle.
    QCOMPARE(table.Add(std::make_shared<Session>()), 0);
    QCOMPARE(counter.Next(), 0);
    QVERIFY(!table.Insert(0, std::make_shared<Session>()));
    QVERIFY(!table.Find(0));
}

void TestEntryGuard::closedTableRefusesAndHandsOverItems()
{
    HandleCounter counter(1);
    HandleTable<Item> table(counter);
    const int a = table.Add(std::make_shared<Session>());
    table.Add(std::make_shared<Upgrade>());
    // Close empties the table and returns what it held, both kinds alike, so the caller can still
    // end the items.
    QCOMPARE(table.Close().size(), size_t(2));
    QVERIFY(!table.Find(a));
    QCOMPARE(table.Add(std::make_shared<Session>()), 0);
    QCOMPARE(table.Size(), size_t(0));
}

// One thread stops a session handle as if it were an upgrade (the wrong kind) while another looks
// it up: the lookup must never miss it, and the wrong-kind take must never get it.
void TestEntryGuard::takeOfWrongKindKeepsHandleVisible()
{
    HandleCounter counter(0x10000000);
    HandleTable<Item> table(counter);
    const int session = table.Add(std::make_shared<Session>());
    std::atomic<bool> stop{false};
    std::atomic<int> wrongTakes{0};
    std::thread stopper(
        [&]
        {
            // Had the take removed the entry first and put it back after finding the wrong type, a
            // lookup in between would miss it.
            while (!stop)
                if (table.TakeIf<Upgrade>(session))
                    ++wrongTakes;
        });
    int misses = 0;
    // Many rounds, since a gap between removal and reinsertion would show up only now and then.
    for (int i = 0; i < 200000; ++i)
        if (!table.FindAs<Session>(session))
            ++misses;
    stop = true;
    // Joined before the first check: a failing QCOMPARE returns from the function, and destroying
    // a thread that is still joinable ends the program.
    stopper.join();
    QCOMPARE(misses, 0);
    QCOMPARE(wrongTakes.load(), 0);
    QVERIFY(table.TakeIf<Session>(session));
    QVERIFY(!table.Find(session));
}

void TestEntryGuard::insertStartedRollsBackOnThrow()
{
    HandleCounter counter(5);
    HandleTable<Item> table(counter);
    // Reserve hands out the number before an entry exists, so the same handle can be tried twice
    // below.
    const int h = table.Reserve();
    QVERIFY_EXCEPTION_THROWN(
        table.InsertStarted(h, std::make_shared<Session>(), [](Item&) { throw std::bad_alloc(); }),
        std::bad_alloc);
    QVERIFY(!table.Find(h));
    bool started = false;
    // The failed start left nothing behind, so the same handle can be inserted again.
    QVERIFY(table.InsertStarted(h, std::make_shared<Session>(), [&](Item&) { started = true; }));
    QVERIFY(started);
    QVERIFY(table.Find(h));
    table.Close();
    started = false;
    // On a closed table the start function must not run at all, or work would begin that no handle
    // could stop.
    QVERIFY(
        !table.InsertStarted(table.Reserve(), std::make_shared<Session>(), [&](Item&) { started = true; }));
    QVERIFY(!started);
}

QTEST_GUILESS_MAIN(TestEntryGuard)
#include "test_entry_guard.moc"
