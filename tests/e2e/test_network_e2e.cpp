/*
 * Drives the search page's network panel against twenty simulated devices and checks the outcome
 * on both sides, in the table and in devsim. A test opens a page with Open(), which searches
 * first, then fills the panel, clicks a button and polls until the batch has ended. One fleet
 * serves the whole run, so devices keep the addresses an earlier test gave them. For that reason
 * m_nRange hands out a fresh range per change, and cleanup() points the searches at the current
 * addresses before the next test.
 */
#include "DevsimHarness.h"
#include "app/LineEdit.h"
#include "app/MessageSink.h"
#include "app/ToolBarFrame.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "engine/DeviceStatus.h"
#include "engine/EngineEvents.h"
#include "engine/WorkThreadPool.h"
#include "pages/search/SearchFrame.h"
#include "pages/search/SearchFrameUi.h"
#include "tests/e2e/SearchE2e.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <memory>

namespace
{

constexpr int kDevices = 20;
constexpr int kSearchMs = 20000;
constexpr int kBatchMs = 40000;
const char kPassword[] = "Admin1234"; // devsim's default
// The static changes move the fleet into 127.0.60.x, 127.0.61.x, ... below this range.
constexpr int kLastRange = 75;

// Decides what Open() loads: PATH_MULTI takes protocol 0 and the other two protocol 1, and
// PATH_ONVIF takes edition 13 where the others take 0.
enum Path
{
    PATH_PRIVATE,
    PATH_MULTI,
    PATH_ONVIF,
};

} // namespace

// Lets the test data tables carry a Path in a QVariant, which addColumn and QFETCH need. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Path)

// The search page's network change end to end: the panel, the batch, the three device
// libraries and devsim's devices, read back from devsim and found again by a new search.
class TestNetworkE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void changeTwentyDevices_data();
    void changeTwentyDevices();
    void badFieldTouchesNoDevice();
    void droppedAndRefusingDevicesEndTheBatch_data();
    void droppedAndRefusingDevicesEndTheBatch();
    void onvifQueryFillsThePanel();

private:
    // The page holds a pointer to the tool bar, so the tool bar is declared first: members are
    // destroyed in reverse order, and it outlives the page.
    struct Page
    {
        ToolBarFrame toolBar;
        SearchFrame page;
    };
    // A page on the path, after a search that found every device.
    std::unique_ptr<Page> Open(Path path);
    void CheckAll(SearchFrame& page);
    void Fill(SearchFrame& page, bool dhcp, const QString& start, const QString& webPort);
    std::shared_ptr<SimDevice> SimOf(DeviceInfo* device);
    void BindAll(SearchFrame& page);
    // Which simulated device a table row stood for when it was bound. The keys are pointers from
    // one search's table, so the map is cleared before rows of a new search are bound.
    QHash<DeviceInfo*, std::shared_ptr<SimDevice>> m_sims;
    QStringList SimIps();

    SearchE2e m_e2e;
    std::unique_ptr<WorkThreadPool> m_pool;
    // DHCP rows use up a number too, though they move nothing. Six rows of changeTwentyDevices and
    // five of the fault test take 60 to 70, which stays below kLastRange; more rows may need a
    // higher limit.
    int m_nRange = 60; // each static change moves the fleet into a new 127.0.<n>.x range
};

void TestNetworkE2e::initTestCase()
{
    // Names the future addresses before Start(), because the private-protocol library reads its
    // targets once. Ranges 60 to 74 with 20 hosts give 300 addresses; a device moved outside them
    // would not be found by that library again.
    QStringList ranges;
    for (int range = m_nRange; range < kLastRange; ++range)
        for (int host = 1; host <= kDevices; ++host)
            ranges << QStringLiteral("127.0.%1.%2").arg(range).arg(host);
    m_e2e.SetExtraTargets(ranges);
    std::string error;
    QVERIFY2(m_e2e.Start(kDevices, "127.0.43.1", SearchE2e::REACH_UNICAST, error), error.c_str());
    // Four workers, as on a small machine: the simulated devices' key exchanges share this
    // process's processors with the program's, and sanitizer builds are slow.
    m_pool = std::make_unique<WorkThreadPool>(4);
    BatchPage::SetTaskPool(m_pool.get());
}

