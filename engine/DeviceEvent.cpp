#include "engine/DeviceEvent.h"

#include <QCoreApplication>

std::atomic<unsigned> DeviceEvent::s_nPosted{0};

DeviceEvent::DeviceEvent(QEvent::Type type, int code) : QEvent(type), m_nCode(code) {}

DeviceEvent::~DeviceEvent()
{
    Acquire(); // Qt deletes the event on the receiving thread
}

int DeviceEvent::Code() const
{
    Acquire();
    return m_nCode;
}

namespace
{
// Kept out of line so that PostTo shows in sanitizer stacks of Qt's own event queue, which
// the suppressions of the thread-sanitizer tests name.
__attribute__((noinline)) void Enqueue(QObject* receiver, QEvent* event)
{
    QCoreApplication::postEvent(receiver, event);
    asm volatile("" ::: "memory"); // no tail call
}
} // namespace

void DeviceEvent::PostTo(QObject* receiver)
{
    m_bPublished.store(true, std::memory_order_release);
    s_nPosted.fetch_add(1, std::memory_order_release);
    Enqueue(receiver, this);
    asm volatile("" ::: "memory");
}

void DeviceEvent::AcquirePosted()
{
    (void)s_nPosted.load(std::memory_order_acquire);
}

void DeviceEvent::Acquire() const
{
    (void)m_bPublished.load(std::memory_order_acquire);
}
