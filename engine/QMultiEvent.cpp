/*
 * Forwards type and code to DeviceEvent and adds no state.
 */
#include "engine/QMultiEvent.h"

QMultiEvent::QMultiEvent(QEvent::Type type, int code) : DeviceEvent(type, code) {}
