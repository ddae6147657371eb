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
#include "pages/PageValues.h"
#include "tests/app/ShellTestEnv.h"
#include "tests/devicetable/TestDevices.h"
#include "tests/pages/BatchTestPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

// Tasks that wait until the test opens the gate, then hand their device back as an operation
// body does (done or not), from the worker.
struct TaskGate
{
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> ran{0};
    std::atomic<int> pageMode{0};
    std::atomic<bool> done{true};
    std::atomic<int> handBacks{1}; // hand-backs per task; only the last one carries done

    void Reset(int mode, bool withDone, int count = 1)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
        ran = 0;
        pageMode = mode;
        done = withDone;
        handBacks = count;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

TaskGate g_gate;

void GatedTask(void* arg)
{
    auto* device = static_cast<DeviceInfo*>(arg);
    {
        std::unique_lock<std::mutex> lock(g_gate.mutex);
        g_gate.cv.wait(lock, [] { return g_gate.open; });
    }
    ++g_gate.ran;
    DeviceOwner* owner = device->RowState(g_gate.pageMode.load()).page;
    const int count = g_gate.handBacks.load();
    for (int i = 1; i <= count; ++i)
        owner->RemoveWorkDevice(device, i == count && g_gate.done.load());
}

QList<DeviceInfo*> NewDevices(int count, int base = 1)
{
    QList<DeviceInfo*> devices;
    for (int i = 0; i < count; ++i)
    {
        auto* device = new DeviceInfo(nullptr);
        const QString ip = QStringLiteral("10.1.%1.%2").arg((base + i) / 250).arg((base + i) % 250 + 1);
        TestDevices::SetText(device->m_searchRsp.ip, sizeof device->m_searchRsp.ip, ip);
        device->m_searchRsp.webPort = 80;
        // Listed on every page: the stream and OSD pages take single-channel devices, the
        // initialisation page devices without a password.
        device->m_searchRsp.channelNum = 1;
        device->m_searchRsp.firstLogin = 1;
        devices << device;
    }
    return devices;
}

// Records the engine and page events a page receives.
class EventRecorder : public QObject
{
public:
    QList<int> types;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() >= QEvent::User)
            types << int(event->type());
        return false;
    }
};

int TitleOf(const PageValues& row)
{
    return row.refusalTitle > 0 ? row.refusalTitle : 6;
}

} // namespace

Q_DECLARE_METATYPE(const PageValues*)

// The batch road every page shares, checked over each page's row of the page values.
class TestBatchPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void rulesPerPage_data();
    void rulesPerPage();
    void filterKindPerPage_data();
    void filterKindPerPage();
    void languageAndProtocolEventsRetranslate();
    void reloadAfterEveryListReplacement();
    void handBacksFromWorkersAndGuiTogether();
    void webLinkOnlyFromTheIpColumn();

private:
    ShellTestEnv m_env;
    std::unique_ptr<WorkThreadPool> m_pool;
};

void TestBatchPage::initTestCase()
{
    m_env.Load(0);
    m_pool = std::make_unique<WorkThreadPool>(8);
    BatchPage::SetTaskPool(m_pool.get());
}

void TestBatchPage::cleanupTestCase()
{
    g_gate.Open();
    BatchPage::SetTaskPool(nullptr);
    m_pool->Stop();
    m_pool.reset();
}

