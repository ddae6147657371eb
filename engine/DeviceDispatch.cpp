// The operation dispatch: task entries, the engine's events on the GUI thread, the
// hand-backs to the pages and the operations this file runs in place.
#include "core/LKAppSetting.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceOwner.h"
#include "engine/DeviceStatus.h"
#include "engine/DispatchRules.h"
#include "engine/EngineEvents.h"
#include "engine/NetworkChange.h"
#include "engine/NotBuiltOperations.h"
#include "engine/SessionRules.h"
#include "engine/SessionSettings.h"

#include "VEDUDIvirudi.h"

#include <atomic>

namespace
{
std::atomic<WorkThreadPool*> g_dispatchPool{nullptr};

int Protocol()
{
    return LKAppSetting::Instance()->m_nCurProtocol.load();
}
} // namespace

void DeviceInfo::SetDispatchPool(WorkThreadPool* pool)
{
    g_dispatchPool.store(pool);
}

// ---------------------------------------------------------------- hand-backs

void DeviceInfo::HandBack(bool done)
{
    int count = 0;
    const PageMode* order = DispatchRules::HandBackOrder(&count);
    for (int i = 0; i < count; ++i)
        HandBackTo(order[i], done);
}

void DeviceInfo::HandBackTo(int mode, bool done)
{
    DeviceOwner* page = RowState(mode).page;
    if (page == nullptr)
        return;
    if (mode == PAGE_SEARCH)
        page->RemoveWorkDevice(this, done, true); // the search page's whole-row form
    else
        page->RemoveWorkDevice(this, done);
}

// ---------------------------------------------------------------- task entries

void DeviceInfo::RunTaskEntry(int operation)
{
    const OperationRow& row = DispatchRules::Row(operation);
    if (row.entry == TaskEntryKind::SessionClearingCounters)
    {
        SetCounter(COUNTER_RECONNECT, 0);
        SetCounter(COUNTER_REDISCOVERY_ROUNDS, 0);
    }
    SetOperation(operation);
    switch (row.entry)
    {
    case TaskEntryKind::NoSession:
        NetworkChange::Run(this);
        break;
    case TaskEntryKind::ActivationStart:
        StartActivation();
        break;
    default:
        Connect();
        break;
    }
}

void DeviceInfo::StartActivation()
{
    if (IsActivated())
    {
        SetStatus(26); // already activated: nothing else happens
        return;
    }
    SetConnected(true);
    SetStatus(30);
    PostEvent(this, new QConnectEvent(EVENT_CONNECT_STATUS, CONNECT_LOGGED_IN));
}

#define TELVO_TASK_ENTRY(name, op)                                                                           \
    void DeviceInfo::name(void* device)                                                                      \
    {                                                                                                        \
        if (device != nullptr)                                                                               \
            static_cast<DeviceInfo*>(device)->RunTaskEntry(op);                                              \
    }

TELVO_TASK_ENTRY(TaskModifyNetwork, OP_MODIFY_NETWORK)
TELVO_TASK_ENTRY(TaskUpgrade, OP_UPGRADE)
TELVO_TASK_ENTRY(TaskWriteIdentity, OP_WRITE_IDENTITY)
TELVO_TASK_ENTRY(TaskRestoreDefaults, OP_RESTORE_DEFAULTS)
TELVO_TASK_ENTRY(TaskPtzDefault, OP_PTZ_DEFAULT)
TELVO_TASK_ENTRY(TaskExportParams, OP_EXPORT_PARAMS)
TELVO_TASK_ENTRY(TaskImportParams, OP_IMPORT_PARAMS)
TELVO_TASK_ENTRY(TaskSetTimeNtp, OP_SET_TIME_NTP)
TELVO_TASK_ENTRY(TaskOnvifSetNetwork, OP_ONVIF_SET_NETWORK)
TELVO_TASK_ENTRY(TaskOnvifQueryNetwork, OP_ONVIF_QUERY_NETWORK)
TELVO_TASK_ENTRY(TaskQueryVersion, OP_QUERY_VERSION)
TELVO_TASK_ENTRY(TaskMatchVersion, OP_MATCH_VERSION)
TELVO_TASK_ENTRY(TaskChangePassword, OP_CHANGE_PASSWORD)
TELVO_TASK_ENTRY(TaskGetStream, OP_GET_STREAM)
TELVO_TASK_ENTRY(TaskSetStream, OP_SET_STREAM)
TELVO_TASK_ENTRY(TaskSyncTime, OP_SYNC_TIME)
TELVO_TASK_ENTRY(TaskSetOsd, OP_SET_OSD)
TELVO_TASK_ENTRY(TaskGetOsd, OP_GET_OSD)
TELVO_TASK_ENTRY(TaskActivate, OP_ACTIVATE)
TELVO_TASK_ENTRY(TaskReboot, OP_REBOOT)
TELVO_TASK_ENTRY(TaskRecoveryReboot, OP_RECOVERY_REBOOT)
TELVO_TASK_ENTRY(TaskCustomFactory, OP_CUSTOM_FACTORY)
TELVO_TASK_ENTRY(TaskGetDeveloperMode, OP_GET_DEVELOPER_MODE)
TELVO_TASK_ENTRY(TaskSetDeveloperMode, OP_SET_DEVELOPER_MODE)
TELVO_TASK_ENTRY(TaskAutoUpgrade, OP_AUTO_UPGRADE)
TELVO_TASK_ENTRY(TaskAutoActivate, OP_AUTO_ACTIVATE)
#undef TELVO_TASK_ENTRY

