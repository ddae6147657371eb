#pragma once

class DeviceInfo;

// Network change of a found device, without a session: over the private protocol's network
// settings call, or over the multi-device library's network update (whose result arrives
// later, on the library's thread, and reaches the device as EVENT_UPDATE_RESULT).
class NetworkChange
{
public:
    // The body of the network change's task entry (worker). Reads the device's network
    // arguments; a change the device accepted reaches the search record through a posted
    // result, before the pages get the device back.
    static void Run(DeviceInfo* device);

    // Result callback of lk_start_multi_update; user is the update's own context.
    static void MultiUpdateCallback(const char* json, void* user);
    // Turns one update result into the device's EVENT_UPDATE_RESULT (library thread).
    static void OnMultiUpdateResult(DeviceInfo* device, const char* json);

    // The multi-device library's start call; tests may put a fake in its place.
    using StartUpdate = int (*)(const char* json, void (*callback)(const char*, void*), void* user);
    static void SetStartUpdate(StartUpdate start);
};
