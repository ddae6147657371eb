#include "engine/DeviceInfoMng.h"

#include "engine/DeviceInfo.h"
#include "engine/DeviceStatus.h"

#include <QSet>

#include <atomic>
#include <cstdlib>

namespace
{
std::mutex g_creationMutex;
std::atomic<DeviceInfoMng*> g_instance{nullptr};
} // namespace

DeviceInfoMng* DeviceInfoMng::Instance()
{
    DeviceInfoMng* manager = g_instance.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        std::lock_guard<std::mutex> lock(g_creationMutex);
        // Another thread may have created the object while this one waited; the mutex already
        // orders this load, so relaxed is enough.
        manager = g_instance.load(std::memory_order_relaxed);
        if (manager == nullptr)
        {
            manager = new DeviceInfoMng();
            g_instance.store(manager, std::memory_order_release);
            // Only the creating thread gets here, so each created object registers the handler
            // once.
            std::atexit(&DeviceInfoMng::DestroyInstance);
        }
    }
    return manager;
}

void DeviceInfoMng::DestroyInstance()
{
    delete g_instance.exchange(nullptr);
}

DeviceInfoMng::DeviceInfoMng() = default;

DeviceInfoMng::~DeviceInfoMng() = default;

void DeviceInfoMng::AppendDevices(const QList<DeviceInfo*>& devices)
{
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        m_listDevices.append(devices);
    }
    emit DevicesReplaced();
}

void DeviceInfoMng::AppendRemoteDevices(const QList<DeviceInfo*>& devices)
{
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        m_listRemoteDevices.append(devices);
    }
    emit DevicesReplaced();
}

void DeviceInfoMng::SetDevices(const QList<DeviceInfo*>& devices)
{
    Replace(m_listDevices, devices);
}

void DeviceInfoMng::SetRemoteDevices(const QList<DeviceInfo*>& devices)
{
    Replace(m_listRemoteDevices, devices);
}

void DeviceInfoMng::Replace(QList<DeviceInfo*>& list, const QList<DeviceInfo*>& devices)
{
    QList<DeviceInfo*> old;
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        old.swap(list);
        list = devices;
    }
    // The tables drop the old pointers before any of them can be deleted.
    emit DevicesReplaced();
    // Retired outside the lock (the innermost one): a device still in use is deleted when its
    // last use ends, an idle one on the next turn of the event loop.
    const QSet<DeviceInfo*> kept(devices.begin(), devices.end());
    for (DeviceInfo* device : old)
    {
        if (device != nullptr && !kept.contains(device))
            device->Retire();
    }
}

void DeviceInfoMng::ResetAllStatus()
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    for (DeviceInfo* device : m_listDevices)
        device->SetStatus(STATUS_NONE); // slot 0 and the pending operation's slot
}

// The copy can be walked without the lock but takes no use on the devices, so a later SetDevices
// may retire them.
QList<DeviceInfo*> DeviceInfoMng::GetDevices() const
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return m_listDevices;
}

QList<DeviceInfo*> DeviceInfoMng::GetRemoteDevices() const
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return m_listRemoteDevices;
}
