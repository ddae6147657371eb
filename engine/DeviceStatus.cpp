#include "engine/DeviceStatus.h"

#include "core/LanguageTable.h"
#include "engine/EngineEvents.h"

namespace
{
// Text id per status 0-79; -1 stands for the empty text.
constexpr int kStatusTextIds[] = {
    TextId(15),  TextId(16),  TextId(17),  TextId(18),  TextId(19),  TextId(20),  TextId(21),  // 0-6
    TextId(22),  TextId(23),  TextId(24),  TextId(25),  TextId(26),  TextId(27),  TextId(28),  // 7-13
    TextId(29),  TextId(30),  TextId(121), TextId(122), TextId(123), TextId(124), TextId(140), // 14-20
    TextId(141), TextId(162), TextId(163), TextId(186), TextId(201), TextId(202), TextId(203), // 21-27
    TextId(204), TextId(205), TextId(206), TextId(76),  TextId(225), TextId(75),  TextId(226), // 28-34
    TextId(230), TextId(231), TextId(232), TextId(233), TextId(237), TextId(248), TextId(247), // 35-41
    TextId(140), TextId(245), TextId(78),  TextId(249), TextId(77),  TextId(246), TextId(250), // 42-48
    TextId(251), TextId(252), TextId(253), TextId(254), TextId(255), TextId(256), TextId(257), // 49-55
    TextId(258), TextId(263), TextId(264), TextId(265), TextId(266), TextId(267), TextId(268), // 56-62
    TextId(269), TextId(270), TextId(271), TextId(272), TextId(273), TextId(274), TextId(275), // 63-69
    TextId(280), TextId(293), TextId(293), TextId(294), TextId(293), -1,          -1,          // 70-76
    -1,          TextId(292), TextId(304),                                                     // 77-79
};
constexpr int kStatusCount = sizeof(kStatusTextIds) / sizeof(kStatusTextIds[0]);
// The position is the status, so a missing or extra entry would shift the later texts; a swapped
// pair is not caught.
static_assert(kStatusCount == 80, "one text id per status 0-79");

struct ResultText
{
    const char* text;
    int code;
};

// WRAPPER_OTHER and WRAPPER_NEED_AUTH_AGAIN have no row: the first is the lookup's fallback, the
// second never results from a text.
constexpr ResultText kResultTexts[] = {
    {"success", WRAPPER_SUCCESS},
    {"not support", WRAPPER_NOT_SUPPORT},
    {"check error", WRAPPER_CHECK_ERROR},
    {"key error", WRAPPER_KEY_ERROR},
    {"rule not met", WRAPPER_RULE_NOT_MET},
    {"weak password dictionary", WRAPPER_WEAK_PASSWORD},
    {"device is activated", WRAPPER_ALREADY_ACTIVATED},
    {"save failed", WRAPPER_SAVE_FAILED},
    {"no response", WRAPPER_NO_RESPONSE},
    {"need auth", WRAPPER_NEED_AUTH},
    {"update failed", WRAPPER_UPDATE_FAILED},
    {"ipc rule not met", WRAPPER_IPC_RULE_NOT_MET},
};
} // namespace

int StatusTextId(int status)
{
    if (status < 0 || status >= kStatusCount)
        return -1;
    return kStatusTextIds[status];
}

QString StatusText(int status, int progress)
{
    const int id = StatusTextId(status);
    // Statuses 75-77 hold -1 in the table, so they show empty text just like an out-of-range
    // status.
    if (id < 0)
        return QString();
    if (status == STATUS_UPGRADING)
        return QStringLiteral("%1%2").arg(GetLangText(id)).arg(progress);
    return GetLangText(id);
}

int MultiResultStatus(QEvent::Type type, int code)
{
    if (code >= WRAPPER_SUCCESS && code <= WRAPPER_OTHER)
        return STATUS_MULTI_FIRST + (code - WRAPPER_SUCCESS); // 57-68
    // The two codes past the consecutive range depend on the event: 11012 gives 69 for an update
    // and 65 otherwise, 11013 gives 65 for an update and 70 otherwise.
    const bool update = type == EVENT_UPDATE_RESULT;
    if (code == WRAPPER_NEED_AUTH_AGAIN)
        return update ? 69 : 65;
    if (code == WRAPPER_IPC_RULE_NOT_MET)
        return update ? 65 : 70;
    // Unknown codes share the status of WRAPPER_NO_RESPONSE, 57 + 8.
    return 65;
}

int WrapperResultFromText(const QString& result)
{
    for (const ResultText& entry : kResultTexts)
    {
        if (result == QLatin1String(entry.text))
            return entry.code;
    }
    return WRAPPER_OTHER;
}

bool IsForwardedConnectCode(int code)
{
    // CONNECT_ALREADY_LOGGED_IN (102) falls between the ranges and is held back, as is
    // CONNECT_ALARM (113).
    return (code >= 2 && code <= 4) || code == CONNECT_LOGGED_IN || (code >= 103 && code <= 109) ||
           code == CONNECT_CLOSED_BY_DEVICE || code == CONNECT_PASSWORD_SAVED;
}
