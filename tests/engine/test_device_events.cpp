#include "core/LKAppSetting.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceOwner.h"
#include "engine/DeviceStatus.h"
#include "engine/EngineEvents.h"

#include <QMetaMethod>
#include <QtTest>

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct HandBackCall
{
    int page;
    bool wholeRow;
    bool done;
};

// A page that records the devices handed back to it; pages share one log so that the order
// across pages shows.
class RecordingPage : public DeviceOwner
{
public:
    RecordingPage(int id, std::vector<HandBackCall>* log) : m_id(id), m_log(log) {}

    void RemoveWorkDevice(DeviceInfo*, bool done) override { Add(false, done); }
    void RemoveWorkDevice(DeviceInfo*, bool wholeRow, bool done) override { Add(wholeRow, done); }

private:
    void Add(bool wholeRow, bool done)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log->push_back({m_id, wholeRow, done});
    }

    int m_id;
    std::vector<HandBackCall>* m_log;
    std::mutex m_mutex;
};

// Posts from another thread, as library callbacks and bodies do.
void PostFromThread(DeviceInfo* device, DeviceEvent* event)
{
    std::thread poster([device, event] { DeviceInfo::PostEvent(device, event); });
    poster.join();
}
} // namespace

class TestDeviceEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectEvent_data();
    void connectEvent();
    void handBackOrder();
    void eventsOfOnePage_data();
    void eventsOfOnePage();
    void resultsStoredOnGuiThread();
    void networkResultUpdatesRecord();
    void slotsInOrder();
};

void TestDeviceEvents::initTestCase()
{
    LKAppSetting::Instance();
}

void TestDeviceEvents::connectEvent_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    // Failed logins: the status by code.
    const int failed[][2] = {{3, 1},    {103, 2}, {104, 3}, {112, 3}, {113, 24},
                             {125, 22}, {2, 1},   {4, 1},   {106, 1}};
    for (const auto& row : failed)
        QTest::addRow("code %d", row[0]) << int(OP_REBOOT) << row[0] << row[1];
    // Logged in: operations that ask nothing of the device close and end logged in. (Those
    // with a body are driven against the simulator in test_device_dispatch.)
    const int loggedIn[][2] = {{OP_MATCH_VERSION, 0}, {OP_REDISCOVERY, 0}, {12, 0}, {28, 0}, {OP_NONE, 0}};
    for (const auto& row : loggedIn)
        QTest::addRow("logged in, op %d", row[0]) << row[0] << int(CONNECT_LOGGED_IN) << row[1];
}

void TestDeviceEvents::connectEvent()
{
    QFETCH(int, operation);
    QFETCH(int, code);
    QFETCH(int, status);
    std::vector<HandBackCall> log;
    RecordingPage page(PAGE_DEVICE_CHANGE, &log);
    DeviceInfo device;
    device.SetOperation(operation);
    device.SetConnected(true);
    device.SetStatus(STATUS_BUSY);
    device.RowState(PAGE_DEVICE_CHANGE).page = &page;

    PostFromThread(&device, new QConnectEvent(EVENT_CONNECT_STATUS, code));
    QTRY_COMPARE(log.size(), size_t(1));
    QCOMPARE(device.Status(0), status);
    QCOMPARE(device.Status(DeviceInfo::StatusSlot(operation)), status);
    QVERIFY(!device.IsConnected()); // the session is closed
    QVERIFY(log[0].done);
    QCOMPARE(device.UseCount(), 0); // the delivered event gave its use back
}

void TestDeviceEvents::handBackOrder()
{
    std::vector<HandBackCall> log;
    std::vector<std::unique_ptr<RecordingPage>> pages;
    DeviceInfo device;
    for (int mode = 0; mode < PAGE_MODE_COUNT; ++mode)
    {
        pages.push_back(std::make_unique<RecordingPage>(mode, &log));
        device.RowState(mode).page = pages.back().get();
    }
    PostFromThread(&device, new QConnectEvent(EVENT_CONNECT_STATUS, CONNECT_LOST));
    QTRY_COMPARE(log.size(), size_t(PAGE_MODE_COUNT));
    const int order[] = {0, 1, 3, 4, 5, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < PAGE_MODE_COUNT; ++i)
    {
        QCOMPARE(log[i].page, order[i]);
        QVERIFY(log[i].done);
        // The search page's form carries the done flag as its whole-row flag too.
        QCOMPARE(log[i].wholeRow, order[i] == PAGE_SEARCH);
    }
}

