#include "pages/search/SearchCollector.h"
#include "pages/search/SearchFinishedEvent.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

// Atomic because the concurrent case delivers from six threads, and devices may be made and
// deleted on more than one of them at a time.
std::atomic<int> g_live{0};
// Goes up but never down within a case, so it also reveals a device that was made and deleted at
// once, which g_live would hide.
std::atomic<int> g_created{0};

class FakeDevice : public QObject
{
public:
    FakeDevice(const SearchDevRsp& r, bool o) : record(r), onvif(o)
    {
        ++g_live;
        ++g_created;
    }
    ~FakeDevice() override { --g_live; }
    SearchDevRsp record;
    bool onvif;
};

// Stands in for the page: records the finished events it gets.
class Receiver : public QObject
{
public:
    struct Finished
    {
        quint64 generation;
        int reason;
    };
    QList<Finished> finished;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == EVENT_SEARCH_FINISHED)
        {
            auto* e = static_cast<SearchFinishedEvent*>(event);
            finished.append({e->Generation(), int(e->GetReason())});
        }
    }
};

// Stands in for the device list: owns what it is handed and frees it when replaced.
struct OwnerList
{
    std::mutex mutex;
    QList<QObject*> devices;
    // Counts calls, not devices, so a repeated hand-off with an empty list would be noticed too.
    int handOffs = 0;
    // The list must be cleared after the delete: qDeleteAll leaves the pointers in place, and the
    // destructor calls Replace again.
    void Replace()
    {
        std::lock_guard<std::mutex> lock(mutex);
        qDeleteAll(devices);
        devices.clear();
    }
    ~OwnerList() { Replace(); }
};

SdkSearchRecord Record(const char* ip, const char* mac)
{
    SdkSearchRecord r;
    std::memset(&r, 0, sizeof(r));
    std::strncpy(r.ip, ip, sizeof(r.ip) - 1);
    std::strncpy(r.mac, mac, sizeof(r.mac) - 1);
    return r;
}

QStringList Ips(const QList<QObject*>& devices)
{
    QStringList ips;
    for (QObject* o : devices)
        ips << QString::fromLatin1(static_cast<FakeDevice*>(o)->record.ip);
    return ips;
}

} // namespace

class TestSearchCollector : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void duplicatesAndOrder();
    void staleSearchIsIgnoredAndFreed();
    void secondEndMarkerIgnored();
    void jsonPathEndsOnUnreadableText();
    void overdueEndsWithWhatArrived();
    void detachedAndDestroyed();
    void unterminatedFieldsStayInBounds();
    void concurrentDeliveryWhileRestarting();
    void compareDeviceIp_data();
    void compareDeviceIp();

private:
    std::shared_ptr<SearchCollector> Make(Receiver* receiver, OwnerList* owner)
    {
        return SearchCollector::Create(
            receiver, [](const SearchDevRsp& r, bool onvif) -> QObject* { return new FakeDevice(r, onvif); },
            [owner](const QList<QObject*>& devices)
            {
                std::lock_guard<std::mutex> lock(owner->mutex);
                owner->devices.append(devices);
                ++owner->handOffs;
            });
    }
};

// Runs before each case and data row. g_live is checked but not reset, so a leak stays visible.
// The last case, compareDeviceIp, makes no devices, so a leak from any earlier case is still
// caught.
void TestSearchCollector::init()
{
    QCOMPARE(g_live.load(), 0); // nothing of an earlier case leaked
    g_created = 0;
}

void TestSearchCollector::duplicatesAndOrder()
{
    Receiver receiver;
    OwnerList owner;
    auto collector = Make(&receiver, &owner);
    void* token = collector->Begin(true);

    const SdkSearchRecord records[] = {
        Record("10.0.0.10", "AA"),  Record("10.0.0.9", "BB"),
        Record("10.0.0.100", "CC"), Record("10.0.0.9", "BB"), // same IP and MAC: dropped
        Record("10.0.0.9", "bb"),                             // MAC compared case-sensitively: kept
        Record("host-a", "DD"),                               // not an address: after every address
        Record("10.0.0.2", "EE"),
    };
    for (const SdkSearchRecord& r : records)
        QCOMPARE(SearchCollector::OnSdkRecord(const_cast<SdkSearchRecord*>(&r), token), 1);
    QCOMPARE(SearchCollector::OnSdkRecord(nullptr, token), 1);
    QCOMPARE(SearchCollector::OnSdkRecord(nullptr, nullptr), 0);

    QCOMPARE(owner.handOffs, 1);
    QCOMPARE(Ips(owner.devices),
             QStringList({"10.0.0.2", "10.0.0.9", "10.0.0.9", "10.0.0.10", "10.0.0.100", "host-a"}));
    QCOMPARE(Ips(collector->Results()), Ips(owner.devices));
    for (QObject* o : owner.devices)
    {
        QVERIFY(static_cast<FakeDevice*>(o)->onvif);
        QCOMPARE(o->thread(), QCoreApplication::instance()->thread());
    }
    QVERIFY(receiver.finished.isEmpty()); // posted, not sent
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.finished.size(), 1);
    QCOMPARE(receiver.finished[0].generation, collector->Generation());
    QCOMPARE(receiver.finished[0].reason, int(SearchFinishedEvent::REASON_END_MARKER));
    QVERIFY(!collector->IsRunning());
}

