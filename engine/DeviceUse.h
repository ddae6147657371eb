#pragma once

class DeviceInfo;

// One use of a device object: a batch holding it in its pending list, a queued or running
// task, a library session, an upload or an undelivered event. A device that has left its
// list is deleted (on its own thread, via deleteLater) when its last use ends, so a new
// search can never free an object that is still in use.
class DeviceUse
{
public:
    DeviceUse() = default;
    explicit DeviceUse(DeviceInfo* device);
    DeviceUse(const DeviceUse& other);
    DeviceUse(DeviceUse&& other) noexcept;
    DeviceUse& operator=(DeviceUse other) noexcept;
    ~DeviceUse();

    void Reset();
    DeviceInfo* Get() const { return m_pDevice; }

private:
    DeviceInfo* m_pDevice = nullptr;
};
