#include "app/LineEdit.h"
#include "app/MessageSink.h"
#include "app/ToolBarFrame.h"
#include "app/WebPageOpener.h"
#include "core/AppEvents.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "engine/DeviceStatus.h"
#include "engine/WorkThreadPool.h"
#include "pages/search/SearchFrame.h"
#include "pages/search/SearchFrameUi.h"
#include "tests/app/ShellTestEnv.h"
#include "tests/devicetable/TestDevices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <mutex>

namespace
{

int NoSearch(const SearchDevParam*)
{
    return 1;
}
int NoOnvifStart(SearchDevParam*)
{
    return 0;
}
void NoOnvifStop(int* handle)
{
    *handle = 0;
}
int NoMultiStart(const char*, DevLibJsonCallback, void*)
{
    return 0;
}
void NoMultiStop(int) {}

// What the panel queued: the task kind and the network arguments each device carried.
struct Queued
{
    QString kind;
    DeviceInfo* device;
    NetworkArgs args;
};
std::mutex g_mutex;
QList<Queued> g_queued;

template <const char* Kind> void RecordTask(void* arg)
{
    auto* device = static_cast<DeviceInfo*>(arg);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_queued << Queued{QString::fromLatin1(Kind), device, device->m_netArgs};
    }
    device->SetSlotStatus(10, 5);
    device->RowState(PAGE_SEARCH).page->RemoveWorkDevice(device, true, true);
}
const char kModify[] = "modify";
const char kOnvifSet[] = "onvif-set";
const char kOnvifQuery[] = "onvif-query";

QList<Queued> TakeQueued()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QList<Queued> out;
    out.swap(g_queued);
    return out;
}

QList<DeviceInfo*> NewDevices(int count)
{
    QList<DeviceInfo*> devices;
    for (int i = 0; i < count; ++i)
    {
        auto* device = new DeviceInfo(nullptr);
        SearchDevRsp& r = device->m_searchRsp;
        TestDevices::SetText(r.ip, sizeof r.ip, QStringLiteral("192.168.1.%1").arg(100 + i));
        TestDevices::SetText(r.mac, sizeof r.mac,
                             QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 16, QLatin1Char('0')));
        TestDevices::SetText(r.netmask, sizeof r.netmask, QStringLiteral("255.255.255.0"));
        TestDevices::SetText(r.gateway, sizeof r.gateway, QStringLiteral("192.168.1.1"));
        r.mediaPort = 9000;
        r.webPort = 80;
        r.netMode = 2;
        devices << device;
    }
    return devices;
}

// The group layout (row or grid) that holds a widget; null when none does.
QLayout* Holder(QGroupBox* group, QWidget* widget)
{
    QLayout* column = group->layout();
    for (int i = 0; column && i < column->count(); ++i)
    {
        QLayout* inner = column->itemAt(i)->layout();
        if (inner && inner->indexOf(widget) >= 0)
            return inner;
    }
    return nullptr;
}

} // namespace

// The search page's bottom panel: its two arrangements, the batches over the checked devices
// or the current row, the checks before any device is touched, captions and the web link.
class TestSearchPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void arrangementByWidth_data();
    void arrangementByWidth();
    void staticRangeOverCheckedDevices();
    void badFieldRefusedBeforeAnyDevice_data();
    void badFieldRefusedBeforeAnyDevice();
    void currentRowDhcp();
    void onvifViewQueriesAndSets();
    void captionsFollowBatchModeAndLanguage();
    void searchHidesPanelAndDoubleClickSignals();
    void webLinkByHttpsFlag();

private:
    void Load(int edition)
    {
        m_env.Load(edition, {QStringLiteral("ENU.xml")}, 0, 1);
        LKAppSetting::Instance()->m_nCurProtocol = 1;
    }
    void CheckAll(SearchFrame& page)
    {
        CheckBoxTableModel* model = page.CurrentModel();
        TableViewSortProxy* proxy = model->GetSortProxy();
        for (int row = 0; row < proxy->rowCount(); ++row)
            model->SetCheckState(proxy->index(row, 0), Qt::Checked);
        model->UpdateCheckedList();
        // As the header's box does when clicked.
        page.CurrentView()->updateHeadCheckStateToModel(Qt::Checked);
    }
    void ClickRow(SearchFrame& page, int row, int column = 2)
    {
        CheckBoxTableView* view = page.CurrentView();
        const QModelIndex index = view->model()->index(row, column);
        view->setCurrentIndex(index);
        page.onClickTableView(index);
    }

    ShellTestEnv m_env;
    std::unique_ptr<WorkThreadPool> m_pool;
    QList<DeviceInfo*> m_devices;
};

