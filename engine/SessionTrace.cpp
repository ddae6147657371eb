#include "engine/SessionTrace.h"

Q_LOGGING_CATEGORY(lcSession, "telvo.session", QtWarningMsg)

void SessionTrace::Status(int code)
{
    qCDebug(lcSession, "conn===%d", code);
}

void SessionTrace::Alarm(int code)
{
    qCDebug(lcSession, "alarm===%d", code);
}

void SessionTrace::Logout(int line)
{
    qCDebug(lcSession, "logout===%d", line);
}
