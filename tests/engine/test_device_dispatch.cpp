// The device session and the operation dispatch against devsim devices: which library a
// session goes through and what its close stops, every row of the operation table (what
// runs in place, what is queued at which priority, which hand-backs carry done and in which
// page order), the event code tables as the device applies them, and the edge cases.
#include "PrivateNetns.h"
#include "SessionFleet.h"

#include "core/LKAppSetting.h"
#include "engine/DeviceHttp.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceOperation.h"
#include "engine/DeviceStatus.h"
#include "engine/DispatchRules.h"
#include "engine/EngineEvents.h"
#include "engine/SessionSettings.h"
#include "engine/WorkThreadPool.h"

#include "VEDUDIvirudi.h"
#include "VODuzavo.h"
#include "ZOVad.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace
{
struct StatusRecord
{
    DeviceInfo* device;
    int status;
    int connHandle;
    int wrapperHandle;
};

std::mutex g_statusMutex;
std::vector<StatusRecord> g_statuses;

void RecordStatus(DeviceInfo* device, int status)
{
    std::lock_guard<std::mutex> lock(g_statusMutex);
    g_statuses.push_back({device, status, device->Handle(HANDLE_CONNECTION), device->Handle(HANDLE_WRAPPER)});
}

std::vector<StatusRecord> StatusesOf(DeviceInfo* device)
{
    std::lock_guard<std::mutex> lock(g_statusMutex);
    std::vector<StatusRecord> out;
    for (const StatusRecord& r : g_statuses)
    {
        if (r.device == device)
            out.push_back(r);
    }
    return out;
}

QList<int> StatusList(DeviceInfo* device)
{
    QList<int> out;
    for (const StatusRecord& r : StatusesOf(device))
        out << r.status;
    return out;
}

// Holds the dispatch pool's only worker until released, so that what the dispatch queues
// meanwhile shows its priority in the order it runs.
class WorkerGate
{
public:
    static void Block(void* arg) { static_cast<WorkerGate*>(arg)->wait(); }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }

private:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return m_open; });
    }
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open = false;
};

struct MarkArg
{
    HandBackLog* log;
    DeviceInfo* device;
};

void Mark(void* arg)
{
    auto* mark = static_cast<MarkArg*>(arg);
    mark->log->mark(mark->device);
}

using Entry = void (*)(void*);

QList<int> PagesOf(const std::vector<HandBackRecord>& records)
{
    QList<int> pages;
    for (const HandBackRecord& r : records)
        pages << r.page;
    return pages;
}

QList<int> FullPageOrder()
{
    int count = 0;
    const PageMode* order = DispatchRules::HandBackOrder(&count);
    QList<int> pages;
    for (int i = 0; i < count; ++i)
        pages << order[i];
    return pages;
}

