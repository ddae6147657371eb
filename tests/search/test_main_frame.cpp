#include "app/TitleBarFrame.h"
#include "app/ToolBarFrame.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfoMng.h"
#include "pages/MainFrame.h"
#include "pages/PlaceholderPage.h"
#include "pages/config/ChangePassword.h"
#include "pages/search/SearchFrame.h"
#include "tests/app/ShellTestEnv.h"
#include "tests/pages/RecordingPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <cstring>

namespace
{

QStringList g_calls;
void* g_user = nullptr;

int FakeZovad(const SearchDevParam* p)
{
    g_calls << "zovad";
    g_user = p->user;
    return 1;
}
int FakeOnvifStart(SearchDevParam* p)
{
    g_calls << "onvif";
    g_user = p->user;
    return 7;
}
void FakeOnvifStop(int* handle)
{
    *handle = 0;
}
int FakeMulti(const char*, DevLibJsonCallback, void* user)
{
    g_calls << "multi";
    g_user = user;
    return 9;
}
void FakeMultiStop(int) {}

void DeliverAndEnd(const QList<QByteArray>& ips)
{
    for (const QByteArray& ip : ips)
    {
        SdkSearchRecord r;
        std::memset(&r, 0, sizeof(r));
        std::strncpy(r.ip, ip.constData(), sizeof(r.ip) - 1);
        SearchFrame::OnSdkSearchResult(&r, g_user);
    }
    SearchFrame::OnSdkSearchResult(nullptr, g_user);
    QCoreApplication::processEvents();
}

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Every page but the search page is a recording page.
struct RecordingStack
{
    RecordingPage* pages[MainFrame::PAGE_COUNT] = {};

    MainFrame::PageMaker Maker()
    {
        return [this](int index, QWidget* parent) -> DevicePage*
        {
            pages[index] = new RecordingPage(index, parent);
            return pages[index];
        };
    }
    void ClearCalls()
    {
        for (RecordingPage* page : pages)
        {
            if (page)
                page->ClearCalls();
        }
    }
    // Indices of the pages that got any call.
    QList<int> Called() const
    {
        QList<int> called;
        for (int i = 0; i < MainFrame::PAGE_COUNT; ++i)
        {
            if (pages[i] && !pages[i]->Calls().isEmpty())
                called << i;
        }
        return called;
    }
};

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesAtTheirIndices();
    void pageButtonsAndFilters();
    void filterWhileLoginPageShownChangesNothing();
    void protocolViewLeavesOnlySearch();
    void doubleClickOpensLoginPage();
    void frameMovesAndResizes();
    void everyPageGetsToolBarAndReload();
    void filterReachesOnlyTheShownPage_data();
    void filterReachesOnlyTheShownPage();
    void loginPageGetsShowDeviceAndCredentials();
    void osdSliderJumpsToTheClick();

private:
    ShellTestEnv m_env;
};

void TestMainFrame::initTestCase()
{
    // Has to happen before the first MainFrame is built, because its constructor already starts a
    // search.
    SearchFrame::SetLibraryCalls({&FakeZovad, &FakeOnvifStart, &FakeOnvifStop, &FakeMulti, &FakeMultiStop});
}

void TestMainFrame::init()
{
    g_calls.clear();
    m_env.Load(0, {QStringLiteral("ENU.xml")}, 0, 1);
    // Set after Load, so this value stands whatever Load leaves there.
    LKAppSetting::Instance()->m_nCurProtocol = 1;
}

void TestMainFrame::cleanup()
{
    // The device list is a singleton that outlives the frame, so devices from one test would
    // otherwise still be there in the next.
    DeviceInfoMng::Instance()->SetDevices({});
}

