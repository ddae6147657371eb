/*
 * Ties each AddUse to one ReleaseUse through object lifetime; a move hands the use over without
 * changing the count.
 */
#include "engine/DeviceUse.h"

#include "engine/DeviceInfo.h"

#include <utility>

DeviceUse::DeviceUse(DeviceInfo* device) : m_pDevice(device)
{
    if (m_pDevice != nullptr)
        m_pDevice->AddUse();
}

DeviceUse::DeviceUse(const DeviceUse& other) : DeviceUse(other.m_pDevice) {}

DeviceUse::DeviceUse(DeviceUse&& other) noexcept : m_pDevice(std::exchange(other.m_pDevice, nullptr)) {}

// The by-value parameter carries the old use away and releases it when destroyed, so
// self-assignment is harmless.
DeviceUse& DeviceUse::operator=(DeviceUse other) noexcept
{
    std::swap(m_pDevice, other.m_pDevice);
    return *this;
}

DeviceUse::~DeviceUse()
{
    Reset();
}

void DeviceUse::Reset()
{
    if (DeviceInfo* device = std::exchange(m_pDevice, nullptr))
        device->ReleaseUse();
}
