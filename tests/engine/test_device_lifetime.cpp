#include "core/LKAppSetting.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "engine/DeviceUse.h"
#include "engine/EngineEvents.h"
#include "engine/WorkThreadPool.h"

#include <QPointer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
std::mutex g_gateMutex;
std::condition_variable g_gateCond;
bool g_gateOpen = false;

void OpenGate(bool open)
{
    {
        std::lock_guard<std::mutex> lock(g_gateMutex);
        g_gateOpen = open;
    }
    g_gateCond.notify_all();
}

void WaitAtGate(void*)
{
    // Bounded, so that a test that fails before it opens the gate does not hold its worker.
    std::unique_lock<std::mutex> lock(g_gateMutex);
    g_gateCond.wait_for(lock, std::chrono::seconds(20), [] { return g_gateOpen; });
}

// Declared right after a pool: on any way out of the test, a failed check included, the
// gate opens before the pool waits for its workers.
struct OpenGateOnExit
{
    ~OpenGateOnExit() { OpenGate(true); }
};

// Stands for an operation body: writes the device and reports back with an event.
void Body(void* arg)
{
    auto* device = static_cast<DeviceInfo*>(arg);
    device->SetStatus(5);
    device->SetConnected(false);
    DeviceInfo::PostEvent(device, new QConnectEvent(EVENT_CONNECT_STATUS, 101));
}

// Counts the connect events a device receives.
class EventCounter : public QObject
{
public:
    std::atomic<int> count{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == EVENT_CONNECT_STATUS)
            count.fetch_add(1);
        return QObject::eventFilter(watched, event);
    }
};

QList<QPointer<DeviceInfo>> Watch(const QList<DeviceInfo*>& devices)
{
    QList<QPointer<DeviceInfo>> watched;
    for (DeviceInfo* device : devices)
        watched << QPointer<DeviceInfo>(device);
    return watched;
}

int Alive(const QList<QPointer<DeviceInfo>>& watched)
{
    int alive = 0;
    for (const QPointer<DeviceInfo>& device : watched)
        alive += device.isNull() ? 0 : 1;
    return alive;
}
} // namespace

class TestDeviceLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void replacingDeletesIdleDevices();
    void deviceInUseOutlivesItsList();
    void batchUseKeepsDevice();
    void remoteListIsSeparate();
    void resetAllStatus();
    void replaceWhileBatchesRun();

private:
    DeviceInfoMng* m_pMng = nullptr;
};

void TestDeviceLifetime::initTestCase()
{
    LKAppSetting::Instance();
    m_pMng = DeviceInfoMng::Instance();
    QCOMPARE(DeviceInfoMng::Instance(), m_pMng);
}