void TestMainFrame::pagesAtTheirIndices()
{
    MainFrame frame;
    // The first search runs at construction, before the window is shown.
    QCOMPARE(g_calls, QStringList{"zovad"});
    const char* names[] = {"SearchFrame",       "UpgradeFrame", "LoginFrame",          "DeviceInfoFrame",
                           "ImportExportFrame", "ExportExcel",  "ExtranetsearchFrame", "ChangePassword",
                           "StreamConfigFrame", "OSDConfig",    "RecoveryDevice",      "InitialDevice",
                           "RebootDevice",      "ChangeDevice", "DeveloperPage",       "AutoUpgrade"};
    QCOMPARE(frame.Stack()->count(), MainFrame::PAGE_COUNT);
    for (int i = 0; i < MainFrame::PAGE_COUNT; ++i)
    {
        QCOMPARE(frame.Stack()->widget(i)->objectName(), QString::fromLatin1(names[i]));
        if (i == MainFrame::PAGE_CHANGE_PASSWORD)
            QVERIFY(qobject_cast<ChangePassword*>(frame.Stack()->widget(i)));
        else if (i != MainFrame::PAGE_SEARCH)
            QVERIFY(qobject_cast<PlaceholderPage*>(frame.Stack()->widget(i)));
    }
    QCOMPARE(frame.Stack()->currentIndex(), 0);
    QCOMPARE(qobject_cast<PlaceholderPage*>(frame.Page(MainFrame::PAGE_STREAM))->Caption(),
             QStringLiteral("E171"));
    // The search page reaches the tool bar: it is off until the search ends.
    QVERIFY(!frame.ToolBar()->GetFilterCombo()->isEnabled());
    DeliverAndEnd({"127.0.0.2"});
    QVERIFY(frame.ToolBar()->GetFilterCombo()->isEnabled());
}

void TestMainFrame::pageButtonsAndFilters()
{
    MainFrame frame;
    DeliverAndEnd({});
    ToolBarFrame* bar = frame.ToolBar();
    bar->TabButton(ToolBarFrame::TabUpgrade)->click();
    QCOMPARE(frame.Stack()->currentIndex(), int(MainFrame::PAGE_UPGRADE));
    QVERIFY(bar->GetProtocolCombo()->isHidden());
    const int full = bar->GetFilterCombo()->count();
    bar->TabButton(ToolBarFrame::TabStream)->click();
    QCOMPARE(frame.Stack()->currentIndex(), int(MainFrame::PAGE_STREAM));
    QVERIFY(bar->GetFilterCombo()->count() < full); // the stream page's reduced list
    bar->TabButton(ToolBarFrame::TabReboot)->click();
    QCOMPARE(frame.Stack()->currentIndex(), int(MainFrame::PAGE_REBOOT));
    QCOMPARE(bar->GetFilterCombo()->count(), full);

    // Back on the search page the tab starts a search and the filter reaches its table.
    g_calls.clear();
    bar->TabButton(ToolBarFrame::TabSearch)->click();
    QCOMPARE(frame.Stack()->currentIndex(), 0);
    QCOMPARE(g_calls, QStringList{"zovad"});
    DeliverAndEnd({"127.0.0.2", "127.0.0.3"});
    bar->GetFilterEdit()->setText(QStringLiteral("0.3"));
    QCOMPARE(frame.SearchPage()->CurrentModel()->m_strFilterText, QStringLiteral("0.3"));
    QCOMPARE(frame.SearchPage()->CurrentModel()->GetSortProxy()->rowCount(), 1);
}

void TestMainFrame::filterWhileLoginPageShownChangesNothing()
{
    MainFrame frame;
    DeliverAndEnd({"127.0.0.2"});
    ToolBarFrame* bar = frame.ToolBar();
    bar->TabButton(ToolBarFrame::TabConfig)->click();
    QCOMPARE(frame.Stack()->currentIndex(), int(MainFrame::PAGE_LOGIN));
    bar->GetFilterEdit()->setText(QStringLiteral("nothing matches this"));
    QCOMPARE(frame.SearchPage()->CurrentModel()->GetSortProxy()->rowCount(), 1);
    QVERIFY(frame.SearchPage()->CurrentModel()->m_strFilterText.isEmpty());
}

