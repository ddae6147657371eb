#include "app/ToolBarFrame.h"
#include "core/LKAppSetting.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "pages/search/SearchFrame.h"
#include "tests/app/ShellTestEnv.h"
#include "tests/pages/RecordingPage.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cstring>
#include <mutex>
#include <thread>

namespace
{

// Records what the page asks of the libraries; the test plays the libraries' threads.
struct FakeLibraries
{
    std::mutex mutex;
    QStringList calls;
    void* lastUser = nullptr;
    // Stays at -1 when the JSON search is started, as that call carries no kind.
    int lastKind = -1;
    QByteArray lastRequest;
    QList<int> stopped;
    // Reset leaves this alone, so no handle repeats across cases. It is raised before it is
    // returned, so the first handle is 101 and the field holds the latest one.
    int nextHandle = 100;

    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
        lastUser = nullptr;
        lastKind = -1;
        lastRequest.clear();
        stopped.clear();
    }
} g_fake;

int FakeZovadSearch(const SearchDevParam* p)
{
    std::lock_guard<std::mutex> lock(g_fake.mutex);
    g_fake.calls << "zovad";
    g_fake.lastUser = p->user;
    g_fake.lastKind = p->kind;
    return 1;
}

int FakeOnvifStart(SearchDevParam* p)
{
    std::lock_guard<std::mutex> lock(g_fake.mutex);
    g_fake.calls << "onvif";
    g_fake.lastUser = p->user;
    g_fake.lastKind = p->kind;
    return ++g_fake.nextHandle;
}

void FakeOnvifStop(int* handle)
{
    std::lock_guard<std::mutex> lock(g_fake.mutex);
    g_fake.stopped << *handle;
    *handle = 0;
}

int FakeMultiStart(const char* json, DevLibJsonCallback, void* user)
{
    std::lock_guard<std::mutex> lock(g_fake.mutex);
    g_fake.calls << "multi";
    g_fake.lastUser = user;
    g_fake.lastRequest = json;
    return ++g_fake.nextHandle;
}

void FakeMultiStop(int task)
{
    std::lock_guard<std::mutex> lock(g_fake.mutex);
    g_fake.stopped << task;
}

void* LastUser()
{
    std::lock_guard<std::mutex> lock(g_fake.mutex);
    return g_fake.lastUser;
}

// Delivers records for the given search from a thread of its own, as a library does.
void Deliver(void* user, const QList<QByteArray>& ips, bool end)
{
    std::thread t(
        [user, ips, end]
        {
            for (const QByteArray& ip : ips)
            {
                SdkSearchRecord r;
                std::memset(&r, 0, sizeof(r));
                std::strncpy(r.ip, ip.constData(), sizeof(r.ip) - 1);
                std::strncpy(r.mac, ("MAC-" + ip).constData(), sizeof(r.mac) - 1);
                SearchFrame::OnSdkSearchResult(&r, user);
            }
            if (end)
                SearchFrame::OnSdkSearchResult(nullptr, user);
        });
    t.join();
}

QStringList Ips(CheckBoxTableModel* model)
{
    QStringList ips;
    for (DeviceInfo* d : model->Devices())
        ips << d->GetIp();
    return ips;
}

} // namespace

class TestSearchFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void choosesPath_data();
    void choosesPath();
    void resultsReachTableListAndPages();
    void replacedSearchLeavesNoTrace();
    void missingEndMarkerEndsByDeadline();
    void autoRefreshStartsSearch();
    void destructionStopsSearches();

private:
    // init loads edition 0 with protocol 0. A case that needs something else calls this again
    // before it builds its frames.
    void Load(int edition, int protocol)
    {
        m_env.Load(edition, {QStringLiteral("ENU.xml")}, 0, protocol);
        LKAppSetting::Instance()->m_nCurProtocol = protocol;
    }
    ShellTestEnv m_env;
};

void TestSearchFrame::initTestCase()
{
    SearchFrame::SetLibraryCalls(
        {&FakeZovadSearch, &FakeOnvifStart, &FakeOnvifStop, &FakeMultiStart, &FakeMultiStop});
}

void TestSearchFrame::init()
{
    g_fake.Reset();
    Load(0, 0);
}

