#pragma once

class DeviceInfo;

// What the engine needs of a page that queues work on devices: the hand-back of a device
// whose task has moved on.
//
// Threads: RemoveWorkDevice may be called from any thread: from the GUI thread by the
// dispatch and the operations it runs in place, and from a worker by a queued operation body,
// at the end of that body. An implementation takes its own lock over its pending list, never
// touches a widget or a model from the caller's thread (it carries row refreshes to the GUI
// thread) and must not call back into the device's session.
class DeviceOwner
{
public:
    virtual ~DeviceOwner();

    // done: the device's work for this batch has ended.
    virtual void RemoveWorkDevice(DeviceInfo* device, bool done) = 0;
    // The search page's form; other pages keep the default, which ignores wholeRow.
    virtual void RemoveWorkDevice(DeviceInfo* device, bool wholeRow, bool done);
};
