#pragma once

#include <QEvent>

// Event types the settings object posts to its receivers (plain QEvent, posted, GUI thread).
// Receivers re-read their texts on the first two; only the search page acts on the third.
constexpr QEvent::Type EVENT_LANGUAGE_CHANGED = static_cast<QEvent::Type>(1005);
constexpr QEvent::Type EVENT_PROTOCOL_CHANGED = static_cast<QEvent::Type>(1017);
constexpr QEvent::Type EVENT_AUTO_REFRESH = static_cast<QEvent::Type>(1019);

// Posted to the title bar: switch its menu on or off while a batch runs, and add or remove the
// protocol menu (editions whose protocol choice depends on the page shown).
constexpr QEvent::Type EVENT_MENU_ENABLE = static_cast<QEvent::Type>(1015);
constexpr QEvent::Type EVENT_MENU_DISABLE = static_cast<QEvent::Type>(1016);
constexpr QEvent::Type EVENT_MENU_ADD_PROTOCOL = static_cast<QEvent::Type>(1020);
constexpr QEvent::Type EVENT_MENU_REMOVE_PROTOCOL = static_cast<QEvent::Type>(1021);
