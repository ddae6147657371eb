/*
 * Builds device objects for the table tests and keeps them alive: Add fills the search record of a
 * new object, stores the object in the fixture's vector and hands out a raw pointer that is valid
 * until the fixture is destroyed.
 */
#include "tests/devicetable/TestDevices.h"

#include "engine/DeviceInfo.h"

#include <cstring>

TestDevices::TestDevices() = default;

TestDevices::~TestDevices() = default;

void TestDevices::SetText(char* field, size_t width, const QString& text)
{
    // Zeroing the whole field first leaves a terminating null byte, as the copy takes at most
    // width - 1 bytes. Longer text is cut. width must be at least 1.
    std::memset(field, 0, width);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), qMin(size_t(bytes.size()), width - 1));
}

DeviceInfo* TestDevices::Add(const Spec& spec)
{
    auto device = std::make_unique<DeviceInfo>();
    SearchDevRsp& record = device->m_searchRsp;
    SetText(record.ip, sizeof record.ip, spec.ip);
    SetText(record.devName, sizeof record.devName, spec.name);
    SetText(record.mac, sizeof record.mac, QStringLiteral("00:11:22:33:44:55"));
    SetText(record.softwareVersion, sizeof record.softwareVersion, QStringLiteral("V1.0"));
    SetText(record.devType, sizeof record.devType, QStringLiteral("IPC"));
    SetText(record.netmask, sizeof record.netmask, QStringLiteral("255.255.255.0"));
    SetText(record.gateway, sizeof record.gateway, QStringLiteral("192.168.1.1"));
    record.mediaPort = spec.mediaPort;
    record.webPort = spec.webPort;
    record.channelNum = spec.channels;
    record.netMode = 2;
    // The flag runs opposite to the spec: an activated device gets 0.
    record.firstLogin = spec.activated ? 0 : 1;
    m_devices.push_back(std::move(device));
    // The pointer survives growth of the vector, which moves the unique_ptr and not the device.
    return m_devices.back().get();
}

DeviceInfo* TestDevices::Add(const QString& ip, const QString& name, int mediaPort)
{
    Spec spec;
    spec.ip = ip;
    spec.name = name;
    spec.mediaPort = mediaPort;
    return Add(spec);
}

QList<DeviceInfo*> TestDevices::AddMany(int count)
{
    QList<DeviceInfo*> devices;
    devices.reserve(count);
    for (int n = 0; n < count; ++n)
        devices.append(Add(QStringLiteral("10.0.%1.%2").arg(n / 250).arg(n % 250 + 1),
                           QStringLiteral("dev%1").arg(n), 9000 + n % 100));
    return devices;
}

QList<DeviceInfo*> TestDevices::All() const
{
    QList<DeviceInfo*> devices;
    for (const auto& device : m_devices)
        devices.append(device.get());
    return devices;
}