// Operation 19 has one entry per kind of reset range; each acts only for its own.
void DeviceInfo::TaskFactoryReset(void* device)
{
    auto* self = static_cast<DeviceInfo*>(device);
    if (self != nullptr && self->m_resetArgs.nResetMode != RESET_MODE_FACTORY_TYPE)
        self->RunTaskEntry(OP_FACTORY_RESET);
}

void DeviceInfo::TaskFactoryResetByType(void* device)
{
    auto* self = static_cast<DeviceInfo*>(device);
    if (self != nullptr && self->m_resetArgs.nResetMode == RESET_MODE_FACTORY_TYPE)
        self->RunTaskEntry(OP_FACTORY_RESET);
}

// ---------------------------------------------------------------- events

void DeviceInfo::OnConnectEvent(const QConnectEvent* event)
{
    // The library may report before the start call has returned on its worker; wait until
    // that start has stored its handle, which the operation is about to use.
    {
        std::lock_guard<std::mutex> lock(m_sessionMutex);
    }
    const int code = event->Code();
    const int operation = Operation();
    if (code == CONNECT_LOGGED_IN)
    {
        if (event->HasWebSession())
            SetWebSession(event->Session()); // before any body can read it
        SetStatus(STATUS_LOGGED_IN);
        const OperationRow& row = DispatchRules::Row(operation);
        switch (row.followUp)
        {
        case LoginFollowUp::InPlace:
            RunInPlace(operation);
            Disconnect(__LINE__);
            HandBack(row.done);
            return;
        case LoginFollowUp::InPlaceKeepSession:
            NotBuiltOperations::StartUpgrade(this);
            HandBack(row.done);
            return;
        case LoginFollowUp::QueuedHigh:
        case LoginFollowUp::QueuedNormal:
            if (row.preStatus >= 0)
                SetStatus(row.preStatus);
            // The pages hear of the queued body before it can run, so that the body's hand-back
            // with done always comes after this one. (A device is deleted only once back in the
            // event loop, by then the queued body holds it.)
            HandBack(row.done);
            QueueTask(QueuedBody(operation), this, row.followUp == LoginFollowUp::QueuedHigh,
                      g_dispatchPool.load());
            return;
        case LoginFollowUp::NoBody:
            Disconnect(__LINE__);
            HandBack(true);
            return;
        }
        return;
    }

    if (DispatchRules::CountsReconnect(code, operation))
        IncrementCounter(COUNTER_RECONNECT);
    const ConnectFailure failure = DispatchRules::ConnectFailed(code, operation, Counter(COUNTER_RECONNECT),
                                                                SessionSettings::ReconnectLimit());
    SetStatus(failure.status);
    if (failure.reconnect)
    {
        SetStatus(failure.reconnectStatus);
        // The lost session's handle goes first, or every attempt would leave one running.
        {
            std::lock_guard<std::mutex> lock(m_sessionMutex);
            StopConnHandle(m_bOnvifDevice);
        }
        Connect();
        return;
    }
    Disconnect(__LINE__);
    HandBack(true);
}

void DeviceInfo::OnUpgradeEvent(QEvent::Type type, int code, int value)
{
    const UpgradeOutcome outcome = DispatchRules::Upgrade(type, code);
    const bool automatic = type == EVENT_AUTO_UPGRADE_STATUS;
    const int page = automatic ? PAGE_AUTO_UPGRADE : PAGE_UPGRADE;
    if (outcome.progressOnly)
    {
        if (outcome.storesProgress)
        {
            if (automatic)
                SetAutoProgress(value);
            else
                SetProgress(value);
        }
        SetStatus(outcome.status);
        // The upgrade page shows the progress; the automatic one refreshes on its own events.
        HandBackTo(page, false);
        return;
    }
    if (automatic)
        NotBuiltOperations::CloseAutoUpgradeSession(this);
    else
        NotBuiltOperations::CloseUpgradeSession(this);
    Disconnect(__LINE__);
    SetStatus(outcome.status);
    switch (outcome.followUp)
    {
    case UpgradeFollowUp::Rediscovery:
        SetOperation(OP_REDISCOVERY);
        NotBuiltOperations::StartRediscoveryTimer(this);
        break;
    case UpgradeFollowUp::ResetAfter:
        SetCounter(COUNTER_RECONNECT, 0);
        SetOperation(OP_RESET_AFTER_UPGRADE);
        Connect();
        break;
    case UpgradeFollowUp::None:
        break;
    }
    HandBackTo(page, outcome.done);
}