void TestSearchPanel::initTestCase()
{
    SearchFrame::SetLibraryCalls({&NoSearch, &NoOnvifStart, &NoOnvifStop, &NoMultiStart, &NoMultiStop});
    SearchFrame::SetPanelTasks({&RecordTask<kModify>, &RecordTask<kOnvifSet>, &RecordTask<kOnvifQuery>});
    m_pool = std::make_unique<WorkThreadPool>(4);
    BatchPage::SetTaskPool(m_pool.get());
}

void TestSearchPanel::cleanupTestCase()
{
    BatchPage::SetTaskPool(nullptr);
    m_pool->Stop();
    SearchFrame::SetPanelTasks(SearchFrame::RealPanelTasks());
    SearchFrame::SetLibraryCalls(SearchFrame::RealLibraryCalls());
}

void TestSearchPanel::init()
{
    Load(0);
    TakeQueued();
    m_devices = NewDevices(3);
}

void TestSearchPanel::cleanup()
{
    // Through the list, so that every device of the case is retired, also one never listed.
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    DeviceInfoMng::Instance()->SetDevices({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestSearchPanel::arrangementByWidth_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("mode");
    QTest::newRow("1579 px: grids") << 0 << 1579 << int(SearchFrame::LAYOUT_GRID);
    QTest::newRow("1580 px: rows") << 0 << 1580 << int(SearchFrame::LAYOUT_ROW);
    QTest::newRow("DNS edition, grids") << 31 << 1000 << int(SearchFrame::LAYOUT_GRID);
    QTest::newRow("DNS edition, rows") << 31 << 1700 << int(SearchFrame::LAYOUT_ROW);
}

void TestSearchPanel::arrangementByWidth()
{
    QFETCH(int, edition);
    QFETCH(int, width);
    QFETCH(int, mode);
    Load(edition);
    SearchFrame page;
    page.resize(width, 466);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.LayoutModeNow(), mode);
    Ui_SearchFrame& ui = *page.Form();
    const bool grid = mode == SearchFrame::LAYOUT_GRID;
    QLayout* user = Holder(ui.m_pGroupUserInfo, ui.m_pEditPassword);
    QLayout* net = Holder(ui.m_pGroupDevInfo, ui.m_pComNetMode);
    QVERIFY(user && net);
    QCOMPARE(qobject_cast<QGridLayout*>(user) != nullptr, grid);
    QCOMPARE(qobject_cast<QGridLayout*>(net) != nullptr, grid);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.m_pEditIP, ui.m_pEditGateway, ui.m_pLabelNetWorkMode})
        QCOMPARE(Holder(ui.m_pGroupDevInfo, w), net); // all in one arrangement
    const bool dns = edition == 31;
    QCOMPARE(Holder(ui.m_pGroupDevInfo, ui.m_pEditDNS2) == net, dns);
    QCOMPARE(ui.m_pEditDNS1->isHidden(), !dns);
    QCOMPARE(ui.m_pLabelDNS1->text(), QStringLiteral("DNS1")); // the form's own caption stays
    if (grid)
    {
        int row = -1, column = -1, rs = 0, cs = 0;
        auto* g = static_cast<QGridLayout*>(net);
        g->getItemPosition(g->indexOf(ui.m_pComNetMode), &row, &column, &rs, &cs);
        QCOMPARE(row, 1);
        QCOMPARE(column, 5);
    }
    // And back.
    page.resize(grid ? 1600 : 1200, 466);
    QTRY_COMPARE(page.LayoutModeNow(), int(grid ? SearchFrame::LAYOUT_ROW : SearchFrame::LAYOUT_GRID));
}