void TestDeviceLifetime::cleanup()
{
    m_pMng->SetDevices({});
    m_pMng->SetRemoteDevices({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDeviceLifetime::replacingDeletesIdleDevices()
{
    const QList<DeviceInfo*> devices{new DeviceInfo, new DeviceInfo, new DeviceInfo};
    const auto watched = Watch(devices);
    m_pMng->AppendDevices(devices);
    QCOMPARE(m_pMng->GetDevices(), devices);

    m_pMng->SetDevices({});
    QVERIFY(m_pMng->GetDevices().isEmpty());
    QTRY_COMPARE(Alive(watched), 0);
}

void TestDeviceLifetime::deviceInUseOutlivesItsList()
{
    WorkThreadPool pool(1);
    OpenGateOnExit openGate;
    OpenGate(false);
    pool.AddTask(&WaitAtGate, nullptr, false); // the only worker is busy: the body stays queued

    auto* device = new DeviceInfo;
    EventCounter counter;
    device->installEventFilter(&counter);
    QPointer<DeviceInfo> watched(device);
    m_pMng->SetDevices({device});

    device->SetStatus(4);
    DeviceInfo::QueueTask(&Body, device, false, &pool);
    DeviceInfo::PostEvent(device, new QConnectEvent(EVENT_CONNECT_STATUS, 104)); // not delivered yet
    QCOMPARE(device->UseCount(), 2);

    m_pMng->SetDevices({});
    QVERIFY(m_pMng->GetDevices().isEmpty()); // out of the list at once
    QVERIFY(device->IsRetired());
    QTRY_COMPARE(counter.count.load(), 1); // the pending event is delivered ...
    QVERIFY(!watched.isNull());            // ... and the queued body still holds the device

    OpenGate(true); // the body runs, writes the device and posts its event
    QTRY_VERIFY(watched.isNull());
    QCOMPARE(counter.count.load(), 2); // its event was delivered before the deletion
}

void TestDeviceLifetime::batchUseKeepsDevice()
{
    auto* device = new DeviceInfo;
    QPointer<DeviceInfo> watched(device);
    m_pMng->SetDevices({device});
    QList<DeviceUse> pending{DeviceUse(device)}; // a page's running batch
    QList<DeviceUse> copy = pending;             // copies count as uses of their own

    m_pMng->SetDevices({});
    QTest::qWait(20);
    QVERIFY(!watched.isNull());
    pending.clear();
    QTest::qWait(20);
    QVERIFY(!watched.isNull());
    copy.clear();
    QTRY_VERIFY(watched.isNull());
}

void TestDeviceLifetime::remoteListIsSeparate()
{
    auto* lan = new DeviceInfo;
    auto* remote = new DeviceInfo;
    QPointer<DeviceInfo> watchedLan(lan);
    QPointer<DeviceInfo> watchedRemote(remote);
    m_pMng->SetDevices({lan});
    m_pMng->AppendRemoteDevices({remote});

    m_pMng->SetRemoteDevices({});
    QTRY_VERIFY(watchedRemote.isNull());
    QVERIFY(!watchedLan.isNull());
    QCOMPARE(m_pMng->GetDevices(), QList<DeviceInfo*>{lan});

    // A device handed over again in the new list stays alive.
    m_pMng->SetDevices({lan});
    QTest::qWait(20);
    QVERIFY(!watchedLan.isNull());
}

void TestDeviceLifetime::resetAllStatus()
{
    auto* reboot = new DeviceInfo;
    reboot->SetOperation(OP_RECOVERY_REBOOT);
    reboot->SetStatus(34);
    reboot->SetSlotStatus(10, 5);
    auto* fresh = new DeviceInfo;
    fresh->SetStatus(4);
    fresh->SetSlotStatus(10, 5);
    auto* remote = new DeviceInfo;
    remote->SetStatus(4);
    m_pMng->SetDevices({reboot, fresh});
    m_pMng->SetRemoteDevices({remote});

    m_pMng->ResetAllStatus();
    QCOMPARE(reboot->Status(0), -1);
    QCOMPARE(reboot->Status(9), -1);
    QCOMPARE(reboot->Status(10), 5);
    QCOMPARE(fresh->Status(0), -1);
    QCOMPARE(fresh->Status(10), 5);
    QCOMPARE(remote->Status(0), 4); // the remote list is left alone
}

void TestDeviceLifetime::replaceWhileBatchesRun()
{
    // New searches replace the list while bodies run, events are in flight and a search
    // thread appends; every device must be deleted exactly once, after its last use.
    WorkThreadPool pool(4);
    QList<QPointer<DeviceInfo>> watched;
    for (int round = 0; round < 20; ++round)
    {
        QList<DeviceInfo*> devices;
        for (int i = 0; i < 40; ++i)
            devices << new DeviceInfo;
        watched << Watch(devices);
        m_pMng->SetDevices({});
        std::thread search([this, devices] { m_pMng->AppendDevices(devices); });
        int i = 0;
        for (DeviceInfo* device : devices)
        {
            device->SetStatus(4);
            DeviceInfo::QueueTask(&Body, device, ++i % 3 == 0, &pool);
        }
        search.join();
        QCoreApplication::processEvents();
    }
    m_pMng->SetDevices({});
    QTRY_COMPARE_WITH_TIMEOUT(Alive(watched), 0, 20000);
    QCOMPARE(pool.QueuedCount(), 0);
}

QTEST_GUILESS_MAIN(TestDeviceLifetime)
#include "test_device_lifetime.moc"
