/*
 * Runs one task per checked device on a worker pool and keeps the page's table in step with it.
 * StartBatch checks the request, QueueBatch marks the rows busy and queues the tasks, and workers
 * report through RemoveWorkDevice, which updates the shared lists under the mutex and posts
 * events. customEvent then repaints rows on the GUI thread and ends the batch once the last device
 * is done; the check timer can end it too. A generation number, raised for each batch, tells a
 * late completion event from a current one.
 */
#include "pages/BatchPage.h"

#include "app/LKMessageBox.h"
#include "app/ToolBarFrame.h"
#include "app/WebPageOpener.h"
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceInfoMng.h"
#include "engine/EngineEvents.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace
{

std::atomic<WorkThreadPool*> g_taskPool{nullptr};

constexpr int kBusyStatus = 4;

// The completion event names its batch, so that one posted for a batch that has already ended
// by its timer cannot end the next batch early.
class BatchEndEvent : public QEvent
{
public:
    BatchEndEvent(QEvent::Type type, int generation) : QEvent(type), m_nGeneration(generation) {}
    int Generation() const { return m_nGeneration; }

private:
    int m_nGeneration;
};

// A hand-back from a worker: the row to repaint, with a use that keeps the device alive
// until the GUI thread has done it.
class RowRefreshEvent : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 901);
    RowRefreshEvent(DeviceInfo* device, bool wholeRow) : QEvent(kType), use(device), wholeRow(wholeRow) {}
    DeviceUse use;
    bool wholeRow;
};

// Out of line, so that the thread checker's stacks name BatchPage::PostToPage as its caller.
Q_NEVER_INLINE void PostNow(QObject* receiver, QEvent* event)
{
    // The event queue owns the event from here on and deletes it, even if the receiver is
    // destroyed before delivery.
    QCoreApplication::postEvent(receiver, event);
    asm volatile(""); // no tail call
}

