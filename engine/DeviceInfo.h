#pragma once

#include "DevLibRecords.h"
#include "engine/DeviceOperation.h"
#include "engine/OperationArgs.h"
#include "engine/OperationResult.h"
#include "engine/OperationScratch.h"
#include "engine/PageMode.h"
#include "engine/PageRowState.h"
#include "engine/WebSession.h"

#include <QDateTime>
#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct DeviceWebTarget;
class DeviceEvent;
class QConnectEvent;
class QTimer;
class WorkThreadPool;
class httpRequest;

constexpr int STATUS_SLOT_COUNT = 14;

// Library and task handles a device holds; 0 = none. Set and taken from library threads,
// workers and the GUI thread, hence atomics behind DeviceInfo::Handle and friends.
enum DeviceHandle
{
    HANDLE_CONNECTION = 0,    // private-protocol or ONVIF session
    HANDLE_UPGRADE = 1,       // private-protocol remote upgrade
    HANDLE_WRAPPER = 2,       // multi-device library device
    HANDLE_ACTIVATE_TASK = 3, // multi-device activation of the initialisation page
    HANDLE_UPDATE_TASK = 4,   // multi-device network update
    HANDLE_SEARCH_TASK = 5,   // re-discovery search after an automatic upgrade
    HANDLE_AUTO_ACTIVATE = 6, // multi-device activation before an automatic upgrade
    HANDLE_COUNT = 7,
};

// Counters of the automatic-upgrade chain (task entry on a worker, dispatch on the GUI thread).
enum DeviceCounter
{
    COUNTER_RECONNECT = 0,          // reconnect attempts of the upgrade and the reset after it
    COUNTER_REDISCOVERY_ROUNDS = 1, // re-discovery rounds after an automatic upgrade
    COUNTER_COUNT = 2,
};

// One found device. Lives on the GUI thread and receives the engine's posted events there
// (customEvent); owned by DeviceInfoMng, borrowed by tables and pages.
//
// Threads, by group:
// - the search record and the IPv6 text: written by the creator before the device is
//   published, later only on the GUI thread (a network change the device accepted);
// - the argument structs (m_...Args): see OperationArgs.h, written by pages on the GUI thread
//   before a task is queued, read by the task on a worker;
// - m_items, m_resetOffer: see OperationScratch.h, the running body's own;
// - the read-back values: written on the GUI thread only, from the result events
//   (StoreResult), read by the tables there;
// - the web session: stored on the GUI thread from the login event, read by bodies queued
//   after it;
// - status slots, progress, connected flag, pending operation, handles and counters: atomics
//   behind accessors, written from any thread;
// - row states, the HTTPS check state, the timer and the upload: GUI thread only.
//
// Lifetime: the object starts with one use held by its owner (the list). Batches, tasks,
// sessions, uploads and posted events take further uses (DeviceUse, QueueTask, PostEvent).
// Retire() gives up the owner's use when the object leaves its list; the object deletes
// itself (deleteLater, on its own thread) once the last use has ended.
class DeviceInfo : public QObject
{
    Q_OBJECT

public:
    using TaskFunc = void (*)(void*);

    explicit DeviceInfo(QObject* parent = nullptr);
    ~DeviceInfo() override;

    // Search record. The 632-byte form comes from the multi-device searches, the 452-byte
    // form from the private-protocol and ONVIF searches; only the source's bytes are read.
    void SetSearchInfo(const SearchDevRsp* record, bool onvif);
    void SetSearchInfo(const SdkSearchRecord* record, bool onvif);

    // ---- status slots and the other shared flags (any thread)
    // Slot 0 and the slot of the pending operation.
    void SetStatus(int status);
    // One slot alone (the .xlsx export page writes its own slot).
    void SetSlotStatus(int slot, int status);
    // Status in a slot; slot 0 and any slot outside 1-13 read slot 0.
    int Status(int slot) const;
    // Text of the status in a slot, read as Status() does.
    QString GetStatusText(int slot) const;
    // Status slot written for an operation; 0 when it has none of its own.
    static int StatusSlot(int operation);

    int Operation() const;
    void SetOperation(int operation);
    bool IsConnected() const;
    void SetConnected(bool connected);
    int Progress() const; // upgrade percent shown with status 12
    void SetProgress(int percent);
    int AutoProgress() const;
    void SetAutoProgress(int percent);
    int Handle(DeviceHandle kind) const;
    void SetHandle(DeviceHandle kind, int handle);
    // The handle, leaving 0 behind: whoever takes it non-zero is the one that stops it.
    int TakeHandle(DeviceHandle kind);
    int Counter(DeviceCounter kind) const;
    void SetCounter(DeviceCounter kind, int value);
    int IncrementCounter(DeviceCounter kind); // returns the new value
    bool IsRediscovered() const;
    void SetRediscovered(bool found);