// Takes the pool away from BatchPage before stopping it, so no batch can be handed a pool that has
// already stopped.
void TestNetworkE2e::cleanupTestCase()
{
    BatchPage::SetTaskPool(nullptr);
    m_pool->Stop();
}

// The device list is a singleton that outlives a test's page, so it is emptied here. Retarget()
// follows because the test may have moved the fleet, and the next search would otherwise ask the
// old addresses.
void TestNetworkE2e::cleanup()
{
    DeviceInfoMng::Instance()->SetDevices({});
    m_e2e.Retarget();
}

// Returns null when the search does not end in time, so callers must check the pointer. The number
// of rows is not checked here; callers compare it with kDevices themselves.
std::unique_ptr<TestNetworkE2e::Page> TestNetworkE2e::Open(Path path)
{
    // Edition 13 shows the tool bar's protocol view (normal or ONVIF devices).
    m_e2e.Load(path == PATH_ONVIF ? 13 : 0, path == PATH_MULTI ? 0 : 1);
    auto p = std::make_unique<Page>();
    p->page.SetToolBar(&p->toolBar);
    p->page.resize(1600, 600);
    if (path == PATH_ONVIF)
    {
        p->toolBar.show();
        p->toolBar.GetProtocolCombo()->setCurrentIndex(1);
        // The change of view starts the ONVIF search, which is why this branch has no
        // StartSearch().
        p->page.SetProtocolView(1);
    }
    else
    {
        p->page.StartSearch();
    }
    if (!SearchE2e::WaitSearchEnd(p->page, kSearchMs))
        return nullptr;
    return p;
}

// Ticks the rows through the sort proxy's indexes, which is what SetCheckState() is given here,
// then has the model rebuild its checked list once from the new states.
void TestNetworkE2e::CheckAll(SearchFrame& page)
{
    CheckBoxTableModel* model = page.CurrentModel();
    TableViewSortProxy* proxy = model->GetSortProxy();
    for (int row = 0; row < proxy->rowCount(); ++row)
        model->SetCheckState(proxy->index(row, 0), Qt::Checked);
    model->UpdateCheckedList();
    page.CurrentView()->updateHeadCheckStateToModel(Qt::Checked); // as the header's box does
}

// Index 0 of the mode box is DHCP and 1 is static. With DHCP the three address fields keep what
// they held, and an empty webPort clears the port field.
void TestNetworkE2e::Fill(SearchFrame& page, bool dhcp, const QString& start, const QString& webPort)
{
    Ui_SearchFrame& ui = *page.Form();
    ui.m_pEditUserName->setText(QStringLiteral("admin"));
    ui.m_pEditPassword->setText(QString::fromLatin1(kPassword));
    ui.m_pComNetMode->setCurrentIndex(dhcp ? 0 : 1);
    if (!dhcp)
    {
        ui.m_pEditIP->setText(start);
        ui.m_pEditGateway->setText(QStringLiteral("127.0.0.254"));
        ui.m_pEditNetMask->setText(QStringLiteral("255.0.0.0"));
    }
    ui.m_pEditWebPort->setText(webPort);
}

std::shared_ptr<SimDevice> TestNetworkE2e::SimOf(DeviceInfo* device)
{
    // Bound by address while the table and devsim agree; the device may move afterwards.
    if (!m_sims.contains(device))
        m_sims.insert(device, device ? m_e2e.Sim().fleet().findByIp(device->GetIp().toStdString()) : nullptr);
    return m_sims.value(device);
}

// Call after a search and before the batch. A lookup by address after the move would trust the
// very cell under test: a row showing another device's address would find that device and seem
// right.
void TestNetworkE2e::BindAll(SearchFrame& page)
{
    m_sims.clear();
    for (DeviceInfo* d : page.CurrentModel()->Devices())
        SimOf(d);
}

QStringList TestNetworkE2e::SimIps()
{
    QStringList ips;
    for (const auto& d : m_e2e.Sim().fleet().devices())
        ips << QString::fromStdString(d->ip());
    ips.sort();
    return ips;
}

