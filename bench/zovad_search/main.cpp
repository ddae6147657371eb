// LAN search of a devsim fleet (default 1000 devices): time to the end marker and the
// number found.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "DevsimHarness.h"
#include "ZOVad.h"

namespace
{
// Guards the three results below, which OnResult writes while main waits for them.
std::mutex g_mutex;
std::condition_variable g_cv;
// A set, so a device that answers more than once is counted once.
std::set<std::string> g_found;
bool g_done = false;
std::chrono::steady_clock::time_point g_last;

int OnResult(void* record, void*)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!record)
    {
        g_done = true;
        g_cv.notify_all();
    }
    else
    {
        g_found.insert(static_cast<SearchDevRsp*>(record)->ip);
        g_last = std::chrono::steady_clock::now();
    }
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const char* window = argc > 2 ? argv[2] : "2500";
    DevsimHarness sim;
    SimFleetOptions o;
    o.count = count;
    o.baseIp = "127.60.0.1";
    o.zovadPort = 37601;
    SideSelection sides;
    sides.onvif = sides.multidev = sides.http = false;
    std::string error;
    if (!sim.start(o, sides, error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    setenv("ZOVAD_SEARCH_TARGETS", "127.255.255.255:37601", 1);
    setenv("ZOVAD_INTERFACES", "none", 1);
    setenv("ZOVAD_DISCOVERY_PORT", "37601", 1);
    setenv("ZOVAD_SEARCH_WINDOW_MS", window, 1);
    ZOVadInit();
    SearchDevParam p{&OnResult, nullptr, 0, {}};
    auto start = std::chrono::steady_clock::now();
    ZOVadSearchDev(&p);
    std::unique_lock<std::mutex> lock(g_mutex);
    g_cv.wait_for(lock, std::chrono::seconds(60), [] { return g_done; });
    auto end = std::chrono::steady_clock::now();
    auto ms = [&](std::chrono::steady_clock::time_point t)
    { return std::chrono::duration<double, std::milli>(t - start).count(); };
    std::printf(
        "zovad_search: %d devices, window %s ms: found %zu, last reply at %.0f ms, end marker at %.0f ms\n",
        count, window, g_found.size(), ms(g_last), ms(end));
    lock.unlock();
    ZOVadRelease();
    sim.stop();
    return g_found.size() == size_t(count) ? 0 : 2;
}
