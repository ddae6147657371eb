#pragma once

#include "engine/DeviceEvent.h"
#include "engine/OperationResult.h"

// EVENT_OPERATION_RESULT: what a body read from the device, for the GUI thread to store. The
// code is the operation that produced it.
class QResultEvent : public DeviceEvent
{
public:
    QResultEvent(int operation, OperationResult result);
    ~QResultEvent() override;

    const OperationResult& Result() const;

private:
    OperationResult m_result;
};