void TestNetworkE2e::changeTwentyDevices_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("dhcp");
    QTest::newRow("private protocol, static range") << PATH_PRIVATE << false;
    QTest::newRow("private protocol, DHCP") << PATH_PRIVATE << true;
    QTest::newRow("multi-device update, static range") << PATH_MULTI << false;
    QTest::newRow("multi-device update, DHCP") << PATH_MULTI << true;
    QTest::newRow("ONVIF set, static range") << PATH_ONVIF << false;
    QTest::newRow("ONVIF set, DHCP") << PATH_ONVIF << true;
}

void TestNetworkE2e::changeTwentyDevices()
{
    QFETCH(Path, path);
    QFETCH(bool, dhcp);
    if (!m_e2e.HasSide(path == PATH_PRIVATE ? "zovad" : path == PATH_MULTI ? "multidev" : "onvif"))
        QFAIL("devsim was built without the side this path needs");
    std::unique_ptr<Page> p = Open(path);
    QVERIFY(p);
    SearchFrame& page = p->page;
    QCOMPARE(page.CurrentModel()->rowCount(), kDevices);
    // Taken before the click: a DHCP change is expected to leave these addresses as they are.
    const QStringList before = SimIps();
    BindAll(page);

    CheckAll(page);
    const int range = m_nRange++;
    QVERIFY(range < kLastRange);
    const QString start = QStringLiteral("127.0.%1.1").arg(range);
    // The port follows the range, for instance 8060 for 127.0.60.x, so a value left over from an
    // earlier row cannot satisfy the check below.
    const QString webPort = QString::number(8000 + range);
    Fill(page, dhcp, start, webPort);
    MessageSink sink;
    page.Form()->m_pBtnModify->click();
    // No message means the panel's fields were accepted. The batch must already be running when
    // click() returns, and the filter box stays disabled until it ends.
    QCOMPARE(sink.Count(), 0);
    QVERIFY(page.IsBatchRunning());
    QVERIFY(!p->toolBar.GetFilterCombo()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!page.IsBatchRunning(), kBatchMs);
    QVERIFY(p->toolBar.GetFilterCombo()->isEnabled());

    // The devices really changed, each to its own address of the range, in table order.
    QStringList expected;
    for (int i = 0; i < kDevices; ++i)
        expected << QStringLiteral("127.0.%1.%2").arg(range).arg(i + 1);
    // The multi-device path reports a status built from the event and the wrapper's result code,
    // while the other two paths report plain STATUS_OK.
    const int okStatus =
        path == PATH_MULTI ? MultiResultStatus(EVENT_UPDATE_RESULT, WRAPPER_SUCCESS) : STATUS_OK;
    QStringList tableIps;
    for (DeviceInfo* d : page.CurrentModel()->Devices())
    {
        // Printed before the comparison, because a failing QCOMPARE leaves the test at once.
        if (d->Status(10) != okStatus && qEnvironmentVariableIsSet("H10_DEBUG"))
            qDebug() << d->GetIp()
                     << QString::fromStdString(m_e2e.Sim().command("log " + d->GetIp().toStdString()));
        QCOMPARE(d->Status(10), okStatus);
        const auto sim = SimOf(d);
        QVERIFY(sim);
        const SimDeviceState s = sim->snapshot();
        // The device's numbers differ from the mode box's: static is index 1 in the panel but
        // netMode 2 on the device, while DHCP is 0 in both.
        QCOMPARE(s.netMode, dhcp ? 0 : 2);
        // The ONVIF port is checked in onvifQueryFillsThePanel(), which polls for it after the
        // batch has ended.
        if (path != PATH_ONVIF)
            QCOMPARE(s.webPort, webPort.toInt());
        if (!dhcp)
        {
            QCOMPARE(s.netmask, std::string("255.0.0.0"));
            QCOMPARE(s.gateway, std::string("127.0.0.254"));
        }
        // The table shows where the device is now.
        QCOMPARE(d->GetIp(), QString::fromStdString(s.ip));
        tableIps << d->GetIp();
    }
    std::sort(tableIps.begin(), tableIps.end());
    std::sort(expected.begin(), expected.end());
    // Both sides are sorted, so a static change must leave the fleet on exactly the addresses .1
    // to .20 of the range.
    QCOMPARE(SimIps(), dhcp ? before : expected);

    // A new search finds every device again, at its new address.
    m_e2e.Retarget();
    if (path == PATH_ONVIF)
        page.SetProtocolView(1);
    else
        page.StartSearch();
    QVERIFY(SearchE2e::WaitSearchEnd(page, kSearchMs));
    QStringList found = SearchE2e::RowIps(page.CurrentModel());
    found.sort();
    QCOMPARE(found, SimIps());
    p->toolBar.GetProtocolCombo()->setCurrentIndex(0);
}