bool ContainsLine(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
    {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

Q_DECLARE_METATYPE(Entry)

class TestDeviceDispatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sessionByTransport_data();
    void sessionByTransport();
    void everyOperationRow_data();
    void everyOperationRow();
    void resetEntriesActOnlyForTheirMode();
    void alreadyActivatedDeviceIsNotHandedBack();
    void eventCodes_data();
    void eventCodes();
    void automaticUpgradeResetAfterFailure();
    void automaticUpgradeFourDrops();
    void failedStartEndsWithStatusOne();
    void httpWebPortOutOfRange_data();
    void httpWebPortOutOfRange();
    void loginReplyCloseWhileNotBusy();
    void loginReplyNotJson();
    void disconnectTwice();
    void webLogoutAndNoSecretInTheTrace();
    void alarmEndsTheOperation();
    void libraryCodesPassedOn();

private:
    DeviceInfo* device(size_t sim, bool onvif = false);
    // The next activated simulated device no case has used yet.
    size_t nextSim();
    void setPath(int edition, int protocol);
    // Runs the task entry on a worker and waits for the first hand-back with done.
    bool runEntry(DeviceInfo* device, Entry entry, int timeoutMs = 20000);

    SessionFleet m_fleet;
    HandBackLog m_log;
    std::unique_ptr<RecordingPages> m_pages;
    std::unique_ptr<WorkThreadPool> m_entryPool;
    std::unique_ptr<WorkThreadPool> m_bodyPool;
    std::vector<DeviceInfo*> m_devices;
    size_t m_nextSim = 0;
};

constexpr int kFleetSize = 100;
// Every 50th device has no password yet: 49 and 99.
constexpr int kNotActivatedEvery = 50;
constexpr size_t kNotActivatedA = 49;
constexpr size_t kNotActivatedB = 99;

void TestDeviceDispatch::initTestCase()
{
    std::string error;
    QVERIFY2(m_fleet.start("127.13.0.1", kFleetSize, error, kNotActivatedEvery), error.c_str());
    m_pages = std::make_unique<RecordingPages>(&m_log);
    m_entryPool = std::make_unique<WorkThreadPool>(2);
    m_bodyPool = std::make_unique<WorkThreadPool>(1);
    DeviceInfo::SetDispatchPool(m_bodyPool.get());
    DeviceInfo::SetStatusHook(&RecordStatus);
    LKAppSetting::Instance()->m_bOnvifTimeoutSet = true;
}

void TestDeviceDispatch::cleanupTestCase()
{
    DeviceInfo::SetStatusHook(nullptr);
    m_entryPool->Stop();
    m_bodyPool->Stop();
    DeviceInfo::SetDispatchPool(nullptr);
    m_fleet.stop();
}

void TestDeviceDispatch::init()
{
    // Device objects of earlier cases are gone, and a new one may take an old address.
    m_log.clear();
    {
        std::lock_guard<std::mutex> lock(g_statusMutex);
        g_statuses.clear();
    }
    setPath(0, PROTOCOL_PRIVATE_SDK);
    SessionSettings::Reset();
}

void TestDeviceDispatch::cleanup()
{
    for (DeviceInfo* d : m_devices)
    {
        d->Disconnect(__LINE__);
        d->Retire();
    }
    m_devices.clear();
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DeviceInfo* TestDeviceDispatch::device(size_t sim, bool onvif)
{
    DeviceInfo* d = m_fleet.makeDevice(sim, onvif);
    m_pages->attach(d);
    m_devices.push_back(d);
    return d;
}

size_t TestDeviceDispatch::nextSim()
{
    size_t sim = m_nextSim++;
    if ((sim + 1) % kNotActivatedEvery == 0)
        sim = m_nextSim++;
    return sim;
}

void TestDeviceDispatch::setPath(int edition, int protocol)
{
    LKAppSetting::Instance()->m_nCompany = edition;
    LKAppSetting::Instance()->m_nCurProtocol = protocol;
}

bool TestDeviceDispatch::runEntry(DeviceInfo* d, Entry entry, int timeoutMs)
{
    DeviceInfo::QueueTask(entry, d, false, m_entryPool.get());
    QElapsedTimer timer;
    timer.start();
    while (m_log.doneCount(d) == 0 && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    return m_log.doneCount(d) > 0;
}

// ---------------------------------------------------------------- sessions

void TestDeviceDispatch::sessionByTransport_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("onvif");
    QTest::addColumn<QString>("side");
    QTest::newRow("private protocol") << 0 << 1 << false << "zovad";
    QTest::newRow("edition 42, private protocol") << 42 << 1 << false << "zovad";
    QTest::newRow("protocol 0: HTTP") << 0 << 0 << false << "http";
    QTest::newRow("43 is always HTTP") << 43 << 1 << false << "http";
    QTest::newRow("44 is always HTTP") << 44 << 1 << false << "http";
    QTest::newRow("53 with protocol 0: HTTP") << 53 << 0 << false << "http";
    QTest::newRow("ONVIF device, protocol 1") << 0 << 1 << true << "onvif";
    QTest::newRow("ONVIF device, edition 43") << 43 << 1 << true << "onvif";
    QTest::newRow("ONVIF device, 34 with protocol 0") << 34 << 0 << true << "onvif";
    QTest::newRow("ONVIF device, 38 with protocol 0") << 38 << 0 << true << "onvif";
    QTest::newRow("ONVIF device, 53 with protocol 0") << 53 << 0 << true << "onvif";
    QTest::newRow("ONVIF device, 0 with protocol 0") << 0 << 0 << true << "onvif";
}

void TestDeviceDispatch::sessionByTransport()
{
    QFETCH(int, edition);
    QFETCH(int, protocol);
    QFETCH(bool, onvif);
    QFETCH(QString, side);
    setPath(edition, protocol);
    const size_t sim = nextSim();
    DeviceInfo* d = device(sim, onvif);

    // The version match logs in, asks nothing and closes: a session start and its close.
    QVERIFY(runEntry(d, &DeviceInfo::TaskMatchVersion));
    QCOMPARE(d->Status(0), int(STATUS_LOGGED_IN));

    // The session went through the expected library, and no other.
    const std::map<QString, std::string> logins = {{"zovad", "login user=admin ok"},
                                                   {"http", "/API/Web/Login -> 200"},
                                                   {"onvif", "GetDeviceInformation"}};
    for (const auto& entry : logins)
    {
        const bool used = ContainsLine(m_fleet.sideLog(sim, entry.first.toStdString()), entry.second) ||
                          (entry.first == "onvif" && !m_fleet.sideLog(sim, "onvif").empty());
        QVERIFY2(used == (entry.first == side), qPrintable(entry.first));
    }

    // The handle seen at the login is closed, and so is every other.
    int connHandle = 0;
    int wrapperHandle = 0;
    for (const StatusRecord& r : StatusesOf(d))
    {
        if (r.status == STATUS_LOGGED_IN)
        {
            connHandle = r.connHandle;
            wrapperHandle = r.wrapperHandle;
        }
    }
    QCOMPARE(connHandle != 0, side != "http");
    QCOMPARE(wrapperHandle != 0, side == "http");
    QCOMPARE(d->Handle(HANDLE_CONNECTION), 0);
    QCOMPARE(d->Handle(HANDLE_WRAPPER), 0);
    QVERIFY(!d->IsConnected());
    QVERIFY(d->Web().cookie.empty() && d->Web().csrfToken.empty());
    if (side == "zovad")
    {
        VersionRecord record{};
        record.size = sizeof(record);
        SdkQueryRequest query{};
        query.type = 502;
        query.buffer = &record;
        query.size = sizeof(record);
        QCOMPARE(ZOVadQueryParamEx(connHandle, &query), 0); // a stopped handle fails
    }
    else if (side == "onvif")
    {
        OnvifNetRecord record{};
        record.size = sizeof(record);
        SdkQueryRequest query{};
        query.type = 511;
        query.buffer = &record;
        query.size = sizeof(record);
        QCOMPARE(LKOnvifQueryParamEx(connHandle, &query), 0);
    }
    else
    {
        QCOMPARE(lk_get_device_type(wrapperHandle), -1); // destroyed
    }
}

// ---------------------------------------------------------------- the operation table

void TestDeviceDispatch::everyOperationRow_data()
{
    // placement: I in place, K in place keeping the session, H queued high, N queued normal,
    // B no body, W on the entry's worker without a session.
    QTest::addColumn<int>("operation");
    QTest::addColumn<Entry>("entry"); // null: the dispatch sets the operation, the test logs in
    QTest::addColumn<bool>("onvif");
    QTest::addColumn<bool>("activated");
    QTest::addColumn<QChar>("placement");
    QTest::addColumn<bool>("guiDone");
    QTest::addColumn<int>("preStatus");
    QTest::addColumn<int>("finalStatus");
    using D = DeviceInfo;
    QTest::newRow("0 network change")
        << 0 << Entry(&D::TaskModifyNetwork) << false << true << QChar('W') << true << -1 << 6;
    QTest::newRow("1 upgrade") << 1 << Entry(&D::TaskUpgrade) << false << true << QChar('K') << false << -1
                               << 7;
    QTest::newRow("2 identity") << 2 << Entry(&D::TaskWriteIdentity) << false << true << QChar('I') << true
                                << -1 << 5;
    QTest::newRow("3 defaults") << 3 << Entry(&D::TaskRestoreDefaults) << false << true << QChar('H') << true
                                << -1 << 6;
    QTest::newRow("4 PTZ") << 4 << Entry(&D::TaskPtzDefault) << false << true << QChar('I') << true << -1
                           << 5;
    QTest::newRow("5 export") << 5 << Entry(&D::TaskExportParams) << false << true << QChar('I') << true << -1
                              << 6;
    QTest::newRow("6 import") << 6 << Entry(&D::TaskImportParams) << false << true << QChar('H') << true << -1
                              << 6;
    QTest::newRow("7 NTP") << 7 << Entry(&D::TaskSetTimeNtp) << false << true << QChar('I') << true << -1
                           << 5;
    QTest::newRow("8 ONVIF set") << 8 << Entry(&D::TaskOnvifSetNetwork) << true << true << QChar('I') << true
                                 << -1 << 5;
    QTest::newRow("9 ONVIF query") << 9 << Entry(&D::TaskOnvifQueryNetwork) << true << true << QChar('I')
                                   << true << -1 << 20;
    QTest::newRow("10 version") << 10 << Entry(&D::TaskQueryVersion) << false << true << QChar('I') << true
                                << -1 << 20;
    QTest::newRow("11 version match")
        << 11 << Entry(&D::TaskMatchVersion) << false << true << QChar('B') << true << -1 << 0;
    QTest::newRow("12 unused") << 12 << Entry(nullptr) << false << true << QChar('B') << true << -1 << 0;
    QTest::newRow("13 password") << 13 << Entry(&D::TaskChangePassword) << false << true << QChar('H')
                                 << false << -1 << 6;
    QTest::newRow("14 stream query") << 14 << Entry(&D::TaskGetStream) << false << true << QChar('H') << false
                                     << -1 << 21;
    QTest::newRow("15 stream set") << 15 << Entry(&D::TaskSetStream) << false << true << QChar('N') << false
                                   << -1 << 6;
    QTest::newRow("16 clock") << 16 << Entry(&D::TaskSyncTime) << false << true << QChar('N') << false << -1
                              << 6;
    QTest::newRow("17 OSD set") << 17 << Entry(&D::TaskSetOsd) << false << true << QChar('N') << false << -1
                                << 6;
    QTest::newRow("18 OSD query") << 18 << Entry(&D::TaskGetOsd) << false << true << QChar('N') << false << -1
                                  << 21;
    QTest::newRow("19 reset") << 19 << Entry(&D::TaskFactoryReset) << false << true << QChar('N') << false
                              << -1 << 6;
    QTest::newRow("20 activation") << 20 << Entry(&D::TaskActivate) << false << false << QChar('N') << false
                                   << 30 << 6;
    QTest::newRow("21 reboot") << 21 << Entry(&D::TaskReboot) << false << true << QChar('N') << false << 34
                               << 6;
    QTest::newRow("22 reboot after reset")
        << 22 << Entry(&D::TaskRecoveryReboot) << false << true << QChar('N') << false << 34 << 6;
    QTest::newRow("23 name and type")
        << 23 << Entry(&D::TaskCustomFactory) << false << true << QChar('N') << false << 38 << 6;
    QTest::newRow("24 developer query")
        << 24 << Entry(&D::TaskGetDeveloperMode) << false << true << QChar('N') << false << 43 << 21;
    QTest::newRow("25 developer set")
        << 25 << Entry(&D::TaskSetDeveloperMode) << false << true << QChar('N') << false << 47 << 6;
    QTest::newRow("26 automatic upgrade")
        << 26 << Entry(&D::TaskAutoUpgrade) << false << true << QChar('N') << false << 15 << 6;
    QTest::newRow("27 re-discovery") << 27 << Entry(nullptr) << false << true << QChar('B') << true << -1
                                     << 0;
    QTest::newRow("28 unused") << 28 << Entry(nullptr) << false << true << QChar('B') << true << -1 << 0;
    QTest::newRow("29 reset after upgrade")
        << 29 << Entry(nullptr) << false << true << QChar('N') << false << 38 << 6;
    QTest::newRow("30 activation before upgrade")
        << 30 << Entry(&D::TaskAutoActivate) << false << false << QChar('N') << false << 30 << 6;
}

void TestDeviceDispatch::everyOperationRow()
{
    QFETCH(int, operation);
    QFETCH(Entry, entry);
    QFETCH(bool, onvif);
    QFETCH(bool, activated);
    QFETCH(QChar, placement);
    QFETCH(bool, guiDone);
    QFETCH(int, preStatus);
    QFETCH(int, finalStatus);

    size_t sim = 0;
    if (activated)
        sim = nextSim();
    else
        sim = operation == OP_ACTIVATE ? kNotActivatedA : kNotActivatedB;
    DeviceInfo* d = device(sim, onvif);
    d->m_identityArgs.identity.size = sizeof(d->m_identityArgs.identity);

    // The body pool's only worker waits behind the gate with a normal-priority mark queued
    // after it: a high-priority body overtakes the mark, a normal one follows it.
    WorkerGate gate;
    MarkArg mark{&m_log, d};
    m_bodyPool->AddTask(&WorkerGate::Block, &gate, false);
    m_bodyPool->AddTask(&Mark, &mark, false);

    if (entry != nullptr)
    {
        DeviceInfo::QueueTask(entry, d, false, m_entryPool.get());
    }
    else
    {
        // Set by the dispatch itself: a session is started for it as the handler would.
        d->SetOperation(operation);
        QVERIFY(d->Connect() != 0);
    }
    // The first hand-back (from the login event, or from the entry without a session).
    QTRY_VERIFY_WITH_TIMEOUT(m_log.count(d) > 0, 20000);
    QTest::qWait(20);
    gate.release();
    const bool queued = placement == 'H' || placement == 'N';
    if (queued)
        QTRY_VERIFY_WITH_TIMEOUT(m_log.count(d) >= 2 * PAGE_MODE_COUNT, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_log.of(d).size() > size_t(m_log.count(d)), 5000); // the mark ran
    QTest::qWait(20);

    const std::vector<HandBackRecord> records = m_log.of(d);
    std::vector<HandBackRecord> first;
    std::vector<HandBackRecord> body;
    int markAt = -1;
    for (const HandBackRecord& r : records)
    {
        if (r.page < 0)
            markAt = r.sequence;
        else if (int(first.size()) < (placement == 'W' ? 2 : PAGE_MODE_COUNT))
            first.push_back(r);
        else
            body.push_back(r);
    }

    if (placement == 'W')
    {
        // The network change hands back to its two pages from the worker, the search page
        // with the whole-row flag clear for a change that did not happen.
        QCOMPARE(PagesOf(first), (QList<int>{PAGE_SEARCH, PAGE_DEVICE_INFO}));
        QVERIFY(!first[0].onGuiThread && first[0].done && !first[0].wholeRow);
        QVERIFY(first[1].done);
        QVERIFY(StatusesOf(d).size() >= 1);
        QVERIFY(m_fleet.sideLog(sim, "zovad").empty()); // no session
    }
    else
    {
        // One hand-back per page, in the fixed order, from the GUI thread.
        QCOMPARE(PagesOf(first), FullPageOrder());
        for (const HandBackRecord& r : first)
        {
            QVERIFY(r.onGuiThread);
            // The search page's form carries the done flag as its whole-row flag, and done.
            QCOMPARE(r.page == PAGE_SEARCH ? r.wholeRow : r.done, guiDone);
            QVERIFY(r.page != PAGE_SEARCH || r.done);
        }
        QCOMPARE(StatusList(d).value(0), int(placement == 'N' && preStatus == 30 ? 30 : STATUS_LOGGED_IN));
    }

    if (queued)
    {
        // The body ran on the pool's worker, handed back with done, in page order.
        QCOMPARE(PagesOf(body), FullPageOrder());
        for (const HandBackRecord& r : body)
            QVERIFY(!r.onGuiThread && r.done);
        if (placement == 'H')
            QVERIFY2(body.front().sequence < markAt, "a high-priority body runs before queued normal work");
        else
            QVERIFY2(markAt < body.front().sequence, "a normal body runs after earlier normal work");
    }
    else if (placement == 'K')
    {
        // The upgrade keeps its session; its result (here the placeholder's failure) closes
        // it and tells the upgrade page alone, with done.
        QCOMPARE(PagesOf(body), (QList<int>{PAGE_UPGRADE}));
        QVERIFY(body.front().onGuiThread && body.front().done);
    }
    else
    {
        QVERIFY(body.empty());
    }

    if (preStatus >= 0)
    {
        const QList<int> statuses = StatusList(d);
        QVERIFY2(statuses.contains(preStatus), qPrintable(QString("statuses %1").arg(statuses.size())));
    }
    QTRY_COMPARE_WITH_TIMEOUT(d->Status(0), finalStatus, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!d->IsConnected(), 5000);
    QCOMPARE(d->Handle(HANDLE_CONNECTION), 0);

    // What the in-place operations really did to the device.
    const SimDeviceState state = m_fleet.sim(sim)->snapshot();
    switch (operation)
    {
    case OP_WRITE_IDENTITY:
        QVERIFY(ContainsLine(m_fleet.sideLog(sim, "zovad"), "set 700 ok"));
        QVERIFY(!ContainsLine(m_fleet.sideLog(sim, "zovad"), "set 582")); // no key id, no board id
        break;
    case OP_PTZ_DEFAULT:
        QVERIFY(ContainsLine(m_fleet.sideLog(sim, "zovad"), "ptz 100"));
        break;
    case OP_SET_TIME_NTP:
        QVERIFY(ContainsLine(m_fleet.sideLog(sim, "zovad"), "set 524 ok"));
        break;
    case OP_QUERY_VERSION:
        QCOMPARE(d->ReadBack().version.strDevVersion, QString::fromStdString(state.softwareVersion));
        break;
    case OP_ONVIF_QUERY_NETWORK:
        QCOMPARE(d->GetNetMask(), QString::fromStdString(state.netmask));
        QCOMPARE(d->GetGateway(), QString::fromStdString(state.gateway));
        break;
    default:
        break;
    }
}

void TestDeviceDispatch::resetEntriesActOnlyForTheirMode()
{
    DeviceInfo* groups = device(nextSim());
    groups->SetResetRange(ResetGroups().set(RESET_GROUP_DISPLAY));
    DeviceInfo::TaskFactoryResetByType(groups); // not its mode: nothing happens
    DeviceInfo* byType = device(nextSim());
    byType->SetCustomFactoryValue(1);
    DeviceInfo::TaskFactoryReset(byType);
    QTest::qWait(200);
    QCOMPARE(groups->Operation(), int(OP_NONE));
    QCOMPARE(byType->Operation(), int(OP_NONE));
    QCOMPARE(m_log.count(groups) + m_log.count(byType), 0);

    QVERIFY(runEntry(byType, &DeviceInfo::TaskFactoryResetByType));
    QCOMPARE(byType->Operation(), int(OP_FACTORY_RESET));
    // Told once without done after the login, once with done by the (placeholder) body.
    QTRY_COMPARE(m_log.count(byType), 2 * PAGE_MODE_COUNT);
    QVERIFY(m_log.of(byType).back().done);
}

void TestDeviceDispatch::alreadyActivatedDeviceIsNotHandedBack()
{
    const size_t sim = nextSim();
    DeviceInfo* d = device(sim);
    DeviceInfo::QueueTask(&DeviceInfo::TaskActivate, d, false, m_entryPool.get());
    QTRY_COMPARE(d->Status(0), 26);
    QTest::qWait(200);
    QCOMPARE(m_log.count(d), 0);
    QVERIFY(!d->IsConnected());
    QVERIFY(m_fleet.sideLog(sim, "zovad").empty());
}

// ---------------------------------------------------------------- event codes

void TestDeviceDispatch::eventCodes_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QList<int>>("pages"); // pages told, in order
    QTest::addColumn<QList<bool>>("done");
    const QList<int> upgrade{PAGE_UPGRADE};
    const QList<int> automatic{PAGE_AUTO_UPGRADE};
    const QList<int> init{PAGE_INITIALISE};
    QTest::newRow("1001 progress 37") << 1 << 1001 << 394 << 37 << 12 << 12 << upgrade << QList<bool>{false};
    QTest::newRow("1001 handed to device")
        << 1 << 1001 << 764 << 0 << 15 << 12 << upgrade << QList<bool>{false};
    QTest::newRow("1001 succeeded") << 1 << 1001 << 391 << 0 << 8 << 12 << upgrade << QList<bool>{true};
    QTest::newRow("1001 unknown") << 1 << 1001 << 1 << 0 << 9 << 12 << upgrade << QList<bool>{true};
    QTest::newRow("1024 progress") << 26 << 1024 << 394 << 50 << 78 << 13 << automatic << QList<bool>{false};
    QTest::newRow("1024 refused ends")
        << 26 << 1024 << 395 << 0 << 13 << 13 << automatic << QList<bool>{true};
    QTest::newRow("1024 succeeded, re-discovery")
        << 26 << 1024 << 391 << 0 << 73 << 13 << QList<int>{PAGE_AUTO_UPGRADE, PAGE_AUTO_UPGRADE}
        << QList<bool>{false, true};
    QTest::newRow("1025 timer, again")
        << 27 << 1025 << 11014 << 0 << 73 << 13 << QList<int>{PAGE_AUTO_UPGRADE, PAGE_AUTO_UPGRADE}
        << QList<bool>{false, true};
    QTest::newRow("1025 not this round")
        << 27 << 1025 << 11020 << 0 << 73 << 13 << QList<int>{PAGE_AUTO_UPGRADE, PAGE_AUTO_UPGRADE}
        << QList<bool>{false, true};
    QTest::newRow("1025 unreadable") << 27 << 1025 << 11016 << 0 << 73 << 13 << automatic
                                     << QList<bool>{true};
    QTest::newRow("1022 need auth") << 20 << 1022 << 11009 << 0 << 66 << 6 << init << QList<bool>{false};
    QTest::newRow("1022 success") << 20 << 1022 << 11000 << 0 << 57 << 6 << init << QList<bool>{true};
    QTest::newRow("1022 need auth again") << 20 << 1022 << 11012 << 0 << 65 << 6 << init << QList<bool>{true};
    QTest::newRow("1023 need auth again")
        << 0 << 1023 << 11012 << 0 << 69 << 10 << QList<int>{PAGE_SEARCH, PAGE_DEVICE_INFO}
        << QList<bool>{true, true};
    QTest::newRow("1027 need auth") << 30 << 1027 << 11009 << 0 << 66 << 0 << automatic << QList<bool>{false};
    QTest::newRow("1027 weak password")
        << 30 << 1027 << 11005 << 0 << 62 << 0 << automatic << QList<bool>{true};
    QTest::newRow("other event type") << 11 << 1030 << 0 << 0 << -1 << 0 << QList<int>{} << QList<bool>{};
}

void TestDeviceDispatch::eventCodes()
{
    QFETCH(int, operation);
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(int, status);
    QFETCH(int, slot);
    QFETCH(QList<int>, pages);
    QFETCH(QList<bool>, done);
    DeviceInfo* d = device(nextSim());
    d->SetOperation(operation);
    const auto eventType = static_cast<QEvent::Type>(type);
    if (type == 1022 || type == 1023 || type == 1027)
        DeviceInfo::PostEvent(d, new QMultiEvent(eventType, code));
    else if (type == 1030)
        DeviceInfo::PostEvent(d, new QConnectEvent(eventType, code));
    else
        DeviceInfo::PostEvent(d, new QUpgradeEvent(eventType, code, value));
    QTest::qWait(50);
    QTRY_COMPARE_WITH_TIMEOUT(m_log.count(d), int(pages.size()), 3000);
    QTest::qWait(50);
    QCOMPARE(d->Status(0), status);
    QCOMPARE(d->Status(slot), status);
    QList<int> told;
    QList<bool> doneFlags;
    for (const HandBackRecord& r : m_log.of(d))
    {
        told << r.page;
        doneFlags << r.done;
        if (r.page == PAGE_SEARCH)
            QVERIFY(r.wholeRow);
    }
    QCOMPARE(told, pages);
    QCOMPARE(doneFlags, done);
    if (code == 394)
        QCOMPARE(type == 1024 ? d->AutoProgress() : d->Progress(), value);
}

void TestDeviceDispatch::automaticUpgradeResetAfterFailure()
{
    // A failed automatic upgrade resets the device: operation 29 logs in again, shows 38 and
    // queues the reset body.
    DeviceInfo* d = device(nextSim());
    d->SetOperation(OP_AUTO_UPGRADE);
    d->SetCounter(COUNTER_RECONNECT, 2);
    DeviceInfo::PostEvent(d, new QUpgradeEvent(EVENT_AUTO_UPGRADE_STATUS, UPGRADE_FAILED));
    QTRY_VERIFY_WITH_TIMEOUT(m_log.doneCount(d) >= PAGE_MODE_COUNT, 20000);
    QCOMPARE(d->Operation(), int(OP_RESET_AFTER_UPGRADE));
    QCOMPARE(d->Counter(COUNTER_RECONNECT), 0);
    const QList<int> statuses = StatusList(d);
    QCOMPARE(statuses.mid(0, 4), (QList<int>{7, 0, 38, 6}));
    const std::vector<HandBackRecord> records = m_log.of(d);
    QCOMPARE(records.front().page, int(PAGE_AUTO_UPGRADE));
    QVERIFY(!records.front().done);

    // A successful activation before the upgrade takes the second default password and
    // starts the upgrade with fresh counters.
    LKAppSetting::Instance()->m_strDefaultPwd2 = "Second1";
    DeviceInfo* a = device(nextSim());
    a->SetOperation(OP_AUTO_ACTIVATE);
    a->SetCounter(COUNTER_RECONNECT, 3);
    DeviceInfo::PostEvent(a, new QMultiEvent(EVENT_AUTO_ACTIVATE_RESULT, WRAPPER_SUCCESS));
    QTRY_VERIFY_WITH_TIMEOUT(m_log.count(a) > 0, 20000);
    QCOMPARE(a->m_loginArgs.strPassword, QString("Second1"));
    QCOMPARE(a->Operation(), int(OP_AUTO_UPGRADE));
    // The device still has its own password, so the login fails: status 1 and done.
    QTRY_COMPARE_WITH_TIMEOUT(m_log.doneCount(a), PAGE_MODE_COUNT, 20000);
    QCOMPARE(StatusList(a).mid(0, 2), (QList<int>{57, 1}));
}

void TestDeviceDispatch::automaticUpgradeFourDrops()
{
    // The device refuses every connection: each start ends in a lost connection.
    const size_t sim = nextSim();
    m_fleet.sim(sim)->update([](SimDeviceState& s) { s.zovad = false; });
    QTest::qWait(100);
    DeviceInfo* d = device(sim);
    d->SetCounter(COUNTER_RECONNECT, 7); // the entry clears it
    QVERIFY(runEntry(d, &DeviceInfo::TaskAutoUpgrade));
    QTest::qWait(100);
    QCOMPARE(StatusList(d), (QList<int>{3, 15, 3, 15, 3, 15, 3}));
    QCOMPARE(m_log.count(d), PAGE_MODE_COUNT); // one hand-back round, with done
    QCOMPARE(m_log.doneCount(d), PAGE_MODE_COUNT);
    QCOMPARE(d->Counter(COUNTER_RECONNECT), 4);
    QVERIFY(!d->IsConnected());
    QCOMPARE(d->Handle(HANDLE_CONNECTION), 0);
}

void TestDeviceDispatch::failedStartEndsWithStatusOne()
{
    // A login that cannot start (the library does not know the device handle) posts nothing
    // of its own; the session ends it as closed.
    setPath(0, PROTOCOL_WEB_API);
    const size_t sim = nextSim();
    DeviceInfo* d = device(sim);
    d->SetHandle(HANDLE_WRAPPER, 0x7ffffff0);
    QVERIFY(runEntry(d, &DeviceInfo::TaskRestoreDefaults));
    QCOMPARE(d->Status(0), int(STATUS_LOGIN_FAILED));
    QCOMPARE(m_log.doneCount(d), PAGE_MODE_COUNT);
    QVERIFY(!d->IsConnected());
    QCOMPARE(d->Handle(HANDLE_WRAPPER), 0);
    QVERIFY(m_fleet.sideLog(sim, "http").empty());
}

void TestDeviceDispatch::httpWebPortOutOfRange_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("0") << 0;
    QTest::newRow("65536") << 65536;
    QTest::newRow("70000") << 70000;
}