    // ---- record texts
    QString GetIp() const;
    QString GetNetMask() const;
    QString GetGateway() const;
    QString GetDevType() const;
    QString GetSoftVersion() const;
    QString GetDevName() const;
    QString GetMac() const;
    QString GetManufacture() const;
    QString GetDevId() const;
    QString GetActivationKey() const;
    QString GetP2pId() const;
    bool IsActivated() const;
    QString GetNetModeText() const;
    QString GetDevDateText() const;
    int GetChannelNum() const;

    // ---- argument setters (GUI thread, before the task is queued)
    void SetModifyNetArgs(const QString& ip, uint16_t mediaPort, uint16_t webPort, const QString& gateway,
                          const QString& mask, int netMode, const QString& dns1, const QString& dns2);
    void SetModifyNetArgsEx(const QString& ip, uint16_t mediaPort, uint16_t webPort, const QString& gateway,
                            const QString& mask, int netMode);
    void SetOperationArgs(const QString& user, const QString& password, const QString& newPassword,
                          const QString& confirmPassword, const QString& frameRate, const QString& encodeType,
                          const QString& resolution, int streamType, int bitrateIndex, int bitrate,
                          int customBitrate);
    void SetAccountArgs(const QString& user, const QString& password, const QString& deviceName,
                        const QString& deviceType);
    void SetNetParamBlock(const DeviceIdentityRecord* block);
    void SetNetParamStrings(const QString& keyId, const QString& boardId);
    void SetOsdArgs(int nameX, int nameY, int dateX, int dateY, const QString& channelName);
    void SetDateTimeArg(const QDateTime& dateTime);
    void SetActivateExtras(const QString& ipcPassword, bool syncPassword);
    void SetResetRange(const ResetGroups& groups);
    void SetResetRangeHttp(const ResetValues& values);
    void SetCustomFactoryValue(int index);

    // ---- read-back values and the web session (GUI thread)
    const DeviceReadBack& ReadBack() const { return m_readBack; }
    // Stores what a result event carried: read-back values, or the network values the device
    // accepted into the search record.
    void StoreResult(const OperationResult& result);
    const WebSession& Web() const { return m_web; }
    void SetWebSession(const WebSession& session);

    PageRowState& RowState(int mode);
    const PageRowState& RowState(int mode) const;

    // Index of a resolution text in the private-protocol resolution table, -1 when absent.
    static int ResolutionIndex(const QString& resolution);

    // ---- session (DeviceSession.cpp). Connect runs on a worker (task entries) or on the GUI
    // thread (reconnects); Disconnect on either (the line names the caller in the trace).
    // Connect and Disconnect of one device are ordered by the session mutex.
    int Connect();
    void Disconnect(int line);
    bool WebLogout();
    // The device's web session and address for its HTTP requests (HTTP path bodies).
    DeviceWebTarget WebTarget() const;
    // The libraries' callbacks (library threads); user is the device.
    static void OnConnectStatus(int code, void* user);
    static void OnAlarm(unsigned short code, int value1, int value2, void* user);
    static const char* LoginResultCallback(const char* json, void* user);
    void OnLoginResult(const char* json);

    // ---- dispatch (DeviceDispatch.cpp)
    void SetOnvifNetwork();
    QString VersionCompareText() const;
    // Tells every page whose back pointer is set, in the fixed page order; the search page
    // gets done as its whole-row flag. Any thread (see DeviceOwner).
    void HandBack(bool done);
    // One page, when its back pointer is set.
    void HandBackTo(int pageMode, bool done);

    // Task entries: queued by the pages; a null device does nothing.
    static void TaskModifyNetwork(void* device);
    static void TaskUpgrade(void* device);
    static void TaskWriteIdentity(void* device);
    static void TaskRestoreDefaults(void* device);
    static void TaskPtzDefault(void* device);
    static void TaskExportParams(void* device);
    static void TaskImportParams(void* device);
    static void TaskSetTimeNtp(void* device);
    static void TaskOnvifSetNetwork(void* device);
    static void TaskOnvifQueryNetwork(void* device);
    static void TaskQueryVersion(void* device);
    static void TaskMatchVersion(void* device);
    static void TaskChangePassword(void* device);
    static void TaskGetStream(void* device);
    static void TaskSetStream(void* device);
    static void TaskSyncTime(void* device);
    static void TaskSetOsd(void* device);
    static void TaskGetOsd(void* device);
    static void TaskFactoryReset(void* device);
    static void TaskFactoryResetByType(void* device);
    static void TaskActivate(void* device);
    static void TaskReboot(void* device);
    static void TaskRecoveryReboot(void* device);
    static void TaskCustomFactory(void* device);
    static void TaskGetDeveloperMode(void* device);
    static void TaskSetDeveloperMode(void* device);
    static void TaskAutoUpgrade(void* device);
    static void TaskAutoActivate(void* device);

    // The body queued after the login for an operation.
    //
    // A queued body is a static void (void* device) run on a worker with the session open. It
    // picks its path with SessionRules::HttpPath (never the edition itself), talks to the device
    // (the HTTP path through DeviceHttp with WebTarget()), posts what the tables show in a
    // QResultEvent, then ends with SetStatus(result), Disconnect(__LINE__) and HandBack(true),
    // in this order. In-place bodies run on the GUI thread inside the dispatch and only set
    // their status: the dispatch closes and hands back.
    TaskFunc QueuedBody(int operation) const;

