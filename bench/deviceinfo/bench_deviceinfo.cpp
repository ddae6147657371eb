// Memory per device object: sizeof plus what construction allocates on the heap, measured
// over 10,000 objects with the allocator's own statistics.
#include "core/LKAppSetting.h"
#include "engine/DeviceInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Called before the first reading so that anything it allocates is not charged to the devices.
    LKAppSetting::Instance();
    constexpr int kCount = 10000;
    std::vector<DeviceInfo*> devices;
    // Allocates the pointer array before the first reading; otherwise the vector's growth would be
    // counted as device memory.
    devices.reserve(kCount);

    SdkSearchRecord record;
    // Zeroing gives every field that is not filled below a defined value.
    std::memset(&record, 0, sizeof(record));
    std::strcpy(record.ip, "192.168.1.100");
    std::strcpy(record.mac, "00:11:22:33:44:55");

    // Bytes in use in the allocator's arenas, so the difference of two readings includes chunk
    // headers and rounding, not only the sizes asked for.
    const size_t before = mallinfo2().uordblks;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCount; ++i)
    {
        auto* device = new DeviceInfo;
        device->SetSearchInfo(&record, false);
        devices.push_back(device);
    }
    const qint64 createNs = timer.nsecsElapsed();
    const size_t after = mallinfo2().uordblks;

    const double perObject = double(after - before) / kCount;
    std::printf("sizeof(DeviceInfo)          %zu bytes\n", sizeof(DeviceInfo));
    std::printf("  of which search record    %zu bytes, identity block %zu bytes\n", sizeof(SearchDevRsp),
                sizeof(DeviceIdentityRecord));
    std::printf("heap per object (incl. the object itself) %.0f bytes over %d objects\n", perObject, kCount);
    // The objects themselves come from new and are in the total, so taking off sizeof leaves their
    // inner allocations plus the allocator's overhead.
    std::printf("heap beyond sizeof          %.0f bytes\n", perObject - double(sizeof(DeviceInfo)));
    std::printf("10,000 devices              %.1f MiB, created and filled in %.1f ms\n",
                (after - before) / 1048576.0, createNs / 1e6);

    for (DeviceInfo* device : devices)
        delete device;
    return 0;
}
