#pragma once

#include <QList>
#include <QObject>

#include <mutex>

class DeviceInfo;

// Process-wide holder of the devices found by the LAN search and by the remote range search.
// The lists own their objects. Replacing a list takes the old objects out at once; each is
// deleted when its last use (batch, task, session, upload, undelivered event) has ended.
//
// m_listMutex is the innermost lock of the program: nothing else is locked while it is held.
class DeviceInfoMng : public QObject
{
    Q_OBJECT

public:
    static DeviceInfoMng* Instance();

    void AppendDevices(const QList<DeviceInfo*>& devices);
    void AppendRemoteDevices(const QList<DeviceInfo*>& devices);
    void SetDevices(const QList<DeviceInfo*>& devices);
    void SetRemoteDevices(const QList<DeviceInfo*>& devices);
    // Clears slot 0 and the pending operation's slot of every LAN device.
    void ResetAllStatus();

    QList<DeviceInfo*> GetDevices() const;
    QList<DeviceInfo*> GetRemoteDevices() const;

    // The exit handler's destructor leaves the device objects alone (the process is ending).
    ~DeviceInfoMng() override;

protected:
    DeviceInfoMng();

private:
    static void Replace(QList<DeviceInfo*>& list, const QList<DeviceInfo*>& devices, std::mutex& mutex);
    static void DestroyInstance();

    QList<DeviceInfo*> m_listDevices;
    QList<DeviceInfo*> m_listRemoteDevices;
    mutable std::mutex m_listMutex;
};
