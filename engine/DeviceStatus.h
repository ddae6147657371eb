#pragma once

#include <QEvent>
#include <QString>

// Per-device status codes shown by the tables; every other value is an operation result
// named by the operation that sets it.
enum DeviceStatus
{
    STATUS_NONE = -1,
    STATUS_LOGGED_IN = 0,
    STATUS_LOGIN_FAILED = 1, // also: session closed
    STATUS_LOGIN_DATA_MISSING = 2,
    STATUS_CONNECTION_LOST = 3, // also: closed by the device
    STATUS_BUSY = 4,
    STATUS_OK = 5,
    STATUS_FAILED = 6,
    STATUS_UPGRADE_FAILED = 7,
    STATUS_UPGRADING = 12, // shown with the progress
    STATUS_AUTO_UPGRADE_RUNNING = 15,
    STATUS_QUERY_OK = 20,
    STATUS_QUERY_FAILED = 21,
    STATUS_PASSWORD_SAVED = 22,
    STATUS_ALARM = 24,
    STATUS_MULTI_FIRST = 57, // 57-70: multi-device results
    STATUS_NEED_AUTH = 66,
    STATUS_NOT_REDISCOVERED = 73, // reply unreadable or rounds used up
    STATUS_AUTO_UPGRADE_PROGRESS = 78,
};

// Language text id of a status; -1 when the status has no text.
int StatusTextId(int status);
// The text shown for a status; the upgrade status is followed by the progress value.
QString StatusText(int status, int progress);

// Status of a multi-device result code, by the event type that carried it.
int MultiResultStatus(QEvent::Type type, int code);
// WrapperResultCode of a multi-device reply's "result" text (exact, case-sensitive).
int WrapperResultFromText(const QString& result);
// Whether the private-protocol and ONVIF status callbacks pass this library code on.
bool IsForwardedConnectCode(int code);