void TestDeviceDispatch::httpWebPortOutOfRange()
{
    QFETCH(int, port);
    setPath(43, PROTOCOL_PRIVATE_SDK);
    const size_t sim = nextSim();
    DeviceInfo* d = device(sim);
    d->m_searchRsp.webPort = port;
    QVERIFY(runEntry(d, &DeviceInfo::TaskMatchVersion));
    QCOMPARE(StatusList(d), (QList<int>{STATUS_LOGIN_DATA_MISSING}));
    QCOMPARE(d->Handle(HANDLE_WRAPPER), 0); // no device handle was made
    QVERIFY(m_fleet.sideLog(sim, "http").empty());
    QVERIFY(!d->IsConnected());
}

void TestDeviceDispatch::loginReplyCloseWhileNotBusy()
{
    DeviceInfo* d = device(nextSim());
    d->SetHandle(HANDLE_WRAPPER, 0x7ffffff1); // a login runs
    d->SetConnected(true);
    d->SetStatus(5);
    QCOMPARE(DeviceInfo::LoginResultCallback(R"({"status":"close"})", d), R"({"status":"close"})");
    QTest::qWait(50);
    QCOMPARE(d->Status(0), 5);
    QVERIFY(d->IsConnected());
    QCOMPARE(m_log.count(d), 0);
    d->SetHandle(HANDLE_WRAPPER, 0);
}

