#pragma once

#include "DevLibRecords.h"
#include "engine/DeviceOperation.h"
#include "engine/PageMode.h"
#include "engine/PageRowState.h"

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

// One found device. Lives on the GUI thread and receives the engine's posted events there;
// owned by DeviceInfoMng, borrowed by tables and pages. Pages and models read and write the
// status slots, the connected flag, the pending operation, the row states and the plain
// argument members directly; everything else goes through the methods.
//
// Threads: the members written by workers and library callbacks are atomics (status slots,
// progress, connected flag, pending operation, library handles and counters). Arguments are
// written on the GUI thread before a task is queued; the pool's hand-over orders them before
// the worker reads them. Anything else a worker or callback hands to the GUI thread travels
// in the posted event.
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

    // Slot 0 and the slot of the pending operation.
    void SetStatus(int status);
    // Text of the status in a slot; slot 0 and any slot outside 1-13 read slot 0.
    QString GetStatusText(int slot) const;
    // Status slot written for an operation; 0 when it has none of its own.
    static int StatusSlot(int operation);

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
    void SetResetRange(bool g0, bool g1, bool g2, bool g3, bool g4, bool g5, bool g6, bool g7, bool g8,
                       bool g9, bool g10);
    void SetResetRangeHttp(bool v0, bool v1, bool v2, bool v3, bool v4, bool v5, bool v6, bool v7, bool v8);
    void SetCustomFactoryValue(int index);

    PageRowState& RowState(int mode);
    const PageRowState& RowState(int mode) const;

    // Index of a resolution text in the private-protocol resolution table, -1 when absent.
    static int ResolutionIndex(const QString& resolution);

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

    // ---- session (DeviceSession.cpp). Connect runs on a worker (task entries) or on the GUI
    // thread (reconnects); Disconnect on either, never at the same time for one device.
    int Connect();
    void Disconnect(int line);
    bool WebLogout();
    // The device's web session and address for its HTTP requests (HTTP path bodies).
    DeviceWebTarget WebTarget() const;
    static void OnConnectStatus(int code, void* user);
    static void OnAlarm(unsigned short code, int value1, int value2, void* user);
    static const char* LoginResultCallback(const char* json, void* user);
    void OnLoginResult(const char* json);

    // ---- dispatch (DeviceDispatch.cpp)
    void SetOnvifNetwork();
    QString VersionCompareText() const;
    // Tells every page whose back pointer is set, in the fixed page order. Any thread.
    void HandBack(bool done);
    // Tells one page only.
    void HandBackTo(int mode, bool done);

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

    // The body queued after the login for an operation; null when it has none.
    TaskFunc QueuedBody(int operation) const;

    // The pool the dispatch queues bodies on; null (the default) means the process-wide one.
    // A seam for tests and benchmarks.
    static void SetDispatchPool(WorkThreadPool* pool);

    // Test seam: sees every status change (any thread). Null: none.
    using StatusHook = void (*)(DeviceInfo* device, int status);
    static void SetStatusHook(StatusHook hook);

protected:
    void customEvent(QEvent* event) override;