// The device list is a singleton, so devices from one case would otherwise still be there when a
// later one expects it to be empty.
void TestSearchFrame::cleanup()
{
    DeviceInfoMng::Instance()->SetDevices({});
}

// A kind of -1 means there is none to check; codes is the expected length of the manufacturer
// list. Both rows for edition 42 have protocol 0 and differ only in searchProto, which decides
// there, while edition 47 uses JSON even with protocol 1.
void TestSearchFrame::choosesPath_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("searchProto");
    QTest::addColumn<bool>("onvifView");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("codes");
    QTest::newRow("0 protocol 0: json") << 0 << 0 << 0 << false << "multi" << -1 << 0;
    QTest::newRow("0 protocol 1: private, kind 0") << 0 << 1 << 0 << false << "zovad" << 0 << 0;
    QTest::newRow("42 choice 1: private, kind 7") << 42 << 0 << 1 << false << "zovad" << 7 << 0;
    QTest::newRow("42 choice 0: json, one code") << 42 << 0 << 0 << false << "multi" << -1 << 1;
    QTest::newRow("47 protocol 1: json") << 47 << 1 << 0 << false << "multi" << -1 << 0;
    QTest::newRow("20 onvif view: kind 7") << 20 << 0 << 0 << true << "onvif" << 7 << 0;
    QTest::newRow("13 onvif view: kind 0") << 13 << 1 << 0 << true << "onvif" << 0 << 0;
}

void TestSearchFrame::choosesPath()
{
    QFETCH(int, edition);
    QFETCH(int, protocol);
    QFETCH(int, searchProto);
    QFETCH(bool, onvifView);
    QFETCH(QString, call);
    QFETCH(int, kind);
    QFETCH(int, codes);
    Load(edition, protocol);
    LKAppSetting::Instance()->m_nSearchProto = searchProto;
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    if (onvifView)
        toolBar.GetProtocolCombo()->setCurrentIndex(1);
    page.StartSearch();
    QCOMPARE(g_fake.calls, QStringList{call});
    QCOMPARE(page.IsOnvifSearch(), call == "onvif");
    QVERIFY(!toolBar.GetFilterCombo()->isEnabled());
    if (kind >= 0)
        QCOMPARE(g_fake.lastKind, kind);
    if (call == "multi")
    {
        const QJsonObject o = QJsonDocument::fromJson(g_fake.lastRequest).object();
        QCOMPARE(o.value("delay").toInt(), 200);
        QCOMPARE(o.value("timeout").toInt(), 3000);
        QCOMPARE(o.value("manufactures").toArray().size(), codes);
        QCOMPARE(o.contains("must understand"), codes > 0);
    }
    LKAppSetting::Instance()->m_nSearchProto = 0;
}

void TestSearchFrame::resultsReachTableListAndPages()
{
    Load(0, 1);
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    RecordingPage pages[SearchFrame::kPageCount];
    QList<DevicePage*> list;
    for (RecordingPage& p : pages)
        list << &p;
    list[3] = nullptr; // a page that does not exist in this edition
    page.SetPages(list);

    page.StartSearch();
    Deliver(LastUser(), {"10.0.0.10", "10.0.0.9", "10.0.0.100", "10.0.0.9"}, true);
    QVERIFY(!toolBar.GetFilterCombo()->isEnabled()); // not before the event arrives
    QTRY_COMPARE(page.NormalModel()->rowCount(), 3);
    QCOMPARE(Ips(page.NormalModel()), QStringList({"10.0.0.9", "10.0.0.10", "10.0.0.100"}));
    QCOMPARE(DeviceInfoMng::Instance()->GetDevices(), page.NormalModel()->Devices());
    QVERIFY(toolBar.GetFilterCombo()->isEnabled());
    QVERIFY(!page.IsSearching());
    QVERIFY(page.SearchStatusText().isEmpty());
    for (int i = 0; i < SearchFrame::kPageCount; ++i)
    {
        if (i == 3)
            continue;
        // Emptied at the start, filled at the end.
        QCOMPARE(pages[i].Calls(), QStringList({"ReloadDevices", "ReloadDevices"}));
        QCOMPARE(pages[i].Reloaded(), page.NormalModel()->Devices());
    }
    QList<DeviceInfo*> checked;
    page.NormalModel()->GetCheckedDevices(checked);
    QVERIFY(checked.isEmpty());
    for (DeviceInfo* d : page.NormalModel()->Devices())
        QVERIFY(!d->m_bOnvifDevice);
}