void TestMainFrame::protocolViewLeavesOnlySearch()
{
    m_env.Load(13, {QStringLiteral("ENU.xml")}, 0, 1);
    MainFrame frame;
    DeliverAndEnd({});
    ToolBarFrame* bar = frame.ToolBar();
    QVERIFY(!bar->GetProtocolCombo()->isHidden());
    g_calls.clear();
    bar->GetProtocolCombo()->setCurrentIndex(1);
    QCOMPARE(g_calls, QStringList{"onvif"});
    QVERIFY(bar->TabButton(ToolBarFrame::TabUpgrade)->isHidden());
    QVERIFY(!bar->TabButton(ToolBarFrame::TabSearch)->isHidden());
    DeliverAndEnd({"127.0.0.5"});
    QCOMPARE(frame.SearchPage()->OnvifModel()->rowCount(), 1);
    bar->GetProtocolCombo()->setCurrentIndex(0);
    QVERIFY(!bar->TabButton(ToolBarFrame::TabUpgrade)->isHidden());
    QCOMPARE(g_calls.last(), QStringLiteral("zovad"));
}

void TestMainFrame::doubleClickOpensLoginPage()
{
    MainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    DeliverAndEnd({"127.0.0.2", "127.0.0.3"});
    CheckBoxTableView* view = frame.SearchPage()->CurrentView();
    const QModelIndex cell = view->model()->index(1, 2);
    view->setCurrentIndex(cell);
    QSignalSpy clicked(view, &QAbstractItemView::doubleClicked);
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(frame.Stack()->currentIndex(), int(MainFrame::PAGE_LOGIN));
    QVERIFY(frame.ToolBar()->TabButton(ToolBarFrame::TabConfig)->isChecked());
}

void TestMainFrame::frameMovesAndResizes()
{
    MainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(frame.IsMaximized()); // every edition but 20 and 40 opens maximised
    frame.ToggleMaximize();
    QVERIFY(!frame.IsMaximized());
    // Lowers the minimum so that neither the 600 x 450 size nor the resize below is held back by
    // it.
    frame.setMinimumSize(400, 300);
    frame.setGeometry(50, 40, 600, 450);
    // Read back instead of assumed, since the window system may not grant exactly the geometry
    // asked for.
    const QRect start = frame.geometry();

    // A press on the left edge and a drag resize; the right edge stays.
    SendMouse(&frame, QEvent::MouseMove, QPoint(2, 200), Qt::NoButton);
    QCOMPARE(frame.cursor().shape(), Qt::SizeHorCursor);
    SendMouse(&frame, QEvent::MouseButtonPress, QPoint(2, 200), Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseMove, QPoint(-28, 200), Qt::LeftButton); // decides: resize
    // The move before this one only settles the kind of drag; this one applies it. The pointer
    // went from x = 2 to x = -28, so the left edge is expected 30 pixels further left.
    SendMouse(&frame, QEvent::MouseMove, QPoint(-28, 200), Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseButtonRelease, QPoint(-28, 200), Qt::NoButton);
    QCOMPARE(frame.geometry().left(), start.left() - 30);
    QCOMPARE(frame.geometry().right(), start.right());

    // A press in the title strip and a drag move the window.
    const QRect before = frame.geometry();
    SendMouse(&frame, QEvent::MouseButtonPress, QPoint(200, 20), Qt::LeftButton);
    // A move without any distance settles that this is a window move, so the next one carries the
    // full offset of (230 - 200, 60 - 20) = (30, 40).
    SendMouse(&frame, QEvent::MouseMove, QPoint(200, 20), Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseMove, QPoint(230, 60), Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseButtonRelease, QPoint(230, 60), Qt::NoButton);
    QCOMPARE(frame.geometry().topLeft(), before.topLeft() + QPoint(30, 40));
    QCOMPARE(frame.geometry().size(), before.size());

    // A press on the page does nothing.
    const QRect still = frame.geometry();
    SendMouse(&frame, QEvent::MouseButtonPress, QPoint(200, 300), Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseMove, QPoint(260, 340), Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseButtonRelease, QPoint(260, 340), Qt::NoButton);
    QCOMPARE(frame.geometry(), still);

    // A double click on the title bar maximises.
    QTest::mouseDClick(frame.TitleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 25));
    QVERIFY(frame.IsMaximized());
}