void TestNetworkE2e::badFieldTouchesNoDevice()
{
    std::unique_ptr<Page> p = Open(PATH_PRIVATE);
    QVERIFY(p);
    SearchFrame& page = p->page;
    QCOMPARE(page.CurrentModel()->rowCount(), kDevices);
    page.show();
    // The focus check below needs an active window, since QApplication::focusWidget() is null
    // without one.
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    const QStringList before = SimIps();
    CheckAll(page);
    // 20 devices from .250 run out of the /24 at .254.
    Fill(page, false, QStringLiteral("127.0.80.250"), QString());
    page.Form()->m_pEditNetMask->setText(QStringLiteral("255.255.255.0"));
    page.Form()->m_pEditGateway->setText(QStringLiteral("127.0.80.1"));
    MessageSink sink;
    page.Form()->m_pBtnModify->click();
    QCOMPARE(sink.Count(), 1);
    QCOMPARE(sink.Last().textId, 104);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page.Form()->m_pEditIP));
    QVERIFY(!page.IsBatchRunning());
    // Gives a change sent by mistake time to reach a device before the addresses are compared.
    QTest::qWait(300);
    QCOMPARE(SimIps(), before);
    for (DeviceInfo* d : page.CurrentModel()->Devices())
        QCOMPARE(d->Status(10), int(STATUS_NONE));
}

// Status and address are expected separately, because a device can take the change and then lose
// the reply: its row shows a failure although its address has moved. A refused password or set
// leaves the address alone.
void TestNetworkE2e::droppedAndRefusingDevicesEndTheBatch_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("fault"); // devsim command for the first device, "%1" its address
    QTest::addColumn<bool>("changed");  // the faulty device took the change all the same
    QTest::addColumn<int>("faultStatus");
    QTest::newRow("private protocol: drops after taking the change")
        << PATH_PRIVATE << "set %1 op.net.drop_after_change \"1\"" << true << int(STATUS_FAILED);
    QTest::newRow("private protocol: refuses the password")
        << PATH_PRIVATE << "set %1 password \"Other123\"" << false << int(STATUS_FAILED);
    QTest::newRow("multi-device: reply cut in the middle")
        << PATH_MULTI << "set %1 drop_mid_reply true" << true
        << MultiResultStatus(EVENT_UPDATE_RESULT, WRAPPER_NO_RESPONSE);
    QTest::newRow("multi-device: refuses the password")
        << PATH_MULTI << "set %1 password \"Other123\"" << false
        << MultiResultStatus(EVENT_UPDATE_RESULT, WRAPPER_NEED_AUTH);
    QTest::newRow("ONVIF: refuses the set")
        << PATH_ONVIF << "set %1 op.onvif.fault \"SetNetworkInterfaces\"" << false << int(STATUS_FAILED);
}