void TestBatchPage::cleanup()
{
    g_gate.Open();
    DeviceInfoMng::Instance()->SetDevices({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBatchPage::rulesPerPage_data()
{
    QTest::addColumn<const PageValues*>("row");
    for (int mode = 0; mode < PageValuesTable::Count(); ++mode)
    {
        const PageValues& row = PageValuesTable::Of(mode);
        QTest::newRow(row.className) << &row;
    }
}

void TestBatchPage::rulesPerPage()
{
    QFETCH(const PageValues*, row);
    QCOMPARE(row, &PageValuesTable::Of(row->pageMode)); // one row per mode, in mode order

    MessageSink sink;
    ToolBarFrame toolBar;
    BatchTestPage page(row->pageMode);
    page.SetToolBar(&toolBar);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    EventRecorder events;
    page.installEventFilter(&events);

    const QList<DeviceInfo*> devices = NewDevices(3);
    DeviceInfoMng::Instance()->SetDevices(devices);
    QCOMPARE(page.Model()->Devices(), devices); // reloaded through the list's notification
    auto unchanged = [&devices]()
    {
        for (DeviceInfo* d : devices)
            for (int slot = 0; slot < STATUS_SLOT_COUNT; ++slot)
                if (d->Status(slot) != STATUS_NONE)
                    return false;
        return true;
    };
    QComboBox* filter = toolBar.GetFilterCombo();

    // Nothing checked: text 51, nothing changed.
    const BatchPage::BatchAction action{&GatedTask};
    QVERIFY(!page.StartBatch(action));
    QCOMPARE(sink.Last().textId, 51);
    QCOMPARE(sink.Last().titleId, TitleOf(*row));
    QVERIFY(unchanged());
    QVERIFY(filter->isEnabled());
    QVERIFY(!page.IsBatchRunning());

    page.CheckAll();
    // Empty credentials: text 222 on the pages that log in; the others go on without them.
    page.password.clear();
    page.ownCheckPasses = false;
    sink.Clear();
    QVERIFY(!page.StartBatch(action));
    QCOMPARE(sink.Count(), 1);
    QCOMPARE(sink.Last().textId, row->checksCredentials ? 222 : 227);
    QVERIFY(unchanged());
    QVERIFY(page.button->isEnabled());

    // The page's own check: its text, its field focused, nothing changed.
    page.password = QStringLiteral("secret");
    sink.Clear();
    QVERIFY(!page.StartBatch(action));
    QCOMPARE(sink.Last().textId, 227);
    QCOMPARE(sink.Last().titleId, TitleOf(*row));
    QVERIFY(page.field->hasFocus());
    QVERIFY(unchanged());
    QVERIFY(page.WorkList().isEmpty());

    // A batch: controls and tool bar off, busy only in the page's own slot, the back pointer.
    page.ownCheckPasses = true;
    const bool timer = row->checkTimerMs > 0;
    // Queued bodies hand back without done and end by a quiet tick; the rest with done.
    g_gate.Reset(row->pageMode, !timer);
    if (timer)
        page.SetCheckTimerMs(20);
    sink.Clear();
    QVERIFY(page.StartBatch(action));
    QCOMPARE(sink.Count(), 0);
    QVERIFY(page.IsBatchRunning());
    QVERIFY(!page.button->isEnabled());
    QVERIFY(!filter->isEnabled());
    QCOMPARE(page.argumentPositions, QList<int>({0, 1, 2}));
    for (DeviceInfo* d : devices)
    {
        QCOMPARE(d->RowState(row->pageMode).page, static_cast<DeviceOwner*>(&page));
        for (int slot = 0; slot < STATUS_SLOT_COUNT; ++slot)
            QCOMPARE(d->Status(slot) == 4, slot == row->statusSlot);
    }
    // No device is connected while its task waits: quiet ticks must not end the batch.
    QTest::qWait(120);
    QVERIFY(page.IsBatchRunning());
    QCOMPARE(page.CheckTimerActive(), timer);

    g_gate.Open();
    QTRY_VERIFY(!page.IsBatchRunning());
    QCOMPARE(g_gate.ran.load(), 3);
    QVERIFY(page.button->isEnabled());
    QVERIFY(filter->isEnabled());
    QVERIFY(!page.CheckTimerActive());
    QCOMPARE(page.ended, 1);
    QCOMPARE(events.types.contains(int(row->completionEvent)), !timer);
}

void TestBatchPage::filterKindPerPage_data()
{
    rulesPerPage_data();
}

void TestBatchPage::filterKindPerPage()
{
    QFETCH(const PageValues*, row);
    LKAppSetting::Instance()->m_nCompany = 34; // kinds from 2 on move one column right
    BatchTestPage page(row->pageMode);
    page.SetFilterColumn(2);
    const int column = page.Model()->GetSortProxy()->Filter().KeyColumn();
    QCOMPARE(column, row->filterMap == PageValues::FILTER_EDITION ? 3 : 2);
    page.SetFilterColumn(1);
    QCOMPARE(page.Model()->GetSortProxy()->Filter().KeyColumn(), 1);
    LKAppSetting::Instance()->m_nCompany = 43;
    page.SetFilterColumn(2);
    QCOMPARE(page.Model()->GetSortProxy()->Filter().KeyColumn(),
             row->filterMap == PageValues::FILTER_EDITION ? 3 : 2);
    LKAppSetting::Instance()->m_nCompany = 0;
}

void TestBatchPage::languageAndProtocolEventsRetranslate()
{
    BatchTestPage page(PAGE_REBOOT);
    const int before = page.retranslated;
    QCoreApplication::postEvent(&page, new QEvent(EVENT_LANGUAGE_CHANGED));
    QCoreApplication::postEvent(&page, new QEvent(EVENT_PROTOCOL_CHANGED));
    QCoreApplication::postEvent(&page, new QEvent(EVENT_AUTO_REFRESH));
    QCoreApplication::sendPostedEvents(&page);
    QCOMPARE(page.retranslated, before + 2);
}

// Whoever replaces a list, every page's table follows, and none keeps a device that left.
void TestBatchPage::reloadAfterEveryListReplacement()
{
    BatchTestPage page(PAGE_CHANGE_PASSWORD);
    DeviceInfoMng* manager = DeviceInfoMng::Instance();
    const QList<DeviceInfo*> first = NewDevices(3);
    manager->SetDevices(first);
    QCOMPARE(page.Model()->Devices(), first);
    page.CheckAll();

    // A replacement (a search's start, the device-information page's own search).
    const QList<DeviceInfo*> second = NewDevices(2, 10);
    int reloads = page.reloads;
    manager->SetDevices(second);
    QCOMPARE(page.reloads, reloads + 1);
    QCOMPARE(page.Model()->Devices(), second);
    QList<DeviceInfo*> checked;
    page.Model()->GetCheckedDevices(checked);
    QVERIFY(checked.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the first list is gone

    // The end of a search, on a library thread.
    const QList<DeviceInfo*> third = NewDevices(2, 20);
    for (DeviceInfo* d : third)
        d->moveToThread(QCoreApplication::instance()->thread());
    std::thread library([&] { manager->AppendDevices(third); });
    library.join();
    QTRY_COMPARE(page.Model()->Devices(), second + third);

    // A remote search.
    reloads = page.reloads;
    manager->SetRemoteDevices(NewDevices(1, 30));
    QCOMPARE(page.reloads, reloads + 1);
    QCOMPARE(page.Model()->Devices(), second + third);
    manager->SetRemoteDevices({});
}

// Hand-backs from many workers while the GUI thread hands back and the timer ticks: every
// device leaves the pending list once, the batch ends once all are back.
void TestBatchPage::handBacksFromWorkersAndGuiTogether()
{
    BatchTestPage page(PAGE_CHANGE_PASSWORD);
    page.SetCheckTimerMs(1);
    const QList<DeviceInfo*> devices = NewDevices(400);
    DeviceInfoMng::Instance()->SetDevices(devices);
    page.CheckAll();
    g_gate.Reset(PAGE_CHANGE_PASSWORD, true, 3);
    QVERIFY(page.StartBatch({&GatedTask}));
    g_gate.Open();
    for (int i = 0; i < devices.size(); i += 7)
        page.RemoveWorkDevice(devices.at(i), false);
    QTRY_COMPARE(g_gate.ran.load(), devices.size());
    QTRY_COMPARE(page.PendingCount(), 0);
    QTRY_VERIFY(!page.IsBatchRunning());
    QVERIFY(page.button->isEnabled());
    QCoreApplication::processEvents(); // the queued row refreshes
    for (DeviceInfo* d : devices)
        QCOMPARE(d->Status(2), 4); // the fake task left the busy status
}

void TestBatchPage::webLinkOnlyFromTheIpColumn()
{
    QList<QUrl> opened;
    WebPageOpener::SetOpenHook(
        [&opened](const QUrl& url)
        {
            opened << url;
            return true;
        });
    BatchTestPage page(PAGE_REBOOT);
    const QList<DeviceInfo*> devices = NewDevices(1);
    devices[0]->m_searchRsp.webPort = 8080;
    DeviceInfoMng::Instance()->SetDevices(devices);
    page.resize(800, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CheckBoxTableView* view = page.View();
    for (int column : {2, 1})
    {
        const QModelIndex index = view->model()->index(0, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }
    WebPageOpener::SetOpenHook(nullptr);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://10.1.0.2:8080"))});
}

QTEST_MAIN(TestBatchPage)
#include "tst_batch_page.moc"
