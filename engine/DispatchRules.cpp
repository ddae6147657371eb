#include "engine/DispatchRules.h"

#include "core/LanguageTable.h"
#include "engine/DeviceOperation.h"
#include "engine/DeviceStatus.h"
#include "engine/EngineEvents.h"

namespace
{
using E = TaskEntryKind;
using F = LoginFollowUp;

// In place and no-body rows end the device's work at once (done); queued rows hand back
// from their body, except factory default and parameter import, whose pages may let go as
// soon as the body is queued.
constexpr OperationRow kRows[] = {
    {OP_MODIFY_NETWORK, E::NoSession, F::InPlace, -1, true, "network change"},
    {OP_UPGRADE, E::Session, F::InPlaceKeepSession, -1, false, "firmware upgrade"},
    {OP_WRITE_IDENTITY, E::Session, F::InPlace, -1, true, "factory identity write"},
    {OP_RESTORE_DEFAULTS, E::Session, F::QueuedHigh, -1, true, "factory default"},
    {OP_PTZ_DEFAULT, E::Session, F::InPlace, -1, true, "PTZ default"},
    {OP_EXPORT_PARAMS, E::Session, F::InPlace, -1, true, "parameter export"},
    {OP_IMPORT_PARAMS, E::Session, F::QueuedHigh, -1, true, "parameter import"},
    {OP_SET_TIME_NTP, E::Session, F::InPlace, -1, true, "NTP switch"},
    {OP_ONVIF_SET_NETWORK, E::Session, F::InPlace, -1, true, "ONVIF network set"},
    {OP_ONVIF_QUERY_NETWORK, E::Session, F::InPlace, -1, true, "ONVIF network query"},
    {OP_QUERY_VERSION, E::Session, F::InPlace, -1, true, "version query"},
    {OP_MATCH_VERSION, E::Session, F::NoBody, -1, true, "version match"},
    {OP_CHANGE_PASSWORD, E::Session, F::QueuedHigh, -1, false, "password change"},
    {OP_GET_STREAM, E::Session, F::QueuedHigh, -1, false, "stream query"},
    {OP_SET_STREAM, E::Session, F::QueuedNormal, -1, false, "stream set"},
    {OP_SYNC_TIME, E::Session, F::QueuedNormal, -1, false, "clock set"},
    {OP_SET_OSD, E::Session, F::QueuedNormal, -1, false, "OSD set"},
    {OP_GET_OSD, E::Session, F::QueuedNormal, -1, false, "OSD query"},
    {OP_FACTORY_RESET, E::SessionByResetMode, F::QueuedNormal, -1, false, "factory reset"},
    {OP_ACTIVATE, E::ActivationStart, F::QueuedNormal, -1, false, "activation"},
    {OP_REBOOT, E::Session, F::QueuedNormal, 34, false, "reboot"},
    {OP_RECOVERY_REBOOT, E::Session, F::QueuedNormal, 34, false, "reboot after reset"},
    {OP_CUSTOM_FACTORY, E::Session, F::QueuedNormal, 38, false, "device name and type"},
    {OP_GET_DEVELOPER_MODE, E::Session, F::QueuedNormal, 43, false, "developer switches query"},
    {OP_SET_DEVELOPER_MODE, E::Session, F::QueuedNormal, 47, false, "developer switches set"},
    {OP_AUTO_UPGRADE, E::SessionClearingCounters, F::QueuedNormal, STATUS_AUTO_UPGRADE_RUNNING, false,
     "automatic upgrade"},
    {OP_REDISCOVERY, E::SetByHandler, F::NoBody, -1, true, "re-discovery"},
    {OP_RESET_AFTER_UPGRADE, E::SetByHandler, F::QueuedNormal, 38, false, "reset after upgrade"},
    {OP_AUTO_ACTIVATE, E::ActivationStart, F::QueuedNormal, -1, false, "activation before upgrade"},
};

// Unused (12, 28) and unknown operations: close and done.
constexpr OperationRow kNoBodyRow = {OP_NONE, E::Session, F::NoBody, -1, true, "none"};

constexpr PageMode kHandBackOrder[] = {
    PAGE_SEARCH,        PAGE_UPGRADE,       PAGE_IMPORT_EXPORT, PAGE_CHANGE_PASSWORD,
    PAGE_EXPORT_EXCEL,  PAGE_DEVICE_INFO,   PAGE_REMOTE_SEARCH, PAGE_STREAM,
    PAGE_OSD,           PAGE_FACTORY_RESET, PAGE_INITIALISE,    PAGE_REBOOT,
    PAGE_DEVICE_CHANGE, PAGE_DEVELOPER,     PAGE_AUTO_UPGRADE,
};
static_assert(sizeof(kHandBackOrder) / sizeof(kHandBackOrder[0]) == PAGE_MODE_COUNT, "every page once");
} // namespace

const OperationRow& DispatchRules::Row(int operation)
{
    for (const OperationRow& row : kRows)
    {
        if (row.operation == operation)
            return row;
    }
    return kNoBodyRow;
}