void TestSearchFrame::replacedSearchLeavesNoTrace()
{
    Load(0, 1);
    SearchFrame page;
    RecordingPage reloaded;
    page.SetPages({&reloaded});
    page.StartSearch();
    void* first = LastUser();
    Deliver(first, {"127.0.0.2", "127.0.0.3"}, true); // ends, but its event is not handled yet
    page.StartSearch();                               // as the automatic refresh can
    void* second = LastUser();
    QVERIFY(first != second);
    Deliver(first, {"127.0.0.4"}, true); // late traffic of the first search
    QCoreApplication::processEvents();
    QCOMPARE(page.NormalModel()->rowCount(), 0); // the first search's end shows nothing
    QVERIFY(page.IsSearching());
    QVERIFY(DeviceInfoMng::Instance()->GetDevices().isEmpty());

    Deliver(second, {"127.0.0.5"}, false);
    Deliver(first, {"127.0.0.6"}, false);
    Deliver(second, {}, true);
    Deliver(second, {"127.0.0.7"}, true); // a second end marker of the same search
    QTRY_VERIFY(!page.IsSearching());
    QCoreApplication::processEvents();
    QCOMPARE(Ips(page.NormalModel()), QStringList({"127.0.0.5"}));
    QCOMPARE(DeviceInfoMng::Instance()->GetDevices(), page.NormalModel()->Devices());
    QCOMPARE(reloaded.Reloaded(), page.NormalModel()->Devices());
}

void TestSearchFrame::missingEndMarkerEndsByDeadline()
{
    Load(0, 1);
    ToolBarFrame toolBar;
    SearchFrame page;
    page.SetToolBar(&toolBar);
    page.SetSearchDeadlineMs(300);
    page.StartSearch();
    void* user = LastUser();
    Deliver(user, {"127.0.0.9"}, false);
    QTRY_VERIFY(toolBar.GetFilterCombo()->isEnabled());
    QVERIFY(!page.SearchStatusText().isEmpty());
    QCOMPARE(Ips(page.NormalModel()), QStringList({"127.0.0.9"}));
    QCOMPARE(DeviceInfoMng::Instance()->GetDevices().size(), 1);
    // The marker that comes at last changes nothing.
    Deliver(user, {"127.0.0.8"}, true);
    QCoreApplication::processEvents();
    QCOMPARE(page.NormalModel()->rowCount(), 1);
    QCOMPARE(DeviceInfoMng::Instance()->GetDevices().size(), 1);
    // The next search clears the status.
    page.StartSearch();
    QVERIFY(page.SearchStatusText().isEmpty());
}

void TestSearchFrame::autoRefreshStartsSearch()
{
    SearchFrame page;
    // The event queue takes ownership of the event, so it is not deleted here.
    QCoreApplication::postEvent(&page, new QEvent(EVENT_AUTO_REFRESH));
    QCoreApplication::processEvents();
    QCOMPARE(g_fake.calls, QStringList{"multi"});
    // A new JSON search stops the one it replaces.
    const int firstHandle = g_fake.nextHandle;
    page.StartSearch();
    QCOMPARE(g_fake.calls.size(), 2);
    QCOMPARE(g_fake.stopped, QList<int>{firstHandle});
}

void TestSearchFrame::destructionStopsSearches()
{
    Load(13, 1);
    void* user = nullptr;
    {
        ToolBarFrame toolBar;
        auto page = std::make_unique<SearchFrame>();
        page->SetToolBar(&toolBar);
        toolBar.GetProtocolCombo()->setCurrentIndex(1);
        page->StartSearch();
        user = LastUser();
        Deliver(user, {"127.0.0.2"}, false);
        const int handle = g_fake.nextHandle;
        page.reset();
        QCOMPARE(g_fake.stopped, QList<int>{handle});
    }
    // Late results and the end marker of the gone page's search reach nothing.
    Deliver(user, {"127.0.0.3"}, true);
    QCoreApplication::processEvents();
    QVERIFY(DeviceInfoMng::Instance()->GetDevices().isEmpty());
}

// The frames are widgets, so this needs the full application object, unlike the other two tests.
QTEST_MAIN(TestSearchFrame)
#include "test_search_frame.moc"