void DeviceInfo::OnRediscoveryEvent(int code)
{
    const RediscoveryOutcome outcome = DispatchRules::Rediscovery(code);
    if (Protocol() == PROTOCOL_WEB_API)
    {
        if (const int task = TakeHandle(HANDLE_SEARCH_TASK))
            lk_stop_multi_search(task);
    }
    SetStatus(outcome.status);
    switch (outcome.followUp)
    {
    case RediscoveryFollowUp::RestartRediscovery:
        SetOperation(OP_REDISCOVERY);
        NotBuiltOperations::StartRediscovery(this);
        break;
    case RediscoveryFollowUp::NextRound:
        IncrementCounter(COUNTER_REDISCOVERY_ROUNDS);
        NotBuiltOperations::StartRediscovery(this);
        break;
    case RediscoveryFollowUp::ResetAfter:
        SetCounter(COUNTER_RECONNECT, 0);
        SetOperation(OP_RESET_AFTER_UPGRADE);
        Connect();
        break;
    case RediscoveryFollowUp::None:
        break;
    }
    HandBackTo(PAGE_AUTO_UPGRADE, outcome.done);
}

void DeviceInfo::OnMultiEvent(QEvent::Type type, int code)
{
    const MultiOutcome outcome = DispatchRules::Multi(type, code);
    if (type == EVENT_UPDATE_RESULT)
    {
        if (const int task = TakeHandle(HANDLE_UPDATE_TASK))
            lk_stop_multi_update(task);
        SetStatus(outcome.status);
        HandBackTo(PAGE_SEARCH, true);
        HandBackTo(PAGE_DEVICE_INFO, true);
        return;
    }
    const bool automatic = type == EVENT_AUTO_ACTIVATE_RESULT;
    const int page = automatic ? PAGE_AUTO_UPGRADE : PAGE_INITIALISE;
    if (outcome.takesSecondPassword)
        m_loginArgs.strPassword = LKAppSetting::Instance()->m_strDefaultPwd2;
    if (!outcome.stopsTask)
    {
        SetStatus(outcome.status);
        HandBackTo(page, outcome.done);
        return;
    }
    if (const int task = TakeHandle(automatic ? HANDLE_AUTO_ACTIVATE : HANDLE_ACTIVATE_TASK))
        lk_stop_multi_activate(task);
    SetStatus(outcome.status);
    if (outcome.startsAutoUpgrade)
    {
        SetCounter(COUNTER_RECONNECT, 0);
        SetCounter(COUNTER_REDISCOVERY_ROUNDS, 0);
        SetOperation(OP_AUTO_UPGRADE);
        Connect();
        return;
    }
    if (outcome.handsBack)
        HandBackTo(page, outcome.done);
}

// ---------------------------------------------------------------- bodies

DeviceInfo::TaskFunc DeviceInfo::QueuedBody(int operation) const
{
    if (operation == OP_FACTORY_RESET && m_resetArgs.nResetMode == RESET_MODE_FACTORY_TYPE)
        return NotBuiltOperations::QueuedBody(OP_FACTORY_RESET, true);
    if (operation == OP_CHANGE_PASSWORD)
        return &DeviceInfo::ChangeUserPassword;
    return NotBuiltOperations::QueuedBody(operation, false);
}

void DeviceInfo::RunInPlace(int operation)
{
    switch (operation)
    {
    case OP_WRITE_IDENTITY:
        WriteIdentity();
        break;
    case OP_PTZ_DEFAULT:
        PtzDefault();
        break;
    case OP_EXPORT_PARAMS:
        NotBuiltOperations::ExportParams(this);
        break;
    case OP_SET_TIME_NTP:
        SetTimeNtp();
        break;
    case OP_ONVIF_SET_NETWORK:
        SetOnvifNetwork();
        break;
    case OP_ONVIF_QUERY_NETWORK:
        QueryOnvifNetwork();
        break;
    case OP_QUERY_VERSION:
        QueryVersion();
        break;
    default:
        // The network change runs from its task entry, never after a login.
        break;
    }
}

QString DeviceInfo::VersionCompareText() const
{
    return DispatchRules::VersionCompareText(m_upgradeArgs.strMatchVersion, m_readBack.version.strDevVersion);
}
