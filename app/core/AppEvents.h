#pragma once

#include <QEvent>

// Event types the settings object posts to its receivers (plain QEvent, posted, GUI thread).
// Receivers re-read their texts on the first two; only the search page acts on the third.
constexpr QEvent::Type EVENT_LANGUAGE_CHANGED = static_cast<QEvent::Type>(1005);
constexpr QEvent::Type EVENT_PROTOCOL_CHANGED = static_cast<QEvent::Type>(1017);
constexpr QEvent::Type EVENT_AUTO_REFRESH = static_cast<QEvent::Type>(1019);
