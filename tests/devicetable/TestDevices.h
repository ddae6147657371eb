#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class DeviceInfo;

// Device objects with hand-written search records, owned by the fixture.
class TestDevices
{
public:
    struct Spec
    {
        QString ip = QStringLiteral("192.168.1.10");
        QString name = QStringLiteral("Cam");
        int mediaPort = 9000;
        int webPort = 80;
        int channels = 1;
        bool activated = true;
    };

    TestDevices();
    ~TestDevices();

    DeviceInfo* Add(const Spec& spec);
    DeviceInfo* Add(const QString& ip, const QString& name = QStringLiteral("Cam"), int mediaPort = 9000);
    // count devices 10.0.<n/250>.<n%250+1>, named "dev<n>"; returned in creation order.
    QList<DeviceInfo*> AddMany(int count);
    QList<DeviceInfo*> All() const;

    static void SetText(char* field, size_t width, const QString& text);

private:
    std::vector<std::unique_ptr<DeviceInfo>> m_devices;
};
