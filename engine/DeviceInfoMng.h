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

signals:
    // A list was replaced or extended (a LAN search, the device-information page's own search,
    // a remote search). Every table holds borrowed pointers: each page reloads on it, so none
    // keeps a device that has left its list. Emitted on the thread that changed the list; a
    // replacement retires the old devices only after the direct receivers have reloaded, so
    // a replacement must come from the GUI thread (the devices' own thread).
    void DevicesReplaced();

public:
    // The exit handler's destructor leaves the device objects alone (the process is ending).
    ~DeviceInfoMng() override;

protected:
    DeviceInfoMng();

private:
    void Replace(QList<DeviceInfo*>& list, const QList<DeviceInfo*>& devices);
    static void DestroyInstance();

    QList<DeviceInfo*> m_listDevices;
    QList<DeviceInfo*> m_listRemoteDevices;
    mutable std::mutex m_listMutex;
};