void TestSearchPanel::staticRangeOverCheckedDevices()
{
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    QCOMPARE(page.NormalModel()->Devices(), m_devices);
    CheckAll(page);
    QVERIFY(page.IsBatchMode());
    QVERIFY(page.IsPanelShown());
    Ui_SearchFrame& ui = *page.Form();
    QCOMPARE(ui.m_pLableIP->text(), ShellTestEnv::Text(QStringLiteral("ENU.xml"), 45));
    ui.m_pComNetMode->setCurrentIndex(1);
    ui.m_pEditIP->setText(QStringLiteral("192.168.1.253"));
    ui.m_pEditGateway->setText(QStringLiteral("192.168.1.1"));
    ui.m_pEditNetMask->setText(QStringLiteral("255.255.0.0"));
    ui.m_pEditWebPort->setText(QStringLiteral("8080"));
    ui.m_pEditUserName->setText(QStringLiteral("installer"));
    ui.m_pEditPassword->setText(QStringLiteral("pw"));

    MessageSink sink;
    QTest::mouseClick(ui.m_pBtnModify, Qt::LeftButton);
    QCOMPARE(sink.Count(), 0);
    QTRY_VERIFY(!page.IsBatchRunning());
    QVERIFY(ui.m_pBtnModify->isEnabled());
    QVERIFY(toolBar.GetFilterCombo()->isEnabled());
    const QList<Queued> queued = TakeQueued();
    QCOMPARE(queued.size(), 3);
    QStringList ips;
    for (const Queued& q : queued)
    {
        ips << q.args.strNewIp;
        QCOMPARE(q.kind, QStringLiteral("modify"));
        QCOMPARE(q.args.nNetMode, 2);
        QCOMPARE(q.args.nWebPort, uint16_t(8080));
        QCOMPARE(q.args.nNewMediaPort, uint16_t(9000)); // empty: the device's own
        QCOMPARE(q.args.strNewMask, QStringLiteral("255.255.0.0"));
        QCOMPARE(q.device->m_loginArgs.strUser, QStringLiteral("installer"));
    }
    ips.sort();
    // Carried over the .255/.0 pair in a /16, in checked order.
    QCOMPARE(ips, QStringList({"192.168.1.253", "192.168.1.254", "192.168.2.1"}));
    for (DeviceInfo* d : m_devices)
        QCOMPARE(d->Status(10), 5);
}

void TestSearchPanel::badFieldRefusedBeforeAnyDevice_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("webPort");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("focused");
    QTest::newRow("range runs out of a /24") << "192.168.1.253"
                                             << ""
                                             << "192.168.1.1"
                                             << "255.255.255.0"
                                             << "m_pEditIP";
    QTest::newRow("web port 0") << "192.168.1.20"
                                << "0"
                                << "192.168.1.1"
                                << "255.255.255.0"
                                << "m_pEditWebPort";
    QTest::newRow("gateway 0.0.0.0") << "192.168.1.20"
                                     << ""
                                     << "0.0.0.0"
                                     << "255.255.255.0"
                                     << "m_pEditGateway";
    QTest::newRow("mask with a hole") << "192.168.1.20"
                                      << ""
                                      << "192.168.1.1"
                                      << "255.0.255.0"
                                      << "m_pEditNetMask";
}

void TestSearchPanel::badFieldRefusedBeforeAnyDevice()
{
    QFETCH(QString, ip);
    QFETCH(QString, webPort);
    QFETCH(QString, gateway);
    QFETCH(QString, mask);
    QFETCH(QString, focused);
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    CheckAll(page);
    Ui_SearchFrame& ui = *page.Form();
    ui.m_pComNetMode->setCurrentIndex(1);
    ui.m_pEditIP->setText(ip);
    ui.m_pEditWebPort->setText(webPort);
    ui.m_pEditGateway->setText(gateway);
    ui.m_pEditNetMask->setText(mask);
    MessageSink sink;
    ui.m_pBtnModify->click();
    QCOMPARE(sink.Count(), 1);
    QCOMPARE(sink.Last().textId, 104);
    QCOMPARE(sink.Last().titleId, 6);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QVERIFY(!page.IsBatchRunning());
    QVERIFY(toolBar.GetFilterCombo()->isEnabled());
    QTest::qWait(50);
    QVERIFY(TakeQueued().isEmpty());
    for (DeviceInfo* d : m_devices)
    {
        QCOMPARE(d->Status(10), int(STATUS_NONE));
        QCOMPARE(d->RowState(PAGE_SEARCH).page, nullptr);
    }
}

void TestSearchPanel::currentRowDhcp()
{
    SearchFrame page;
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    ClickRow(page, 1);
    QVERIFY(page.IsPanelShown());
    QVERIFY(!page.IsBatchMode());
    Ui_SearchFrame& ui = *page.Form();
    DeviceInfo* current = page.GetCurrentDevice();
    QVERIFY(current);
    QCOMPARE(ui.m_pEditIP->text(), current->GetIp()); // filled from the row
    QCOMPARE(ui.m_pEditPort->text(), QStringLiteral("9000"));
    QCOMPARE(ui.m_pComNetMode->currentIndex(), 1);
    ui.m_pComNetMode->setCurrentIndex(0);
    QVERIFY(!ui.m_pEditIP->isEnabled()); // DHCP: no addresses
    ui.m_pBtnModify->click();
    QTRY_VERIFY(!page.IsBatchRunning());
    const QList<Queued> queued = TakeQueued();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued[0].device, current);
    QCOMPARE(queued[0].args.nNetMode, 0);
    QCOMPARE(queued[0].args.strNewIp, current->GetIp()); // empty argument: the device keeps its own
}

