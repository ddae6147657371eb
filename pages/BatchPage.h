#pragma once

#include "engine/DeviceOwner.h"
#include "engine/DeviceUse.h"
#include "pages/DevicePage.h"
#include "pages/PageValues.h"

#include <QList>
#include <QSet>
#include <QVector>

#include <mutex>

class CheckBoxTableModel;
class CheckBoxTableView;
class DeviceInfo;
class QModelIndex;
class QTimer;
class WorkThreadPool;

// The batch road every device page shares: the work and pending lists, the check timer, the
// hand-back from the engine, the end of a batch, the reload after a device-list change, the
// tool bar's filter and the link from the IP column to the device's web page. A page adds its
// widgets, its own checks and its arguments through the hooks below; everything it differs in
// otherwise is its row of PageValuesTable.
//
// Threads: RemoveWorkDevice may run on a worker; it only touches the lists under m_mutex and
// posts the row refresh and the completion event to the GUI thread. Everything else runs on
// the GUI thread.
class BatchPage : public DevicePage, public DeviceOwner
{
    Q_OBJECT

public:
    using TaskFunc = void (*)(void*);

    // One kind of batch a page starts (a page may have several buttons).
    struct BatchAction
    {
        TaskFunc task = nullptr;
        int refusalTitle = -1;  // -1: the page's row
        int credentials = -1;   // -1: the page's row; 0: no check; 1: refuse empty credentials
        bool startTimer = true; // the page's check timer, when its row has one
    };

    BatchPage(int pageMode, QWidget* parent = nullptr);
    ~BatchPage() override;

    const PageValues& Values() const { return m_values; }

    void SetToolBar(ToolBarFrame* toolBar) override;
    void ReloadDevices() override;
    void SetFilterColumn(int kind) override;
    void SetFilterText(const QString& text) override;

    void RemoveWorkDevice(DeviceInfo* device, bool done) override;
    void RemoveWorkDevice(DeviceInfo* device, bool wholeRow, bool done) override;

    // The start order of every batch over the checked devices: refusal 51 (nothing checked),
    // refusal 222 (empty credentials, for the actions that log in), the page's own checks;
    // then the controls off, and per device the busy status, the back pointer, the arguments
    // and the row refresh; then one task per device and the check timer. false when refused
    // (nothing changed).
    bool StartBatch(const BatchAction& action);

    // Read-outs and seams for tests.
    bool IsBatchRunning() const { return m_bRunning; }
    int PendingCount() const;
    QList<DeviceInfo*> WorkList() const;
    void SetCheckTimerMs(int ms);
    int CheckTimerMs() const { return m_nTimerMs; }
    bool CheckTimerActive() const;
    static void SetTaskPool(WorkThreadPool* pool); // null: the process-wide pool

protected:
    // ---- hooks
    // The credentials the page's batches send (its user and password edits).
    virtual void GetCredentials(QString& user, QString& password) const;
    // The page's own checks over the devices about to be queued; each refusal goes through
    // Refuse() and returns false.
    virtual bool CheckOwnInputs(const QList<DeviceInfo*>& devices);
    // The operation's arguments of one device (position: its place in the batch). The default
    // writes only the credentials.
    virtual void WriteArguments(DeviceInfo* device, int position, const QString& user,
                                const QString& password);
    // The page's own action controls (buttons, edits); the tool bar is switched by the base.
    virtual void EnablePageControls(bool on);
    // After the controls are back on at the end of a batch.
    virtual void OnBatchEnded();
    // Captions and texts; runs from the derived constructor and on 1005 and 1017.
    virtual void Retranslate();
    // The table a batch runs over; the default is the one SetUpTable made.
    virtual CheckBoxTableModel* BatchModel() const { return m_pModel; }
    virtual CheckBoxTableView* BatchView() const { return m_pView; }
    // The key column of a filter kind on this page (FILTER_OWN pages override).
    virtual int FilterKeyColumnFor(int kind) const;
    // The web link of a device: https on 443 or http on its web port.
    virtual bool LinkUsesHttps(const DeviceInfo* device) const;

    // ---- helpers for the derived pages
    // Creates the page's model (its page mode, check column 0), puts its sort proxy on the
    // view and connects the view's clicks and refused checks.
    void SetUpTable(CheckBoxTableView* view);
    // A refusal: the modal box with the page's title (or titleId), then the focus to field.
    void Refuse(int textId, QWidget* field = nullptr, int titleId = -1);
    // The page's controls and the tool bar together.
    void EnableControls(bool on);
    // The second half of StartBatch, for pages that pick their devices themselves: marks every
    // device busy, sets the back pointer, writes the arguments, refreshes the rows, then queues
    // one task per device. The lists must be empty (no batch running).
    void QueueBatch(const QList<DeviceInfo*>& devices, TaskFunc task, const QString& user,
                    const QString& password, bool startTimer);
    // Ends the batch: timer stopped, controls on, the batch's device uses released.
    void EndBatch();
    // Repaints a device's row in the batch's table (GUI thread).
    virtual void RefreshDeviceRow(DeviceInfo* device, bool wholeRow);

    void customEvent(QEvent* event) override;

    ToolBarFrame* m_pToolBar = nullptr;
    CheckBoxTableModel* m_pModel = nullptr;
    CheckBoxTableView* m_pView = nullptr;
    QTimer* m_pTimer = nullptr;

protected slots:
    void onClickTableView(const QModelIndex& index);
    void CheckWorkDeviceList();

private:
    void HandBack(DeviceInfo* device, bool wholeRow, bool done);
    // The two ways a hand-back reaches the GUI thread, the row refresh from a worker and the
    // end of the batch (one name for the thread checker's suppressions: Qt's event queue is not
    // instrumented).
    Q_NEVER_INLINE void PostToPage(DeviceInfo* device, bool wholeRow);
    Q_NEVER_INLINE void PostToPage(int generation);
    void PostCompletion();

    const PageValues& m_values;
    int m_nTimerMs = 0;
    bool m_bRunning = false;
    int m_nGeneration = 0;

    // Guards the containers below and nothing else; no other lock is taken under it. A
    // standard mutex, so that the thread checker sees it.
    mutable std::mutex m_mutex;
    QList<DeviceInfo*> m_listWork;
    QList<DeviceInfo*> m_listPending;
    QSet<const DeviceInfo*> m_setReported; // handed back at least once: its task has run
    int m_nBatchGeneration = 0;            // the batch the lists belong to (under m_mutex)
    // Keeps the batch's devices alive while the page may still refresh their rows.
    QVector<DeviceUse> m_uses;
};