void TestDeviceEvents::eventsOfOnePage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QList<bool>>("done");
    QTest::addColumn<bool>("closes"); // the upgrades hold a session; the others run without
    const QList<int> upgrade{PAGE_UPGRADE};
    const QList<int> twice{PAGE_AUTO_UPGRADE, PAGE_AUTO_UPGRADE};
    QTest::newRow("upgrade progress") << 0 << 12 << upgrade << QList<bool>{false} << false;
    QTest::newRow("upload finished") << 1 << 8 << upgrade << QList<bool>{true} << true;
    // The re-discovery that follows is not built: it ends as rounds used up (73), with done.
    QTest::newRow("automatic upload finished") << 2 << 73 << twice << QList<bool>{false, true} << true;
    QTest::newRow("re-discovery wait over") << 3 << 73 << twice << QList<bool>{false, true} << false;
    QTest::newRow("activation result")
        << 4 << 57 << QList<int>{PAGE_INITIALISE} << QList<bool>{true} << false;
    QTest::newRow("automatic activation refused")
        << 5 << 62 << QList<int>{PAGE_AUTO_UPGRADE} << QList<bool>{true} << false;
    QTest::newRow("network update result")
        << 6 << 65 << QList<int>{PAGE_SEARCH, PAGE_DEVICE_INFO} << QList<bool>{true, true} << false;
}

void TestDeviceEvents::eventsOfOnePage()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QList<int>, pages);
    QFETCH(QList<bool>, done);
    QFETCH(bool, closes);
    std::vector<HandBackCall> log;
    std::vector<std::unique_ptr<RecordingPage>> owners;
    DeviceInfo device;
    device.SetConnected(true);
    for (int mode = 0; mode < PAGE_MODE_COUNT; ++mode)
    {
        owners.push_back(std::make_unique<RecordingPage>(mode, &log));
        device.RowState(mode).page = owners.back().get();
    }
    switch (kind)
    {
    case 0:
        PostFromThread(&device, new QUpgradeEvent(EVENT_UPGRADE_STATUS, UPGRADE_PROGRESS, 50));
        break;
    case 1:
        device.checkUpgradeResult(true);
        break;
    case 2:
        device.checkAutoUpgradeResult(true);
        break;
    case 3:
        device.checkAutoUpgradeSearchTimeout();
        break;
    case 4:
        PostFromThread(&device, new QMultiEvent(EVENT_ACTIVATE_RESULT, WRAPPER_SUCCESS));
        break;
    case 5:
        PostFromThread(&device, new QMultiEvent(EVENT_AUTO_ACTIVATE_RESULT, WRAPPER_WEAK_PASSWORD));
        break;
    default:
        PostFromThread(&device, new QUpgradeEvent(EVENT_UPDATE_RESULT, WRAPPER_NO_RESPONSE));
        break;
    }
    QTRY_COMPARE(log.size(), size_t(pages.size()));
    QCoreApplication::processEvents(); // nothing further arrives
    QCOMPARE(log.size(), size_t(pages.size()));
    for (size_t i = 0; i < log.size(); ++i)
    {
        QCOMPARE(log[i].page, pages.at(int(i)));
        QCOMPARE(log[i].done, done.at(int(i)));
    }
    QCOMPARE(device.Status(0), status);
    QCOMPARE(device.IsConnected(), !closes);
}

