#include "engine/QResultEvent.h"

#include "engine/EngineEvents.h"

#include <utility>

QResultEvent::QResultEvent(int operation, OperationResult result)
    : DeviceEvent(EVENT_OPERATION_RESULT, operation), m_result(std::move(result))
{
}

QResultEvent::~QResultEvent()
{
    Acquire(); // before the texts are destroyed on the receiving thread
}

const OperationResult& QResultEvent::Result() const
{
    Acquire();
    return m_result;
}
