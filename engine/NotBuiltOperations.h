#pragma once

class DeviceInfo;

// NOT BUILT YET: placeholders for the operation bodies that later work provides
// (upgrade, defaults, parameter files, passwords, stream, OSD, clock, resets,
// activation, reboot, device change, developer switches, the automatic-upgrade chain).
// None of them talks to the device. Each ends its operation as a failure (status 6, or 21
// for the queries) and hands the device back with done, so that no page waits for it; none
// reports success. A real body replaces its placeholder in DeviceInfo::QueuedBody (queued),
// DeviceInfo::RunInPlace (in place) or the dispatch's call below.
class NotBuiltOperations
{
public:
    using Body = void (*)(void*);

    // The queued body of an operation; byFactoryType picks the reset by factory type.
    static Body QueuedBody(int operation, bool byFactoryType);

    // In place after the login.
    static void StartUpgrade(DeviceInfo* device);
    static void ExportParams(DeviceInfo* device);
    // Steps of the upgrade results and the re-discovery.
    static void CloseUpgradeSession(DeviceInfo* device);
    static void CloseAutoUpgradeSession(DeviceInfo* device);
    static void StartRediscoveryTimer(DeviceInfo* device);
    static void StartRediscovery(DeviceInfo* device);
};