bool OnGuiThread()
{
    // Without an application object there is no GUI thread to compare with; the answer is then
    // false and a hand-back is posted.
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// m_values is declared before m_nTimerMs and so is bound first; the timer period is read through
// it.
BatchPage::BatchPage(int pageMode, QWidget* parent)
    : DevicePage(parent), m_values(PageValuesTable::Of(pageMode)), m_nTimerMs(m_values.checkTimerMs)
{
    setObjectName(QString::fromLatin1(m_values.className));
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(m_nTimerMs);
    connect(m_pTimer, &QTimer::timeout, this, &BatchPage::CheckWorkDeviceList);
}

BatchPage::~BatchPage()
{
    // Undoes the registration made in Retranslate, so that no pointer to a destroyed page stays
    // behind.
    LKAppSetting::Instance()->RemoveReceiver(this);
}

void BatchPage::SetTaskPool(WorkThreadPool* pool)
{
    g_taskPool.store(pool);
}

void BatchPage::SetToolBar(ToolBarFrame* toolBar)
{
    m_pToolBar = toolBar;
}

void BatchPage::SetUpTable(CheckBoxTableView* view)
{
    m_pView = view;
    m_pModel = new CheckBoxTableModel(view, m_values.pageMode, 0);
    view->SetCheckModel(m_pModel->GetSortProxy(), 0);
    connect(view, &QAbstractItemView::clicked, this, &BatchPage::onClickTableView);
    ShowRefusalsOf(view);
}

// ---------------------------------------------------------------- reload and filter

void BatchPage::ReloadDevices()
{
    CheckBoxTableModel* model = BatchModel();
    if (!model)
        return;
    model->Clear();
    DeviceInfoMng* manager = DeviceInfoMng::Instance();
    manager->ResetAllStatus();
    model->SetDeviceList(manager->GetDevices());
    // New rows start unchecked; a check kept in a device's row state from an earlier list
    // must not come back.
    model->SetAllCheckState(2);
    model->SetAllCheckState(0);
}

int BatchPage::FilterKeyColumnFor(int kind) const
{
    // Without an override, a FILTER_OWN page uses the kind itself as the column; other pages take
    // the current edition's mapping.
    if (m_values.filterMap == PageValues::FILTER_OWN)
        return kind;
    return EditionTraits::Current().FilterKeyColumn(kind);
}

void BatchPage::SetFilterColumn(int kind)
{
    CheckBoxTableModel* model = BatchModel();
    TableViewSortProxy* proxy = model ? model->GetSortProxy() : nullptr;
    // The last kind is kept in the model, so choosing the same one again leaves the proxy alone.
    if (!proxy || kind == model->m_nFilterType)
        return;
    model->m_nFilterType = kind;
    proxy->SetFilterKeyColumn(FilterKeyColumnFor(kind));
}

void BatchPage::SetFilterText(const QString& text)
{
    CheckBoxTableModel* model = BatchModel();
    if (!model)
        return;
    model->m_strFilterText = text;
    model->GetSortProxy()->SetFilterText(text);
    model->UpdateVisibleList();
}

// ---------------------------------------------------------------- web link

bool BatchPage::LinkUsesHttps(const DeviceInfo*) const
{
    return false;
}

void BatchPage::onClickTableView(const QModelIndex& index)
{
    if (index.column() != 1)
        return;
    CheckBoxTableModel* model = BatchModel();
    DeviceInfo* device = model ? model->DeviceAt(index) : nullptr;
    if (!device)
        return;
    // Built from what the device reported: an address or port that is not one opens nothing.
    WebPageOpener::OpenDevicePage(device->GetIp(), int(device->m_searchRsp.webPort), LinkUsesHttps(device));
}

// ---------------------------------------------------------------- hooks' defaults

void BatchPage::GetCredentials(QString& user, QString& password) const
{
    user.clear();
    password.clear();
}

bool BatchPage::CheckOwnInputs(const QList<DeviceInfo*>&)
{
    return true;
}

void BatchPage::WriteArguments(DeviceInfo* device, int, const QString& user, const QString& password)
{
    device->SetOperationArgs(user, password, QString(), QString(), QString(), QString(), QString(), 0, 0, 0,
                             0);
}

void BatchPage::EnablePageControls(bool) {}

void BatchPage::OnBatchEnded() {}

void BatchPage::Retranslate()
{
    // Registration happens here, so an override that skips the base must register itself to get
    // the language and protocol events. It also runs again on each such event.
    LKAppSetting::Instance()->AddReceiver(this);
}

// ---------------------------------------------------------------- batch start

void BatchPage::Refuse(int textId, QWidget* field, int titleId)
{
    // A negative title falls back to the page's row, and a row without a positive one to 6:
    // titleId -1 with a row value of 0 gives 6.
    if (titleId < 0)
        titleId = m_values.refusalTitle > 0 ? m_values.refusalTitle : 6;
    LKMessageBox::ShowRefusal(window(), textId, titleId);
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}

void BatchPage::EnableControls(bool on)
{
    EnablePageControls(on);
    if (m_pToolBar)
        m_pToolBar->SetToolBarEnabled(on);
}

bool BatchPage::StartBatch(const BatchAction& action)
{
    CheckBoxTableModel* model = BatchModel();
    CheckBoxTableView* view = BatchView();
    // A second start during a batch is turned down without a message, because QueueBatch would
    // replace the lists the workers still report into.
    if (!model || !view || m_bRunning)
        return false;
    const int title = action.refusalTitle >= 0 ? action.refusalTitle : -1;
    if (view->GetHeadCheckState() == 0)
    {
        Refuse(51, nullptr, title);
        return false;
    }
    QList<DeviceInfo*> devices;
    model->GetCheckedDevices(devices);
    if (devices.isEmpty())
    {
        Refuse(51, nullptr, title);
        return false;
    }
    QString user;
    QString password;
    GetCredentials(user, password);
    const bool credentials = action.credentials < 0 ? m_values.checksCredentials : action.credentials != 0;
    if (credentials && (user.isEmpty() || password.isEmpty()))
    {
        Refuse(222, nullptr, title);
        return false;
    }
    if (!CheckOwnInputs(devices))
        return false;
    QueueBatch(devices, action.task, user, password, action.startTimer);
    // QString copies share their buffer until one is written to. If the device arguments share
    // this one, fill detaches first, so the tasks keep their password while this copy is
    // overwritten.
    password.fill(QChar(0));
    return true;
}

void BatchPage::QueueBatch(const QList<DeviceInfo*>& devices, TaskFunc task, const QString& user,
                           const QString& password, bool startTimer)
{
    // With no device there would be no hand-back, and without the timer nothing would switch the
    // controls on again.
    if (devices.isEmpty())
        return;
    int generation = 0;
    {
        // Lists and generation change under one lock, so a hand-back sees either the old batch or
        // the new one, not a mix. Clearing m_setReported keeps reports of an earlier batch from
        // counting for this one.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listWork = devices;
        m_listPending = devices;
        m_setReported.clear();
        generation = ++m_nBatchGeneration;
    }
    // The GUI thread's own copy, which customEvent compares without taking the lock.
    m_nGeneration = generation;
    m_bRunning = true;
    m_uses.clear();
    m_uses.reserve(devices.size());
    EnableControls(false);

    const int mode = m_values.pageMode;
    const int slot = m_values.statusSlot;
    int position = 0;
    for (DeviceInfo* device : devices)
    {
        m_uses.append(DeviceUse(device));
        device->SetSlotStatus(slot, kBusyStatus);
        PageRowState& row = device->RowState(mode);
        // A page already stored in the row state is kept.
        if (row.page == nullptr)
            row.page = this;
        // The queued task is handed the device but not the credentials, so the arguments must be
        // in place before the second loop.
        WriteArguments(device, position++, user, password);
        RefreshDeviceRow(device, false);
    }
    // Every row shows busy before the first task can hand anything back.
    for (DeviceInfo* device : devices)
        DeviceInfo::QueueTask(task, device, false, g_taskPool.load());
    // A page with period 0 runs no check and depends on the completion event alone.
    if (startTimer && m_nTimerMs > 0)
        m_pTimer->start(m_nTimerMs);
}

// ---------------------------------------------------------------- end of a batch

void BatchPage::CheckWorkDeviceList()
{
    {
        // The timer's way to the end does not need done: it is enough that every device has handed
        // back once and is no longer connected. One device still connected keeps the batch open
        // until a later tick.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (DeviceInfo* device : qAsConst(m_listWork))
        {
            // A device whose task has not run yet is not connected either: it keeps the batch
            // open until it has reported back once.
            if (device->IsConnected() || !m_setReported.contains(device))
                return;
        }
    }
    // Called after the lock is released: OnBatchEnded may call PendingCount or start a batch, and
    // both take this non-recursive mutex.
    EndBatch();
}

void BatchPage::EndBatch()
{
    m_pTimer->stop();
    m_bRunning = false;
    EnableControls(true);
    // The running flag and the uses are cleared before the hook, so a batch started from
    // OnBatchEnded is not refused and does not lose its own uses.
    m_uses.clear();
    OnBatchEnded();
}

void BatchPage::RemoveWorkDevice(DeviceInfo* device, bool done)
{
    HandBack(device, false, done);
}

void BatchPage::RemoveWorkDevice(DeviceInfo* device, bool wholeRow, bool done)
{
    HandBack(device, wholeRow, done);
}

void BatchPage::HandBack(DeviceInfo* device, bool wholeRow, bool done)
{
    if (!device)
        return;
    bool empty = false;
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded even when done is false, because CheckWorkDeviceList waits for a first report
        // from each device.
        m_setReported.insert(device);
        if (done)
        {
            m_listPending.removeOne(device);
            // Read under the same lock as the removal: when two workers finish the last two
            // devices at once, the first sees one left and the second none.
            empty = m_listPending.isEmpty();
        }
        generation = m_nBatchGeneration;
    }
    if (OnGuiThread())
    {
        RefreshDeviceRow(device, wholeRow);
    }
    else
    {
        // Posted, never sent; an event for a page that has gone is dropped with it.
        PostToPage(device, wholeRow);
    }
    // Posted even on the GUI thread, so the batch does not end inside the caller's hand-back. It
    // follows the row refresh, and Qt delivers events of equal priority in order, so this row is
    // repainted first.
    if (done && empty)
        PostToPage(generation);
}