void TestDeviceDispatch::loginReplyNotJson()
{
    DeviceInfo* d = device(nextSim());
    d->SetHandle(HANDLE_WRAPPER, 0x7ffffff2);
    d->SetConnected(true);
    d->SetStatus(STATUS_BUSY);
    DeviceInfo::LoginResultCallback("<html>busy</html>", d);
    QVERIFY(!d->IsConnected());
    QTRY_COMPARE(m_log.doneCount(d), PAGE_MODE_COUNT);
    QCOMPARE(d->Status(0), int(STATUS_LOGIN_FAILED));

    // A reply without a running login (handle 0) is not read at all.
    DeviceInfo* idle = device(nextSim());
    idle->SetConnected(true);
    DeviceInfo::LoginResultCallback("<html>", idle);
    QVERIFY(idle->IsConnected());
}

void TestDeviceDispatch::disconnectTwice()
{
    // A real session on the private protocol, closed twice.
    DeviceInfo* d = device(nextSim());
    QVERIFY(runEntry(d, &DeviceInfo::TaskMatchVersion));
    QCOMPARE(d->Handle(HANDLE_CONNECTION), 0);
    d->SetConnected(true); // what a second close must leave alone on this path
    d->Disconnect(__LINE__);
    QVERIFY(d->IsConnected());
    QCOMPARE(d->Handle(HANDLE_CONNECTION), 0);

    // On the HTTP path the second close clears the flag again, and nothing else.
    setPath(0, PROTOCOL_WEB_API);
    DeviceInfo* h = device(nextSim());
    QVERIFY(runEntry(h, &DeviceInfo::TaskMatchVersion));
    QCOMPARE(h->Handle(HANDLE_WRAPPER), 0);
    h->SetConnected(true);
    h->Disconnect(__LINE__);
    QVERIFY(!h->IsConnected());
    QCOMPARE(h->Handle(HANDLE_WRAPPER), 0);
    QCOMPARE(m_log.count(h), PAGE_MODE_COUNT);
}

