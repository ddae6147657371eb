#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSession)

// The session's debug trace: library codes and close calls only. Login replies, cookies,
// tokens and passwords never pass through here.
class SessionTrace
{
public:
    static void Status(int code);
    static void Alarm(int code);
    static void Logout(int line);
};