void TestDeviceEvents::resultsStoredOnGuiThread()
{
    DeviceInfo device;
    LKAppSetting::Instance()->m_nCurProtocol.store(PROTOCOL_PRIVATE_SDK);
    device.SetOperationArgs("admin", "pw", "", "", "25", "H265", "1920*1080", 0, 3, 1024, 0);
    QCOMPARE(device.ReadBack().stream.nBitrate, 1024); // shown as set

    StreamResult stream;
    stream.strEncodeType = QStringLiteral("H264");
    stream.strResolution = QStringLiteral("2560*1440");
    stream.strFrameRate = QStringLiteral("30");
    stream.nBitrate = 4096;
    stream.nBitrateIndex = 5;
    PostFromThread(&device, new QResultEvent(OP_GET_STREAM, stream));
    QCOMPARE(device.ReadBack().stream.strResolution, QString()); // not before the GUI thread ran
    QTRY_COMPARE(device.ReadBack().stream.strResolution, QStringLiteral("2560*1440"));
    QCOMPARE(device.ReadBack().stream.nBitrate, 4096);
    QCOMPARE(device.ReadBack().stream.nBitrateIndex, 5);

    // An encode type the device reported without a known text keeps the earlier one.
    StreamResult unknownEncode;
    unknownEncode.strResolution = QStringLiteral("1280*720");
    PostFromThread(&device, new QResultEvent(OP_GET_STREAM, unknownEncode));
    QTRY_COMPARE(device.ReadBack().stream.strResolution, QStringLiteral("1280*720"));
    QCOMPARE(device.ReadBack().stream.strEncodeType, QStringLiteral("H264"));
    QCOMPARE(device.ReadBack().stream.nBitrateIndex, 5);

    // The OSD name shows what was set until a query or a set confirms positions.
    device.SetOsdArgs(1, 2, 3, 4, QStringLiteral("Gate"));
    OsdResult positions;
    positions.strOsdNamePos = QStringLiteral("1,2");
    PostFromThread(&device, new QResultEvent(OP_SET_OSD, positions));
    QTRY_COMPARE(device.ReadBack().osd.strOsdNamePos, QStringLiteral("1,2"));
    QCOMPARE(device.ReadBack().osd.strChannelName, QStringLiteral("Gate"));

    PostFromThread(&device, new QResultEvent(OP_GET_DEVELOPER_MODE, DeveloperResult{"on", "off"}));
    QTRY_COMPARE(device.ReadBack().developer.strTelnetSwitch, QStringLiteral("on"));
    QCOMPARE(device.ReadBack().developer.strExportDiskSwitch, QStringLiteral("off"));
    QCOMPARE(device.Status(0), -1); // results carry values, never a status
}

void TestDeviceEvents::networkResultUpdatesRecord()
{
    DeviceInfo device;
    std::strncpy(device.m_searchRsp.gateway, "192.168.0.1", sizeof(device.m_searchRsp.gateway));
    NetworkResult network;
    network.strIp = QStringLiteral("192.168.0.77");
    network.strMask = QStringLiteral("255.255.0.0");
    network.nMediaPort = 9001;
    network.nWebPort = 8080;
    network.nNetMode = 2;
    PostFromThread(&device, new QResultEvent(OP_MODIFY_NETWORK, network));
    QTRY_COMPARE(device.GetIp(), QStringLiteral("192.168.0.77"));
    QCOMPARE(device.GetNetMask(), QStringLiteral("255.255.0.0"));
    QCOMPARE(device.GetGateway(), QString()); // an empty gateway is stored empty
    QCOMPARE(int(device.m_searchRsp.mediaPort), 9001);
    QCOMPARE(int(device.m_searchRsp.webPort), 8080);
    QCOMPARE(int(device.m_searchRsp.netMode), 2);
}

void TestDeviceEvents::slotsInOrder()
{
    const QMetaObject* meta = &DeviceInfo::staticMetaObject;
    const char* const expected[] = {"checkUpgradeResult(bool)", "checkAutoUpgradeResult(bool)",
                                    "checkAutoUpgradeSearchTimeout()"};
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.methodSignature(), QByteArray(expected[i]));
    }
}

QTEST_GUILESS_MAIN(TestDeviceEvents)
#include "test_device_events.moc"