namespace
{
std::mutex g_traceMutex;
QStringList g_trace;

void CaptureTrace(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace << text;
}

int Count(const std::vector<std::string>& lines, const std::string& part)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}
} // namespace

void TestDeviceDispatch::webLogoutAndNoSecretInTheTrace()
{
    QLoggingCategory::setFilterRules(QStringLiteral("telvo.session.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(&CaptureTrace);

    // An HTTP session held open: its body waits behind the gate.
    setPath(0, PROTOCOL_WEB_API);
    const size_t sim = nextSim();
    DeviceInfo* d = device(sim);
    WorkerGate gate;
    m_bodyPool->AddTask(&WorkerGate::Block, &gate, false);
    DeviceInfo::QueueTask(&DeviceInfo::TaskChangePassword, d, false, m_entryPool.get());
    QTRY_VERIFY_WITH_TIMEOUT(m_log.count(d) > 0, 20000);
    const std::string cookie = d->Web().cookie;
    const std::string token = d->Web().csrfToken;
    QVERIFY(!cookie.empty() && !token.empty());

    const int before = Count(m_fleet.sideLog(sim, "http"), "/API/Web/Logout -> 200");
    QVERIFY(d->WebLogout());
    QCOMPARE(Count(m_fleet.sideLog(sim, "http"), "/API/Web/Logout -> 200"), before + 1);

    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.count(d), 2 * PAGE_MODE_COUNT, 20000);
    QVERIFY(d->Web().cookie.empty() && d->Web().csrfToken.empty()); // wiped at the close
    QCOMPARE(d->Handle(HANDLE_WRAPPER), 0);

    // Off the HTTP path, and without a web session, nothing is sent.
    const int after = int(m_fleet.sideLog(sim, "http").size());
    QVERIFY(!d->WebLogout()); // no cookie any more
    setPath(0, PROTOCOL_PRIVATE_SDK);
    WebSession stale;
    stale.cookie = "stale";
    d->SetWebSession(stale);
    QVERIFY(!d->WebLogout());
    d->SetWebSession(WebSession());
    QCOMPARE(int(m_fleet.sideLog(sim, "http").size()), after);

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    std::lock_guard<std::mutex> lock(g_traceMutex);
    QVERIFY(g_trace.filter("logout===").size() >= 1); // the trace did run
    const QString password = d->m_loginArgs.strPassword;
    for (const QString& line : g_trace)
    {
        QVERIFY2(!line.contains(QString::fromStdString(cookie)), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromStdString(token)), qPrintable(line));
        QVERIFY2(!line.contains(password), qPrintable(line));
    }
}

