#pragma once

class DeviceInfo;

// What the engine needs of a page that queues work on devices: the hand-back of a device
// whose task has moved on. Called from workers and from the GUI thread.
class DeviceOwner
{
public:
    virtual ~DeviceOwner();

    // done: the device's work for this batch has ended.
    virtual void RemoveWorkDevice(DeviceInfo* device, bool done) = 0;
    // The search page's form; other pages keep the default, which ignores wholeRow.
    virtual void RemoveWorkDevice(DeviceInfo* device, bool wholeRow, bool done);
};