    // The pool the dispatch queues bodies on; null (the default) means the process-wide one.
    // A seam for tests and benchmarks.
    static void SetDispatchPool(WorkThreadPool* pool);
    // Test seam: sees every status change (any thread). Null: none.
    using StatusHook = void (*)(DeviceInfo* device, int status);
    static void SetStatusHook(StatusHook hook);

    // ---- lifetime (see the class comment)
    void AddUse();
    void ReleaseUse();
    void Retire();
    bool IsRetired() const;
    int UseCount() const;

    // Posts an engine event to the device; the event holds a use until it has been
    // delivered (or dropped with the device's pending events). A null device drops it.
    static void PostEvent(DeviceInfo* device, DeviceEvent* event);
    // Queues a task entry or operation body for the device on the work pool; the task holds
    // a use until it has run or was dropped. Returns what the pool returns. A null pool
    // means the process-wide one.
    static bool QueueTask(TaskFunc func, DeviceInfo* device, bool highPriority,
                          WorkThreadPool* pool = nullptr);

public slots:
    // End of the HTTP firmware upload (upload thread's taskFinished).
    void checkUpgradeResult(bool ok);
    // End of the automatic upgrade's upload (taskAutoFinished).
    void checkAutoUpgradeResult(bool ok);
    // The re-discovery wait after an automatic upgrade ran out.
    void checkAutoUpgradeSearchTimeout();

protected:
    void customEvent(QEvent* event) override;

public:
    SearchDevRsp m_searchRsp;
    QString m_strIpv6;
    bool m_bOnvifDevice = false;
    int m_nHttpsState = 0; // the row's HTTPS check on the search pages

    LoginArgs m_loginArgs;
    NetworkArgs m_netArgs;
    StreamArgs m_streamArgs;
    OsdArgs m_osdArgs;
    ClockArgs m_clockArgs;
    UpgradeArgs m_upgradeArgs;
    ParamFileArgs m_paramFileArgs;
    IdentityArgs m_identityArgs;
    PasswordArgs m_passwordArgs;
    DeviceChangeArgs m_deviceChangeArgs;
    ResetArgs m_resetArgs;

    ListQueryItems m_items;
    ResetOffer m_resetOffer;

    QTimer* m_pRediscoveryTimer = nullptr;  // 10 s re-discovery wait
    httpRequest* m_pUploadThread = nullptr; // running HTTP firmware upload

private:
    void CopySearchRecord(const void* record, size_t size, bool onvif);
    void SetCommonNetArgs(const QString& ip, uint16_t mediaPort, const QString& gateway, const QString& mask,
                          int netMode);
    QString RecordText(const char* field, size_t width) const;
    void StoreNetwork(const NetworkResult& network);

    // ---- event handlers (GUI thread, DeviceDispatch.cpp)
    void OnConnectEvent(const QConnectEvent* event);
    void OnUpgradeEvent(QEvent::Type type, int code, int value);
    void OnRediscoveryEvent(int code);
    void OnMultiEvent(QEvent::Type type, int code);
    void RunInPlace(int operation);
    void RunTaskEntry(int operation);
    void StartActivation();
    // In-place bodies (DeviceInlineOps.cpp).
    void WriteIdentity();
    void PtzDefault();
    void SetTimeNtp();
    void QueryOnvifNetwork();
    void QueryVersion();

    // ---- session helpers (DeviceSession.cpp)
    void StartFailed();
    void StopConnHandle(bool onvifLibrary);
    void HoldSession();
    void ReleaseSession();

    std::atomic<bool> m_bConnected{false};
    std::atomic<int> m_nOperation{OP_NONE};
    std::atomic<int> m_nStatus[STATUS_SLOT_COUNT];
    std::atomic<int> m_nProgress{-1};
    std::atomic<int> m_nAutoProgress{-1};
    std::atomic<int> m_handles[HANDLE_COUNT];
    std::atomic<int> m_counters[COUNTER_COUNT];
    std::atomic<bool> m_bRediscovered{false};

    DeviceReadBack m_readBack;
    WebSession m_web;
    PageRowState m_rowStates[PAGE_MODE_COUNT];

    // Uses plus 1 for the owner until Retire(); the object is deleted when it reaches 0.
    std::atomic<int> m_nUseCount{1};
    std::atomic<bool> m_bRetired{false};

    // Orders a session start against its close and against the dispatch of its event: a
    // close or the event waits until the start has stored its handle.
    std::mutex m_sessionMutex;
    // Set while a started session holds a use of the object (until Disconnect).
    std::atomic<bool> m_bSessionHeld{false};
};

// Second callback of the multi-device login; the session needs nothing from it.
void LoginNoopCallback(int value1, intptr_t value2, void* user);