public:
    SearchDevRsp m_searchRsp;
    QString m_strIpv6;
    std::atomic<bool> m_bConnected{false};
    std::atomic<int> m_nOperation{OP_NONE};
    std::atomic<int> m_nStatus[STATUS_SLOT_COUNT];
    std::atomic<int> m_nProgress{-1};

    // Network change.
    QString m_strNewIp;
    uint16_t m_nNewMediaPort = 0;
    uint16_t m_nWebPort = 0; // also: web session port after a multi-device login
    QString m_strUser;
    QString m_strPassword;
    QString m_strNewGateway;
    QString m_strNewMask;
    int m_nNetMode = 2;
    QString m_strNewDns1;
    QString m_strNewDns2;

    // Stream and OSD arguments and results.
    QString m_strEncodeType;
    QString m_strResolution;
    QString m_strFrameRate;
    QString m_strBitrateMode;
    int m_bCustomBitrate = 0;
    int m_nBitrate = 0;
    int m_nBitrateIndex = 0;
    int m_nStreamType = 0;
    QDateTime m_dateTimeArg;
    QString m_strChannelName;
    QString m_strOsdNamePos;
    QString m_strOsdDatePos;
    int m_nOsdNameX = 0;
    int m_nOsdNameY = 0;
    int m_nOsdDateX = 0;
    int m_nOsdDateY = 0;

    // Upgrade and version.
    QString m_strUpgradeFile;
    std::atomic<int> m_nConnHandle{0};
    std::atomic<int> m_nUpgradeHandle{0};
    QString m_strDevVersion;
    QString m_strMatchVersion;

    // Parameter files.
    QString m_strImportFile;
    bool m_bPlainParamFile = false;

    // Factory identity.
    QString m_strKeyId;
    QString m_strBoardId;
    DeviceIdentityRecord m_identity;

    bool m_bOnvifDevice = false;
    int m_nHttpsState = 0;

    // Factory reset.
    uint8_t m_resetGroups[11] = {};
    uint8_t m_resetValues[9] = {};
    int m_nResetMode = RESET_MODE_SDK_GROUPS;
    uint8_t m_offeredGroups[11] = {};
    int m_nFactoryTypeIndex = 0;
    std::vector<std::string> m_factoryTypes;

    // Multi-device tasks and the automatic upgrade.
    std::atomic<int> m_nActivateTask{0};
    std::atomic<int> m_nUpdateTask{0};
    QString m_strTelnetSwitch;
    QString m_strExportDiskSwitch;
    std::string m_strNewDeviceType;
    std::string m_strNewDeviceName;
    std::atomic<int> m_nAutoProgress{-1};
    std::atomic<int> m_nRediscoveryRounds{0};
    std::atomic<int> m_nReconnectCount{0};
    std::atomic<bool> m_bRediscovered{false};
    std::atomic<int> m_nSearchTask{0};
    QTimer* m_pRediscoveryTimer = nullptr;
    std::atomic<int> m_nAutoActivateTask{0};

    // Web session; written on the GUI thread from the login event.
    std::atomic<int> m_nWrapperHandle{0};
    std::string m_strCookie;
    std::string m_strCsrfToken;
    httpRequest* m_pUploadThread = nullptr;
    bool m_bHttps = false;
    int m_nDeviceType = 0;
    int m_nNewWebPort = 0;

    // Activation and password change.
    std::string m_strIpcPassword;
    bool m_bSyncPassword = false;
    QString m_strNewPassword;
    QString m_strConfirmPassword;

    // Collected by the private-protocol list queries (on the worker that runs the body).
    std::vector<UserRecord> m_userItems;
    std::vector<StreamParamItem> m_streamItems;
    std::vector<OsdParamItem> m_osdItems;
    int m_nEncodeIndex = 0;
    int m_nResolutionIndex = 0;
    QString m_strResolutionArg;
    int m_nFrameRateArg = 0;
    UserParamHeader m_userHeader;

    PageRowState m_rowStates[PAGE_MODE_COUNT];

private:
    // Dispatch of the engine's events (GUI thread).
    void OnConnectEvent(const QConnectEvent* event);
    void OnUpgradeEvent(QEvent::Type type, int code, int value);
    void OnRediscoveryEvent(int code);
    void OnMultiEvent(QEvent::Type type, int code);
    void RunInPlace(int operation);
    void RunTaskEntry(int operation);
    void StartActivation();
    // Inline bodies of the GUI thread.
    void WriteIdentity();
    void PtzDefault();
    void SetTimeNtp();
    void QueryOnvifNetwork();
    void QueryVersion();

    // Session helpers.
    void StartFailed();
    void StopConnHandle(bool onvifLibrary);
    void HoldSession();
    void ReleaseSession();
    void WipeWebSession();

    void CopySearchRecord(const void* record, size_t size, bool onvif);
    void SetCommonNetArgs(const QString& ip, uint16_t mediaPort, const QString& gateway, const QString& mask,
                          int netMode);
    QString RecordText(const char* field, size_t width) const;

    // Uses plus 1 for the owner until Retire(); the object is deleted when it reaches 0.
    std::atomic<int> m_nUseCount{1};
    std::atomic<bool> m_bRetired{false};

    // Orders a session start against its close: a close waits until the start has stored
    // its handle, so no handle is stored after the session was closed.
    std::mutex m_sessionMutex;
    // Set while a started session holds a use of the object (until Disconnect).
    std::atomic<bool> m_bSessionHeld{false};
};