void TestMainFrame::everyPageGetsToolBarAndReload()
{
    RecordingStack stack;
    MainFrame frame(nullptr, stack.Maker());
    for (int i = 0; i < MainFrame::PAGE_COUNT; ++i)
    {
        if (i == MainFrame::PAGE_SEARCH)
            continue;
        QVERIFY(stack.pages[i]);
        QCOMPARE(frame.Page(i), stack.pages[i]);
        QCOMPARE(frame.Stack()->widget(i), stack.pages[i]);
        // The login page runs no batch and gets no tool bar.
        const bool login = i == MainFrame::PAGE_LOGIN;
        QCOMPARE(stack.pages[i]->Count("SetToolBar"), login ? 0 : 1);
        QCOMPARE(stack.pages[i]->ToolBar(), login ? nullptr : frame.ToolBar());
    }

    // The end of a search changes the device list: every page reloads, once.
    stack.ClearCalls();
    DeliverAndEnd({"127.0.0.2", "127.0.0.3"});
    for (int i = 0; i < MainFrame::PAGE_COUNT; ++i)
    {
        if (i == MainFrame::PAGE_SEARCH)
            continue;
        QCOMPARE(stack.pages[i]->Calls(), QStringList{"ReloadDevices"});
        QCOMPARE(stack.pages[i]->Reloaded().size(), 2);
    }
    stack.ClearCalls();
    frame.ToolBar()->TabButton(ToolBarFrame::TabSearch)->click();
    QCOMPARE(stack.pages[MainFrame::PAGE_UPGRADE]->Calls(), QStringList{"ReloadDevices"});
    QVERIFY(stack.pages[MainFrame::PAGE_UPGRADE]->Reloaded().isEmpty()); // emptied at the start
}

void TestMainFrame::filterReachesOnlyTheShownPage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("page");
    QTest::newRow("upgrade") << int(ToolBarFrame::TabUpgrade) << int(MainFrame::PAGE_UPGRADE);
    QTest::newRow("password") << int(ToolBarFrame::TabChangePassword) << int(MainFrame::PAGE_CHANGE_PASSWORD);
    QTest::newRow("stream") << int(ToolBarFrame::TabStream) << int(MainFrame::PAGE_STREAM);
    QTest::newRow("OSD") << int(ToolBarFrame::TabOSD) << int(MainFrame::PAGE_OSD);
    QTest::newRow("reboot") << int(ToolBarFrame::TabReboot) << int(MainFrame::PAGE_REBOOT);
}

void TestMainFrame::filterReachesOnlyTheShownPage()
{
    QFETCH(int, tab);
    QFETCH(int, page);
    RecordingStack stack;
    MainFrame frame(nullptr, stack.Maker());
    DeliverAndEnd({"127.0.0.2"});
    ToolBarFrame* bar = frame.ToolBar();
    QVERIFY(bar->TabButton(ToolBarFrame::Tab(tab))->isVisibleTo(bar));
    stack.ClearCalls();

    // Shown with the tool bar's filter.
    bar->GetFilterEdit()->setText(QStringLiteral("10.1"));
    QVERIFY(stack.Called().isEmpty()); // the search page is shown, not these
    bar->TabButton(ToolBarFrame::Tab(tab))->click();
    QCOMPARE(frame.Stack()->currentIndex(), page);
    const QString column = QStringLiteral("SetFilterColumn %1").arg(bar->GetFilterColumn());
    QCOMPARE(stack.pages[page]->Calls(), QStringList({column, QStringLiteral("SetFilterText 10.1")}));
    QCOMPARE(stack.Called(), QList<int>{page});

    // Later changes of the filter reach the shown page alone.
    stack.ClearCalls();
    bar->GetFilterEdit()->setText(QStringLiteral("10.2"));
    bar->GetFilterCombo()->setCurrentIndex(bar->GetFilterCombo()->count() - 1);
    QCOMPARE(stack.pages[page]->Calls(),
             QStringList({QStringLiteral("SetFilterText 10.2"),
                          QStringLiteral("SetFilterColumn %1").arg(bar->GetFilterColumn())}));
    QCOMPARE(stack.Called(), QList<int>{page});
}

