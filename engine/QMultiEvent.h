#pragma once

#include "engine/DeviceEvent.h"

// EVENT_ACTIVATE_RESULT, EVENT_UPDATE_RESULT, EVENT_AUTO_ACTIVATE_RESULT: one WrapperResultCode.
class QMultiEvent : public DeviceEvent
{
public:
    QMultiEvent(QEvent::Type type, int code);
};