void TestSearchPanel::onvifViewQueriesAndSets()
{
    // The ONVIF view is the tool bar's protocol combo on index 1.
    Load(13);
    ToolBarFrame toolBar;
    toolBar.show();
    SearchFrame page;
    page.SetToolBar(&toolBar);
    toolBar.GetProtocolCombo()->setCurrentIndex(1);
    page.SetProtocolView(1);
    Ui_SearchFrame& ui = *page.Form();
    QVERIFY(!ui.m_pBtnQuery->isHidden());
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    QCOMPARE(page.OnvifModel()->Devices(), m_devices);
    QVERIFY(page.NormalModel()->Devices().isEmpty());
    ClickRow(page, 0);
    QVERIFY(ui.m_pEditPort->isHidden()); // no media port over ONVIF
    ui.m_pBtnQuery->click();
    QTRY_VERIFY(!page.IsBatchRunning());
    QList<Queued> queued = TakeQueued();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued[0].kind, QStringLiteral("onvif-query"));
    ui.m_pEditWebPort->setText(QStringLiteral("8081"));
    ui.m_pBtnModify->click();
    QTRY_VERIFY(!page.IsBatchRunning());
    queued = TakeQueued();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued[0].kind, QStringLiteral("onvif-set"));
    QCOMPARE(queued[0].args.nWebPort, uint16_t(8081));
    toolBar.GetProtocolCombo()->setCurrentIndex(0);
}

void TestSearchPanel::captionsFollowBatchModeAndLanguage()
{
    SearchFrame page;
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    Ui_SearchFrame& ui = *page.Form();
    const QString e = QStringLiteral("ENU.xml");
    QCOMPARE(ui.m_pLableIP->text(), ShellTestEnv::Text(e, 32));
    QCOMPARE(ui.m_pBtnModify->text(), ShellTestEnv::Text(e, 59));
    QCOMPARE(ui.m_pComNetMode->itemText(1), ShellTestEnv::Text(e, 58));
    QCOMPARE(ui.m_pComNetMode->itemData(1).toInt(), 2);
    CheckAll(page);
    QVERIFY(page.IsBatchMode());
    QCoreApplication::postEvent(&page, new QEvent(EVENT_LANGUAGE_CHANGED));
    QCoreApplication::sendPostedEvents(&page);
    QCOMPARE(ui.m_pLableIP->text(), ShellTestEnv::Text(e, 45));
    QVERIFY(!page.IsPanelShown()); // a language change hides the panel
    page.CurrentModel()->SetAllCheckState(0);
    page.CurrentModel()->UpdateCheckedList();
    page.CurrentView()->updateHeadCheckStateToModel(Qt::Unchecked);
    QVERIFY(!page.IsBatchMode());
    QCOMPARE(ui.m_pLableIP->text(), ShellTestEnv::Text(e, 32));
}

void TestSearchPanel::searchHidesPanelAndDoubleClickSignals()
{
    SearchFrame page;
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    ClickRow(page, 0);
    QVERIFY(page.IsPanelShown());
    Ui_SearchFrame& ui = *page.Form();
    ui.m_pEditUserName->setText(QStringLiteral("u1"));
    ui.m_pEditPassword->setText(QStringLiteral("p1"));
    QString user, password;
    page.GetUserPassword(user, password);
    QCOMPARE(user, QStringLiteral("u1"));
    QCOMPARE(password, QStringLiteral("p1"));
    QSignalSpy spy(&page, &SearchFrame::SearchFrameDoubleClick);
    page.OnDoubleClickTableView(page.CurrentView()->model()->index(0, 2));
    QCOMPARE(spy.count(), 1);
    page.StartSearch();
    QVERIFY(!page.IsPanelShown());
    QVERIFY(ui.SearchFrameBottom->isHidden());
    QCOMPARE(page.NormalModel()->rowCount(), 0);
}

void TestSearchPanel::webLinkByHttpsFlag()
{
    QList<QUrl> opened;
    WebPageOpener::SetOpenHook(
        [&opened](const QUrl& url)
        {
            opened << url;
            return true;
        });
    SearchFrame page;
    m_devices[0]->m_searchRsp.webPort = 8080;
    m_devices[1]->m_nHttpsState = 2;
    DeviceInfoMng::Instance()->SetDevices(m_devices);
    ClickRow(page, 0, 2); // not the IP column
    ClickRow(page, 0, 1);
    ClickRow(page, 1, 1);
    WebPageOpener::SetOpenHook(nullptr);
    QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("http://192.168.1.100:8080")),
                                  QUrl(QStringLiteral("https://192.168.1.101:443"))}));
}

QTEST_MAIN(TestSearchPanel)
#include "test_search_panel.moc"
