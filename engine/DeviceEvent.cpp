#include "engine/DeviceEvent.h"

#include <QCoreApplication>

DeviceEvent::DeviceEvent(QEvent::Type type, int code) : QEvent(type), m_nCode(code)
{
}

DeviceEvent::~DeviceEvent()
{
    Acquire(); // Qt deletes the event on the receiving thread
}

int DeviceEvent::Code() const
{
    Acquire();
    return m_nCode;
}

void DeviceEvent::PostTo(QObject* receiver)
{
    m_bPublished.store(true, std::memory_order_release);
    QCoreApplication::postEvent(receiver, this);
}

void DeviceEvent::Acquire() const
{
    (void)m_bPublished.load(std::memory_order_acquire);
}
