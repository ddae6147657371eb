#pragma once

#include "core/AppEvents.h"
#include "engine/QConnectEvent.h"
#include "engine/QMultiEvent.h"
#include "engine/QResultEvent.h"
#include "engine/QUpgradeEvent.h"

#include <QEvent>

// Fixed event numbers of the engine and the pages (user event base 1000). The settings
// broadcasts 1005, 1017 and 1019 come from AppEvents.h and are not repeated here.

// Posted to a DeviceInfo by sessions, library callbacks and uploads.
constexpr QEvent::Type EVENT_CONNECT_STATUS = static_cast<QEvent::Type>(1000);  // QConnectEvent
constexpr QEvent::Type EVENT_UPGRADE_STATUS = static_cast<QEvent::Type>(1001);  // QUpgradeEvent
constexpr QEvent::Type EVENT_ACTIVATE_RESULT = static_cast<QEvent::Type>(1022); // QMultiEvent
constexpr QEvent::Type EVENT_UPDATE_RESULT =
    static_cast<QEvent::Type>(1023); // QMultiEvent (or QUpgradeEvent 11008)
constexpr QEvent::Type EVENT_AUTO_UPGRADE_STATUS = static_cast<QEvent::Type>(1024);  // QUpgradeEvent
constexpr QEvent::Type EVENT_REDISCOVERY_STATUS = static_cast<QEvent::Type>(1025);   // QUpgradeEvent
constexpr QEvent::Type EVENT_AUTO_ACTIVATE_RESULT = static_cast<QEvent::Type>(1027); // QMultiEvent
// Values a body read from the device, stored by the device on the GUI thread.
constexpr QEvent::Type EVENT_OPERATION_RESULT = static_cast<QEvent::Type>(1028); // QResultEvent

// Plain QEvents the pages post to themselves when a search or a batch ends.
constexpr QEvent::Type EVENT_SEARCH_FINISHED = static_cast<QEvent::Type>(1002);
constexpr QEvent::Type EVENT_BATCH_FINISHED = static_cast<QEvent::Type>(1003);
constexpr QEvent::Type EVENT_TASKS_FINISHED = static_cast<QEvent::Type>(1004);
constexpr QEvent::Type EVENT_DEVINFO_TASKS_FINISHED = static_cast<QEvent::Type>(1006);
constexpr QEvent::Type EVENT_RECOVERY_DONE = static_cast<QEvent::Type>(1008);
constexpr QEvent::Type EVENT_INITIAL_DONE = static_cast<QEvent::Type>(1010);
constexpr QEvent::Type EVENT_REBOOT_DONE = static_cast<QEvent::Type>(1012);
constexpr QEvent::Type EVENT_CHANGE_DONE = static_cast<QEvent::Type>(1014);
constexpr QEvent::Type EVENT_DEVELOPER_DONE = static_cast<QEvent::Type>(1018);

// Code of EVENT_CONNECT_STATUS. Library codes 106-109 are passed on unchanged.
enum ConnectCode
{
    CONNECT_NEED_FIRST_PASSWORD = 2,
    CONNECT_CLOSED = 3, // session closed or unreadable login reply
    CONNECT_LIBRARY_STATUS = 4,
    CONNECT_LOGGED_IN = 101,
    CONNECT_ALREADY_LOGGED_IN = 102, // login page only
    CONNECT_DATA_MISSING = 103,
    CONNECT_LOST = 104,
    CONNECT_LOGIN_FAILED = 105,
    CONNECT_CLOSED_BY_DEVICE = 112,
    CONNECT_ALARM = 113,
    CONNECT_PASSWORD_SAVED = 125,
};

// Code of EVENT_UPGRADE_STATUS and EVENT_AUTO_UPGRADE_STATUS.
enum UpgradeCode
{
    UPGRADE_FAILED = 390,
    UPGRADE_SUCCEEDED = 391,
    UPGRADE_NO_FILE_NAME = 392,
    UPGRADE_FILE_UNREADABLE = 393,
    UPGRADE_PROGRESS = 394, // value = percent
    UPGRADE_IMAGE_REFUSED = 395,
    UPGRADE_DEVICE_BUSY = 396,
    UPGRADE_PROGRESS_RECORD = 402, // value = address of the library's progress record
    UPGRADE_HANDED_TO_DEVICE = 764,
};

// Code of EVENT_REDISCOVERY_STATUS.
enum RediscoveryCode
{
    REDISCOVERY_TIMEOUT = 11014,
    REDISCOVERY_UNREADABLE = 11016,
    REDISCOVERY_FOUND = 11018,
    REDISCOVERY_ROUNDS_USED = 11019,
    REDISCOVERY_NOT_FOUND = 11020,
};

// Code of the multi-device result events, from the reply's "result" text.
enum WrapperResultCode
{
    WRAPPER_SUCCESS = 11000,
    WRAPPER_NOT_SUPPORT = 11001,
    WRAPPER_CHECK_ERROR = 11002,
    WRAPPER_KEY_ERROR = 11003,
    WRAPPER_RULE_NOT_MET = 11004,
    WRAPPER_WEAK_PASSWORD = 11005,
    WRAPPER_ALREADY_ACTIVATED = 11006,
    WRAPPER_SAVE_FAILED = 11007,
    WRAPPER_NO_RESPONSE = 11008,
    WRAPPER_NEED_AUTH = 11009,
    WRAPPER_UPDATE_FAILED = 11010,
    WRAPPER_OTHER = 11011,
    WRAPPER_NEED_AUTH_AGAIN = 11012,
    WRAPPER_IPC_RULE_NOT_MET = 11013,
};