void TestDeviceDispatch::alarmEndsTheOperation()
{
    // A private-protocol session held open (its body waits behind the gate) gets an alarm.
    const size_t sim = nextSim();
    DeviceInfo* d = device(sim);
    WorkerGate gate;
    m_bodyPool->AddTask(&WorkerGate::Block, &gate, false);
    DeviceInfo::QueueTask(&DeviceInfo::TaskSetStream, d, false, m_entryPool.get());
    QTRY_VERIFY_WITH_TIMEOUT(m_log.count(d) == PAGE_MODE_COUNT, 20000);
    QVERIFY(d->Handle(HANDLE_CONNECTION) != 0);
    m_fleet.postEvent(sim, "alarm 113");
    QTRY_VERIFY_WITH_TIMEOUT(StatusList(d).contains(STATUS_ALARM), 10000);
    QTRY_COMPARE(m_log.doneCount(d), PAGE_MODE_COUNT + 1); // a round with done (and the search page's first)
    QCOMPARE(d->Handle(HANDLE_CONNECTION), 0);             // the session is closed
    QVERIFY(!d->IsConnected());
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.count(d), 3 * PAGE_MODE_COUNT, 10000);
}

void TestDeviceDispatch::libraryCodesPassedOn()
{
    DeviceInfo* d = device(nextSim());
    DeviceInfo::OnConnectStatus(110, d); // not a code the session knows
    DeviceInfo::OnConnectStatus(1, d);
    DeviceInfo::OnAlarm(114, 0, 0, d);
    DeviceInfo::OnConnectStatus(104, nullptr); // no device: nothing to post to
    QTest::qWait(50);
    QCOMPARE(m_log.count(d), 0);
    QCOMPARE(d->Status(0), -1);
    DeviceInfo::OnConnectStatus(104, d);
    QTRY_COMPARE(m_log.doneCount(d), PAGE_MODE_COUNT);
    QCOMPARE(d->Status(0), int(STATUS_CONNECTION_LOST));
}

int main(int argc, char** argv)
{
    // devsim's ONVIF side binds the shared discovery port; in a namespace of its own it takes
    // no other test's probes. Before any thread exists.
    std::string why;
    if (!EnterPrivateNetns(why))
        std::fprintf(stderr, "test_device_dispatch: %s; sharing the network with other tests\n", why.c_str());
    QCoreApplication app(argc, argv);
    TestDeviceDispatch test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_device_dispatch.moc"
