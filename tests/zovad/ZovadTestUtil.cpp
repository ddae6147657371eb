#include "ZovadTestUtil.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

void StatusRecorder::Callback(int code, void* user)
{
    auto* r = static_cast<StatusRecorder*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->codes.push_back(code);
    r->cv.notify_all();
}

int StatusRecorder::waitFirst(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked before sleeping, so a code that arrived before this call still
    // counts.
    cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !codes.empty(); });
    return codes.empty() ? -1 : codes.front();
}

std::vector<int> StatusRecorder::snapshot()
{
    std::lock_guard<std::mutex> lock(mutex);
    return codes;
}

int SearchRecorder::Callback(void* record, void* user)
{
    auto* r = static_cast<SearchRecorder*>(user);
    if (!r)
        return 0;
    std::lock_guard<std::mutex> lock(r->mutex);
    if (!record)
    {
        ++r->ends;
    }
    else
    {
        SearchDevRsp copy;
        std::memcpy(&copy, record, sizeof copy); // the library hands over the full 632 bytes
        const uint8_t* tail = static_cast<const uint8_t*>(record) + sizeof(SdkSearchRecord);
        for (size_t i = 0; i < sizeof(SearchDevRsp) - sizeof(SdkSearchRecord); ++i)
            if (tail[i])
                ++r->wrongPadding;
        r->records.push_back(copy);
    }
    r->cv.notify_all();
    return 1;
}

bool SearchRecorder::waitEnd(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return ends > 0; });
}

bool StartFleet(DevsimHarness& sim, int count, const std::string& base, uint16_t port, std::string& error,
                int notActivatedEvery)
{
    SimFleetOptions o;
    o.count = count;
    o.baseIp = base;
    o.zovadPort = port;
    o.notActivatedEvery = notActivatedEvery;
    SideSelection sides;
    sides.onvif = sides.multidev = sides.http = false;
    if (!sim.start(o, sides, error))
        return false;
    std::string targets = "127.255.255.255:" + std::to_string(port);
    setenv("ZOVAD_SEARCH_TARGETS", targets.c_str(), 1);
    setenv("ZOVAD_INTERFACES", "none", 1);
    setenv("ZOVAD_DISCOVERY_PORT", std::to_string(port).c_str(), 1);
    setenv("ZOVAD_SEARCH_WINDOW_MS", "1200", 1);
    return true;
}

std::string UniqueBase(int salt)
{
    unsigned v = unsigned(getpid()) * 7u + unsigned(salt) * 131u;
    return "127." + std::to_string(30 + v % 200) + "." + std::to_string(1 + (v / 200) % 240) + ".1";
}

uint16_t UniquePort(int salt)
{
    return uint16_t(36000 + (unsigned(getpid()) * 13u + unsigned(salt) * 17u) % 20000);
}

int OpenEventQueues()
{
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (dirent* e = readdir(dir))
    {
        char link[64] = {};
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(path.c_str(), link, sizeof link - 1) > 0 &&
            std::strcmp(link, "anon_inode:[eventpoll]") == 0)
            ++n;
    }
    closedir(dir);
    return n;
}
