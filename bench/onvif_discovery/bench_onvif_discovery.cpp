// Discovery of many devsim ONVIF devices through the ONVIF library: time to the end marker, time of
// the last answer, and how many were found. Runs in a private network namespace (needs root).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include <sched.h>

#include "OnvifSide.h"
#include "SimFleet.h"
#include "VODuzavo.h"

namespace
{

using Clock = std::chrono::steady_clock;

struct Run
{
    std::mutex mutex;
    std::condition_variable cond;
    std::set<std::string> ips;
    int records = 0;
    bool ended = false;
    Clock::time_point start, last, end;
};

int OnRecord(void* record, void* user)
{
    Run* r = static_cast<Run*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    if (!record)
    {
        r->ended = true;
        r->end = Clock::now();
        r->cond.notify_all();
        return 1;
    }
    const SdkSearchRecord* rec = static_cast<const SdkSearchRecord*>(record);
    r->ips.insert(rec->ip);
    ++r->records;
    r->last = Clock::now();
    return 1;
}

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo") !=
            0)
    {
        std::fprintf(stderr, "needs a private network namespace (root): skipped\n");
        return 0;
    }
    SimFleet fleet;
    SimFleetOptions o;
    o.count = count;
    o.baseIp = "127.0.1.1";
    std::string error;
    if (!fleet.load(o, error))
    {
        std::fprintf(stderr, "fleet: %s\n", error.c_str());
        return 1;
    }
    auto side = MakeOnvifSide();
    if (!side->start(fleet, error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    LKOnvifInit();
    VODuzavOetSearchTimeout(2, 2, 2);
    std::printf("onvif_discovery: %d devsim devices, probes 2, window 2 s\n", count);
    for (int i = 0; i < rounds; ++i)
    {
        Run r;
        SearchDevParam p{};
        p.callback = &OnRecord;
        p.user = &r;
        r.start = Clock::now();
        int h = VODuzavOearchDevStart(&p);
        {
            std::unique_lock<std::mutex> lock(r.mutex);
            r.cond.wait_for(lock, std::chrono::seconds(10), [&] { return r.ended; });
        }
        std::lock_guard<std::mutex> lock(r.mutex);
        std::printf("round %d: found %zu of %d (%d records), last answer at %.1f ms, end marker at %.1f ms\n",
                    i + 1, r.ips.size(), count, r.records, r.records ? Ms(r.start, r.last) : 0.0,
                    r.ended ? Ms(r.start, r.end) : -1.0);
        VODuzavOearchDevStop(&h);
    }
    LKOnvifRelease();
    side->stop();
    return 0;
}