void TestSearchCollector::staleSearchIsIgnoredAndFreed()
{
    Receiver receiver;
    OwnerList owner;
    auto collector = Make(&receiver, &owner);
    void* first = collector->Begin(false);
    SdkSearchRecord a = Record("127.0.0.2", "A"), b = Record("127.0.0.3", "B");
    SearchCollector::OnSdkRecord(&a, first);
    SearchCollector::OnSdkRecord(&b, first);
    QCOMPARE(g_live.load(), 2);

    void* second = collector->Begin(false);
    QVERIFY(second != first);
    QCOMPARE(g_live.load(), 0); // the unfinished search's devices are freed

    // The first search's late traffic reaches nothing.
    const int created = g_created;
    SearchCollector::OnSdkRecord(&a, first);
    SearchCollector::OnSdkRecord(nullptr, first);
    QCOMPARE(g_created.load(), created);
    QCOMPARE(owner.handOffs, 0);
    QVERIFY(collector->IsRunning());

    SearchCollector::OnSdkRecord(&b, second);
    SearchCollector::OnSdkRecord(nullptr, second);
    QCOMPARE(owner.handOffs, 1);
    QCOMPARE(Ips(owner.devices), QStringList({"127.0.0.3"}));

    // A finished search's devices belong to the owner: a new search must not free them.
    collector->Begin(false);
    QCOMPARE(g_live.load(), 1);
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.finished.size(), 1);
    QVERIFY(receiver.finished[0].generation != collector->Generation()); // the page drops it
    owner.Replace();
}

void TestSearchCollector::secondEndMarkerIgnored()
{
    Receiver receiver;
    OwnerList owner;
    auto collector = Make(&receiver, &owner);
    void* token = collector->Begin(false);
    SdkSearchRecord a = Record("127.0.0.2", "A");
    SearchCollector::OnSdkRecord(&a, token);
    SearchCollector::OnSdkRecord(nullptr, token);
    SearchCollector::OnSdkRecord(&a, token); // after the end
    SearchCollector::OnSdkRecord(nullptr, token);
    QCOMPARE(owner.handOffs, 1);
    QCOMPARE(owner.devices.size(), 1);
    QCOMPARE(g_live.load(), 1);
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.finished.size(), 1);
}

void TestSearchCollector::jsonPathEndsOnUnreadableText()
{
    Receiver receiver;
    OwnerList owner;
    auto collector = Make(&receiver, &owner);
    void* token = collector->Begin(false);
    SearchCollector::OnJsonText(R"({"wired ip":"127.0.0.9","mac":"M9"})", token);
    SearchCollector::OnJsonText(R"({"wired ip":"127.0.0.9","mac":"M9"})", token);
    SearchCollector::OnJsonText(R"({"wired ip":"127.0.0.8","mac":"M8"})", nullptr); // no user
    SearchCollector::OnJsonText("{not json", token);
    SearchCollector::OnJsonText(R"({"wired ip":"127.0.0.7","mac":"M7"})", token);
    SearchCollector::OnJsonText(nullptr, token);
    QCOMPARE(owner.handOffs, 1);
    QCOMPARE(Ips(owner.devices), QStringList({"127.0.0.9"}));
    QVERIFY(!static_cast<FakeDevice*>(owner.devices[0])->onvif);
}

void TestSearchCollector::overdueEndsWithWhatArrived()
{
    Receiver receiver;
    OwnerList owner;
    auto collector = Make(&receiver, &owner);
    void* token = collector->Begin(false);
    const quint64 generation = collector->Generation();
    SdkSearchRecord a = Record("127.0.0.2", "A");
    SearchCollector::OnSdkRecord(&a, token);

    QVERIFY(!collector->EndOverdue(generation - 1));
    QVERIFY(collector->EndOverdue(generation));
    QVERIFY(!collector->EndOverdue(generation));
    SearchCollector::OnSdkRecord(nullptr, token); // the late marker changes nothing
    QCOMPARE(owner.handOffs, 1);
    QCOMPARE(owner.devices.size(), 1);
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.finished.size(), 1);
    QCOMPARE(receiver.finished[0].reason, int(SearchFinishedEvent::REASON_OVERDUE));
}