void TestNetworkE2e::droppedAndRefusingDevicesEndTheBatch()
{
    QFETCH(Path, path);
    QFETCH(QString, fault);
    QFETCH(bool, changed);
    QFETCH(int, faultStatus);
    std::unique_ptr<Page> p = Open(path);
    QVERIFY(p);
    SearchFrame& page = p->page;
    QCOMPARE(page.CurrentModel()->rowCount(), kDevices);
    BindAll(page);
    DeviceInfo* faulty = page.CurrentModel()->Devices().first();
    // Bound before the batch, so the device can still be reached through this pointer if its
    // address changes.
    const auto sim = SimOf(faulty);
    QVERIFY(sim);
    const std::string oldIp = sim->ip();
    const std::string reply = m_e2e.Sim().command(fault.arg(QString::fromStdString(oldIp)).toStdString());
    QCOMPARE(QString::fromStdString(reply), QStringLiteral("OK"));

    CheckAll(page);
    const int range = m_nRange++;
    Fill(page, false, QStringLiteral("127.0.%1.1").arg(range), QString());
    page.Form()->m_pBtnModify->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.IsBatchRunning(), kBatchMs);
    QVERIFY(page.Form()->m_pBtnModify->isEnabled());
    QCOMPARE(faulty->Status(10), faultStatus);
    QCOMPARE(sim->ip() != oldIp, changed);
    int moved = 0;
    for (DeviceInfo* d : page.CurrentModel()->Devices())
    {
        if (d == faulty)
            continue;
        // rfind() from position 0 can match only at the start, which makes this a prefix test.
        // SimOf() gives the device bound before the batch, whatever its address is now.
        QCOMPARE(SimOf(d)->ip().rfind(QStringLiteral("127.0.%1.").arg(range).toStdString(), 0), size_t(0));
        ++moved;
    }
    QCOMPARE(moved, kDevices - 1);

    // Undo the fault for the next case.
    for (const char* undo : {"set %1 op.net.drop_after_change \"0\"", "set %1 password \"Admin1234\"",
                             "set %1 drop_mid_reply false", "set %1 op.onvif.fault \"\""})
        m_e2e.Sim().command(QString::fromLatin1(undo).arg(QString::fromStdString(sim->ip())).toStdString());
    p->toolBar.GetProtocolCombo()->setCurrentIndex(0);
}

void TestNetworkE2e::onvifQueryFillsThePanel()
{
    std::unique_ptr<Page> p = Open(PATH_ONVIF);
    QVERIFY(p);
    SearchFrame& page = p->page;
    QCOMPARE(page.CurrentModel()->rowCount(), kDevices);
    CheckBoxTableView* view = page.CurrentView();
    const QModelIndex index = view->model()->index(0, 2);
    view->setCurrentIndex(index);
    // The handler is called directly after the row is made current, standing in for a mouse click.
    page.onClickTableView(index);
    DeviceInfo* device = page.GetCurrentDevice();
    QVERIFY(device);
    // Drops bindings made from an earlier table, so that SimOf() looks this device up by its
    // present address.
    m_sims.clear();
    const auto sim = SimOf(device);
    QVERIFY(sim);
    // The device's settings change behind the program's back; the query brings them in.
    QCOMPARE(m_e2e.Sim().command("set " + sim->ip() + " gateway \"127.0.0.253\""), std::string("OK"));
    QCOMPARE(m_e2e.Sim().command("set " + sim->ip() + " netmask \"255.255.0.0\""), std::string("OK"));
    Ui_SearchFrame& ui = *page.Form();
    ui.m_pEditUserName->setText(QStringLiteral("admin"));
    ui.m_pEditPassword->setText(QString::fromLatin1(kPassword));
    // Shows that the field does not hold the new gateway yet; otherwise the comparison after the
    // query would prove nothing.
    QVERIFY(ui.m_pEditGateway->text() != QStringLiteral("127.0.0.253"));
    ui.m_pBtnQuery->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.IsBatchRunning(), kBatchMs);
    QCOMPARE(device->Status(10), int(STATUS_QUERY_OK));
    QCOMPARE(ui.m_pEditGateway->text(), QStringLiteral("127.0.0.253"));
    QCOMPARE(ui.m_pEditNetMask->text(), QStringLiteral("255.255.0.0"));
    QCOMPARE(ui.m_pEditIP->text(), QString::fromStdString(sim->ip()));

    // And the set, from the filled panel, changes the device.
    ui.m_pEditWebPort->setText(QStringLiteral("8090"));
    ui.m_pBtnModify->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.IsBatchRunning(), kBatchMs);
    QCOMPARE(device->Status(10), int(STATUS_OK));
    // Polls, because the new port may show in the simulator slightly after the batch has ended.
    QTRY_COMPARE(sim->snapshot().webPort, 8090);
    m_e2e.Sim().command("set " + sim->ip() + " netmask \"255.0.0.0\"");
    m_e2e.Sim().command("set " + sim->ip() + " gateway \"127.0.0.254\"");
    p->toolBar.GetProtocolCombo()->setCurrentIndex(0);
}

QTEST_MAIN(TestNetworkE2e)
#include "test_network_e2e.moc"