const OperationRow* DispatchRules::Rows(int* count)
{
    *count = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

bool DispatchRules::CountsReconnect(int code, int operation)
{
    return (code == CONNECT_CLOSED || code == CONNECT_LOST) &&
           (operation == OP_AUTO_UPGRADE || operation == OP_RESET_AFTER_UPGRADE);
}

ConnectFailure DispatchRules::ConnectFailed(int code, int operation, int reconnects, int reconnectLimit)
{
    ConnectFailure failure;
    switch (code)
    {
    case CONNECT_CLOSED:
        failure.status = STATUS_LOGIN_FAILED;
        break;
    case CONNECT_DATA_MISSING:
        failure.status = STATUS_LOGIN_DATA_MISSING;
        break;
    case CONNECT_LOST:
    case CONNECT_CLOSED_BY_DEVICE:
        failure.status = STATUS_CONNECTION_LOST;
        break;
    case CONNECT_ALARM:
        failure.status = STATUS_ALARM;
        break;
    case CONNECT_PASSWORD_SAVED:
        failure.status = STATUS_PASSWORD_SAVED;
        break;
    default:
        failure.status = STATUS_LOGIN_FAILED;
        break;
    }
    if (CountsReconnect(code, operation) && reconnects <= reconnectLimit)
    {
        failure.reconnect = true;
        failure.reconnectStatus = operation == OP_AUTO_UPGRADE ? STATUS_AUTO_UPGRADE_RUNNING : 38;
    }
    return failure;
}

UpgradeOutcome DispatchRules::Upgrade(QEvent::Type type, int code)
{
    UpgradeOutcome outcome;
    const bool automatic = type == EVENT_AUTO_UPGRADE_STATUS;
    switch (code)
    {
    case UPGRADE_FAILED:
        outcome.status = 7;
        break;
    case UPGRADE_SUCCEEDED:
        outcome.status = 8;
        break;
    case UPGRADE_NO_FILE_NAME:
        outcome.status = 10;
        break;
    case UPGRADE_FILE_UNREADABLE:
        outcome.status = 11;
        break;
    case UPGRADE_PROGRESS:
        outcome.status = automatic ? STATUS_AUTO_UPGRADE_PROGRESS : STATUS_UPGRADING;
        outcome.progressOnly = true;
        outcome.storesProgress = true;
        break;
    case UPGRADE_IMAGE_REFUSED:
        outcome.status = 13;
        break;
    case UPGRADE_DEVICE_BUSY:
        outcome.status = 14;
        break;
    case UPGRADE_HANDED_TO_DEVICE:
        outcome.status = STATUS_AUTO_UPGRADE_RUNNING;
        outcome.progressOnly = true;
        break;
    default:
        outcome.status = 9;
        break;
    }
    if (automatic)
    {
        if (code == UPGRADE_SUCCEEDED)
            outcome.followUp = UpgradeFollowUp::Rediscovery;
        else if (code == UPGRADE_FAILED || code == UPGRADE_NO_FILE_NAME || code == UPGRADE_FILE_UNREADABLE)
            outcome.followUp = UpgradeFollowUp::ResetAfter;
    }
    // A final result with nothing to follow ends the device's work; on the automatic-upgrade
    // page, which runs no check timer, a hand-back without done would keep its batch open.
    outcome.done = !outcome.progressOnly && outcome.followUp == UpgradeFollowUp::None;
    return outcome;
}

RediscoveryOutcome DispatchRules::Rediscovery(int code)
{
    RediscoveryOutcome outcome;
    switch (code)
    {
    case REDISCOVERY_TIMEOUT:
        outcome.status = 72;
        outcome.followUp = RediscoveryFollowUp::RestartRediscovery;
        break;
    case REDISCOVERY_FOUND:
        outcome.status = 71;
        outcome.followUp = RediscoveryFollowUp::ResetAfter;
        break;
    case REDISCOVERY_NOT_FOUND:
        outcome.status = 74;
        outcome.followUp = RediscoveryFollowUp::NextRound;
        break;
    default:
        outcome.status = 73;
        outcome.done = true;
        break;
    }
    return outcome;
}

MultiOutcome DispatchRules::Multi(QEvent::Type type, int code)
{
    MultiOutcome outcome;
    outcome.status = MultiResultStatus(type, code);
    if (type == EVENT_UPDATE_RESULT)
        return outcome; // stop, status, hand back with done
    if (code == WRAPPER_NEED_AUTH)
    {
        outcome.status = STATUS_NEED_AUTH;
        outcome.stopsTask = false;
        outcome.done = false;
        return outcome;
    }
    if (type == EVENT_AUTO_ACTIVATE_RESULT)
    {
        outcome.takesSecondPassword = code == WRAPPER_SUCCESS;
        // Activated now (57) or already before (63): the automatic upgrade starts.
        if (outcome.status == 57 || outcome.status == 63)
        {
            outcome.startsAutoUpgrade = true;
            outcome.handsBack = false;
            outcome.done = false;
        }
    }
    return outcome;
}

const PageMode* DispatchRules::HandBackOrder(int* count)
{
    *count = PAGE_MODE_COUNT;
    return kHandBackOrder;
}

QString DispatchRules::VersionCompareText(const QString& matchVersion, const QString& deviceVersion)
{
    if (matchVersion.isEmpty() || deviceVersion.isEmpty())
        return QString();
    return GetLangText(matchVersion == deviceVersion ? TextId(146) : TextId(147));
}