void TestSearchCollector::detachedAndDestroyed()
{
    OwnerList owner;
    void* token = nullptr;
    {
        auto receiver = std::make_unique<Receiver>();
        auto collector = Make(receiver.get(), &owner);
        token = collector->Begin(false);
        SdkSearchRecord a = Record("127.0.0.2", "A");
        SearchCollector::OnSdkRecord(&a, token);
        collector->Detach();
        QCOMPARE(g_live.load(), 0);
        SearchCollector::OnSdkRecord(&a, token);
        SearchCollector::OnSdkRecord(nullptr, token);
        QCOMPARE(owner.handOffs, 0);
        receiver.reset(); // the page is gone; the collector may outlive it
        SearchCollector::OnSdkRecord(nullptr, token);
    }
    // And once the collector itself is gone, the token still reaches nothing.
    SdkSearchRecord b = Record("127.0.0.3", "B");
    QCOMPARE(SearchCollector::OnSdkRecord(&b, token), 1);
    SearchCollector::OnJsonText(nullptr, token);
    QCOMPARE(owner.handOffs, 0);
    QCOMPARE(g_live.load(), 0);
}

void TestSearchCollector::unterminatedFieldsStayInBounds()
{
    Receiver receiver;
    OwnerList owner;
    auto collector = Make(&receiver, &owner);
    void* token = collector->Begin(false);
    SdkSearchRecord r;
    std::memset(&r, 'x', sizeof(r)); // no terminator anywhere
    std::memcpy(r.ip, "127.000.000.001x", 16);
    SearchCollector::OnSdkRecord(&r, token);
    SearchCollector::OnSdkRecord(nullptr, token);
    QCOMPARE(owner.devices.size(), 1);
    const SearchDevRsp& kept = static_cast<FakeDevice*>(owner.devices[0])->record;
    QCOMPARE(QByteArray(kept.ip), QByteArray("127.000.000.001"));
    QCOMPARE(int(strnlen(kept.mac, sizeof(kept.mac))), int(sizeof(kept.mac)) - 1);
    QCOMPARE(kept.devId[0], '\0'); // beyond the 452-byte record: zero
}

void TestSearchCollector::concurrentDeliveryWhileRestarting()
{
    Receiver receiver;
    OwnerList owner;
    auto collector = Make(&receiver, &owner);
    constexpr int kThreads = 6;
    constexpr int kDevices = 600;

    for (int round = 0; round < 5; ++round)
    {
        void* stale = collector->Begin(false);
        void* token = collector->Begin(false);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        // Each thread delivers every device (all but one copy are duplicates) and the
        // stale token's traffic, as several library threads would.
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    while (!go)
                        std::this_thread::yield();
                    for (int i = 0; i < kDevices; ++i)
                    {
                        const int n = (i * 7 + t * 13) % kDevices;
                        const QByteArray ip =
                            "127.1." + QByteArray::number(n / 250) + "." + QByteArray::number(n % 250 + 1);
                        SdkSearchRecord r = Record(ip.constData(), QByteArray::number(n).constData());
                        SearchCollector::OnSdkRecord(&r, t % 2 ? token : stale);
                        if (t % 2 == 0)
                            SearchCollector::OnSdkRecord(&r, token);
                    }
                });
        }
        go = true;
        for (std::thread& th : threads)
            th.join();
        SearchCollector::OnSdkRecord(nullptr, token);
        QCOMPARE(owner.devices.size(), kDevices);
        QCOMPARE(g_live.load(), kDevices); // every duplicate and stale object was freed
        const QList<QObject*> results = collector->Results();
        for (int i = 1; i < results.size(); ++i)
            QVERIFY(SearchCollector::CompareDeviceIp(
                QString::fromLatin1(static_cast<FakeDevice*>(results[i - 1])->record.ip),
                QString::fromLatin1(static_cast<FakeDevice*>(results[i])->record.ip)));
        owner.Replace();
    }
}

void TestSearchCollector::compareDeviceIp_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("numeric") << "10.0.0.9"
                             << "10.0.0.10" << true;
    QTest::newRow("numeric reverse") << "10.0.0.100"
                                     << "10.0.0.10" << false;
    QTest::newRow("first part") << "9.255.255.255"
                                << "10.0.0.0" << true;
    QTest::newRow("equal") << "10.0.0.1"
                           << "10.0.0.1" << false;
    QTest::newRow("address before text") << "255.255.255.255"
                                         << "1" << true;
    QTest::newRow("text after address") << "abc"
                                        << "0.0.0.0" << false;
    QTest::newRow("leading zero is text") << "010.0.0.1"
                                          << "10.0.0.2" << false;
    QTest::newRow("texts") << "a"
                           << "b" << true;
    QTest::newRow("empty text") << ""
                                << "1.2.3.4" << false;
}

void TestSearchCollector::compareDeviceIp()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(SearchCollector::CompareDeviceIp(a, b), less);
    // A sort needs a strict order, so a pair that is less one way must not be less the other way.
    // Rows with false are not reversed, because equal values give false both ways.
    if (less)
        QVERIFY(!SearchCollector::CompareDeviceIp(b, a));
}

QTEST_GUILESS_MAIN(TestSearchCollector)
#include "test_search_collector.moc"
