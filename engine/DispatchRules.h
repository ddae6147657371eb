#pragma once

#include "engine/PageMode.h"

#include <QEvent>
#include <QString>

// How a task entry starts an operation on the worker.
enum class TaskEntryKind
{
    Session,                 // record the operation, start the session
    SessionByResetMode,      // two entries, each acting only for its own kind of reset range
    SessionClearingCounters, // also clears the reconnect and re-discovery counters
    NoSession,               // run the body right there, no session (network change)
    ActivationStart,         // activation start, no session
    SetByHandler,            // no entry: the dispatch itself moves the device to this operation
};

// What the dispatch does once the login event (code 101) arrives.
enum class LoginFollowUp
{
    InPlace,            // run the body on the GUI thread, then close
    InPlaceKeepSession, // run the body on the GUI thread; the session stays (upgrade)
    QueuedHigh,         // queue the body, high priority; the body closes
    QueuedNormal,       // queue the body, normal priority; the body closes
    NoBody,             // nothing to run: close
};

// One row of the operation table.
struct OperationRow
{
    int operation;
    TaskEntryKind entry;
    LoginFollowUp followUp;
    int preStatus; // status set before the body is queued; -1: none
    bool done;     // hand-back after the login event ends the device's work for the batch
    const char* name;
};

// Result of a failed session event (a code other than 101).
struct ConnectFailure
{
    int status = 0;
    bool reconnect = false; // counted reconnect of the automatic-upgrade chain
    int reconnectStatus = -1;
};

// What an upgrade result (1001 or 1024) leads to.
enum class UpgradeFollowUp
{
    None,
    Rediscovery, // 1024: the device is looked for again
    ResetAfter,  // 1024: the reset after a failed upgrade
};

struct UpgradeOutcome
{
    int status = 0;
    bool progressOnly = false; // status only: no close, the page is told without done
    bool storesProgress = false;
    UpgradeFollowUp followUp = UpgradeFollowUp::None;
    bool done = false; // the page's hand-back ends the device's work
};

enum class RediscoveryFollowUp
{
    None,
    RestartRediscovery, // timer expired: operation 27, search again
    NextRound,          // not found in this round: one more round
    ResetAfter,         // found again: the reset after the upgrade
};

struct RediscoveryOutcome
{
    int status = 0;
    RediscoveryFollowUp followUp = RediscoveryFollowUp::None;
    bool done = false;
};

// Result of a multi-device result event (1022, 1023, 1027).
struct MultiOutcome
{
    int status = 0;
    bool stopsTask = true;            // the library task is stopped (not while auth is awaited)
    bool takesSecondPassword = false; // 1027 success: the second default password becomes the login
    bool startsAutoUpgrade = false;   // 1027: activated (or already), the upgrade follows
    bool handsBack = true;            // the page is told (not when the upgrade follows)
    bool done = true;
};

// The dispatch's tables as pure functions: the operation table, the code tables of the
// events a device receives and the order in which pages are told.
class DispatchRules
{
public:
    // The row of an operation; unused and unknown values get the no-body row.
    static const OperationRow& Row(int operation);
    // Every row of the table, for the tests; count in *count.
    static const OperationRow* Rows(int* count);

    // Status of a failed session event and the reconnect rule of operations 26 and 29.
    // reconnects: the device's reconnect count after this event was counted.
    static ConnectFailure ConnectFailed(int code, int operation, int reconnects, int reconnectLimit);
    // Whether a failed session event counts as a reconnect attempt for this operation.
    static bool CountsReconnect(int code, int operation);

    static UpgradeOutcome Upgrade(QEvent::Type type, int code);
    static RediscoveryOutcome Rediscovery(int code);
    static MultiOutcome Multi(QEvent::Type type, int code);

    // The pages told of a device's end, in the order they are told.
    static const PageMode* HandBackOrder(int* count);

    // The comparison text of the version match; empty when either version is unknown.
    static QString VersionCompareText(const QString& matchVersion, const QString& deviceVersion);
};
