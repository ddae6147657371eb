#pragma once

#include "engine/DeviceUse.h"

#include <QEvent>

#include <atomic>

class QObject;

// Common part of the engine's posted events. The code is the first field after the QEvent
// part in every event class, so a receiver reads it the same way whatever class carried it.
//
// Events are filled on a worker or a library thread and read on the GUI thread. Qt's event
// queue orders the two, but through code a thread sanitizer cannot see; PostTo therefore
// publishes the event with a release store and every reader goes through an acquire load.
class DeviceEvent : public QEvent
{
public:
    ~DeviceEvent() override;

    int Code() const;

    // Publishes the event and posts it at normal priority; Qt deletes it after delivery.
    void PostTo(QObject* receiver);

    // For a receiver that reads an event's QEvent part (its type) before it knows the class:
    // pairs with the release of every PostTo, so whatever any event's poster wrote before
    // posting is visible afterwards.
    static void AcquirePosted();

protected:
    DeviceEvent(QEvent::Type type, int code);
    void Acquire() const;

private:
    int m_nCode;
    std::atomic<bool> m_bPublished{false};
    static std::atomic<unsigned> s_nPosted;
    DeviceUse m_use; // a posted event keeps its device alive until it has been delivered

    friend class DeviceInfo;
};