void TestMainFrame::loginPageGetsShowDeviceAndCredentials()
{
    LKAppSetting::Instance()->m_strDefaultUser = QStringLiteral("admin");
    LKAppSetting::Instance()->m_strDefaultPwd = QStringLiteral("pw1");
    RecordingStack stack;
    MainFrame frame(nullptr, stack.Maker());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    DeliverAndEnd({"127.0.0.2", "127.0.0.3"});
    RecordingPage* login = stack.pages[MainFrame::PAGE_LOGIN];
    stack.ClearCalls();

    // A double click on a search row hands the row's device and the start credentials over.
    CheckBoxTableView* view = frame.SearchPage()->CurrentView();
    const QModelIndex cell = view->model()->index(1, 2);
    view->setCurrentIndex(cell);
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(frame.Stack()->currentIndex(), int(MainFrame::PAGE_LOGIN));
    QCOMPARE(login->Calls(), QStringList({"SetDevice", "SetUserPassword admin/pw1", "IsLoginFrame"}));
    QVERIFY(login->Device());
    QCOMPARE(login->Device(), frame.SearchPage()->GetCurrentDevice());
    QCOMPARE(stack.Called(), QList<int>{MainFrame::PAGE_LOGIN});

    // While it is shown the filter reaches no page; its tab tells it it is shown.
    stack.ClearCalls();
    frame.ToolBar()->GetFilterEdit()->setText(QStringLiteral("10.1"));
    QVERIFY(stack.Called().isEmpty());
    frame.ToolBar()->TabButton(ToolBarFrame::TabUpgrade)->click();
    stack.ClearCalls();
    frame.ToolBar()->TabButton(ToolBarFrame::TabConfig)->click();
    QCOMPARE(login->Calls(), QStringList{"IsLoginFrame"});
    QCOMPARE(stack.Called(), QList<int>{MainFrame::PAGE_LOGIN});
}

void TestMainFrame::osdSliderJumpsToTheClick()
{
    RecordingStack stack;
    MainFrame frame(nullptr, stack.Maker());
    DeliverAndEnd({}); // the tool bar is off while the first search runs
    frame.ToolBar()->TabButton(ToolBarFrame::TabOSD)->click();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    RecordingPage* osd = stack.pages[MainFrame::PAGE_OSD];
    QAbstractSlider* sliders[] = {osd->GetSliderX(), osd->GetSliderY(), osd->GetSliderDateX(),
                                  osd->GetSliderDateY()};
    QCOMPARE(frame.Stack()->currentIndex(), int(MainFrame::PAGE_OSD));
    for (QAbstractSlider* slider : sliders)
    {
        QVERIFY(slider->isVisible() && slider->width() > 0);
        // The first move is the window's: straight to the click, not one page step towards it.
        const QPoint at(slider->width() * 3 / 4, slider->height() / 2);
        const int expected = int(double(at.x()) / slider->width() * 100);
        QSignalSpy moved(slider, &QAbstractSlider::valueChanged);
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!moved.isEmpty());
        QCOMPARE(moved.first().first().toInt(), expected);
    }
    // Any other slider is left to itself.
    QSlider other(Qt::Horizontal);
    other.setRange(0, 100);
    other.resize(200, 20);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QSignalSpy moved(&other, &QAbstractSlider::valueChanged);
    QTest::mouseClick(&other, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    QVERIFY(!moved.isEmpty());
    QCOMPARE(moved.first().first().toInt(), other.pageStep());
}

// Real widgets are shown here, so the test needs a full QApplication.
QTEST_MAIN(TestMainFrame)
#include "test_main_frame.moc"