void BatchPage::PostToPage(DeviceInfo* device, bool wholeRow)
{
    PostNow(this, new RowRefreshEvent(device, wholeRow));
}

void BatchPage::PostToPage(int generation)
{
    PostNow(this, new BatchEndEvent(m_values.completionEvent, generation));
}

void BatchPage::RefreshDeviceRow(DeviceInfo* device, bool wholeRow)
{
    CheckBoxTableModel* model = BatchModel();
    if (model && device)
        model->RefreshRow(device->RowState(m_values.pageMode).lastIndex, wholeRow);
}

void BatchPage::customEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == RowRefreshEvent::kType)
    {
        auto* refresh = static_cast<RowRefreshEvent*>(event);
        RefreshDeviceRow(refresh->use.Get(), refresh->wholeRow);
        return;
    }
    if (type == m_values.completionEvent)
    {
        // The type comes from the page's row, so an event of another class may carry it; the cast
        // then gives null and the batch ends without a generation check. A BatchEndEvent of
        // generation 3 is dropped once generation 4 runs.
        auto* end = dynamic_cast<BatchEndEvent*>(event);
        if (end && end->Generation() != m_nGeneration)
            return;
        EndBatch();
        return;
    }
    if (type == EVENT_LANGUAGE_CHANGED || type == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}

// ---------------------------------------------------------------- read-outs

int BatchPage::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listPending.size();
}

QList<DeviceInfo*> BatchPage::WorkList() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The caller gets its own list, unaffected by the next batch, but the devices in it are
    // borrowed; m_uses holds them only until EndBatch.
    return m_listWork;
}

void BatchPage::SetCheckTimerMs(int ms)
{
    m_nTimerMs = ms;
    // Changing the interval of an active timer restarts its wait; a stopped one gets the new
    // period when QueueBatch next starts it.
    m_pTimer->setInterval(ms);
}

bool BatchPage::CheckTimerActive() const
{
    return m_pTimer->isActive();
}
