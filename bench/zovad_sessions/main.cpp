// 100 sessions (default) opened at once against devsim: login time distribution.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevsimHarness.h"
#include "ZOVad.h"

namespace
{
using Clock = std::chrono::steady_clock;
// One start time for all sessions, so a session's figure includes the start calls made before its
// own.
Clock::time_point g_start;
std::mutex g_mutex;
std::vector<double> g_ms;
std::atomic<int> g_failed{0};

void OnStatus(int code, void*)
{
    // Taken before the lock, so that waiting for other callbacks does not lengthen the measured
    // login.
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only a login adds a time; every other status code counts as a failure.
    if (code == DEVLIB_STATUS_LOGGED_IN)
        g_ms.push_back(ms);
    else
        ++g_failed;
}
} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 100;
    DevsimHarness sim;
    SimFleetOptions o;
    o.count = count;
    o.baseIp = "127.61.0.1";
    o.zovadPort = 37602;
    SideSelection sides;
    sides.onvif = sides.multidev = sides.http = false;
    std::string error;
    if (!sim.start(o, sides, error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    ZOVadInit();
    std::vector<std::string> ips;
    for (int i = 0; i < count; ++i)
        ips.push_back(sim.device(size_t(i))->ip());
    std::vector<int> handles;
    g_start = Clock::now();
    for (int i = 0; i < count; ++i)
    {
        ConnectParam p{};
        p.ip = ips[size_t(i)].c_str();
        p.port = 9000;
        p.userName = "admin";
        p.password = "Admin1234";
        p.statusCallback = &OnStatus;
        handles.push_back(ZOVadConnectionStartEx(&p));
    }
    auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (int(g_ms.size()) + g_failed >= count || Clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    std::sort(g_ms.begin(), g_ms.end());
    auto pct = [&](double q)
    { return g_ms.empty() ? 0.0 : g_ms[std::min(g_ms.size() - 1, size_t(q * double(g_ms.size())))]; };
    std::printf("zovad_sessions: %d sessions at once: %zu logged in, %d failed; login ms min %.1f p50 %.1f "
                "p90 %.1f p99 %.1f max %.1f\n",
                count, g_ms.size(), g_failed.load(), pct(0), pct(0.5), pct(0.9), pct(0.99),
                g_ms.empty() ? 0.0 : g_ms.back());
    for (int& h : handles)
        ZOVadConnectionStop(&h);
    ZOVadRelease();
    sim.stop();
    return 0;
}
