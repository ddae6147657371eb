// 1,000 devsim devices: a multi-device search to its end marker, then 1,000 logins from
// 2 x ideal thread count + 2 concurrent callers. Prints figures; judges nothing.
#include "FreePort.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevsimHarness.h"
#include "VEDUDIvirudi.h"

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct SearchState
{
    std::mutex m;
    std::condition_variable cv;
    int devices = 0;
    bool ended = false;
    Clock::time_point last;
};

void OnSearch(const char* json, void* user)
{
    auto* s = static_cast<SearchState*>(user);
    std::lock_guard<std::mutex> lock(s->m);
    if (json)
    {
        ++s->devices;
        s->last = Clock::now();
    }
    else
    {
        s->ended = true;
        s->cv.notify_all();
    }
}

struct LoginWait
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
};

const char* OnLogin(const char* json, void* user)
{
    auto* w = static_cast<LoginWait*>(user);
    std::lock_guard<std::mutex> lock(w->m);
    // Success is judged by the quoted word appearing anywhere in the reply; the JSON is not
    // parsed.
    w->ok = std::string(json).find("\"success\"") != std::string::npos;
    w->done = true;
    // Notifying with the lock held keeps the waiter from seeing done and destroying this object
    // before notify_all has finished.
    w->cv.notify_all();
    return json;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::string protocol = argc > 2 ? argv[2] : "auto";
    const std::string port = std::to_string(FreeUdpPort());
    setenv("MULTIDEV_PORT", port.c_str(), 1);
    setenv("MULTIDEV_SEARCH_IFACES", "none", 1);
    setenv("MULTIDEV_SEARCH_TARGETS", "127.255.255.255", 1);
    if (!std::getenv("DEVSIM_LOGIN_ITER"))
        setenv("DEVSIM_LOGIN_ITER", "10000", 1);

    DevsimHarness sim;
    SimFleetOptions options;
    options.count = count;
    options.baseIp = "127.0.100.1";
    SideSelection sides;
    sides.zovad = false;
    sides.onvif = false;
    std::string error;
    const auto t0 = Clock::now();
    if (!sim.start(options, sides, error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("devsim: %d devices up in %.1f ms\n", count, Ms(Clock::now() - t0));

    // Search: "timeout" is the search window; the figure that matters is when the last device
    // arrived and that the end marker follows the window at once.
    for (int round = 0; round < 3; ++round)
    {
        SearchState s;
        const auto start = Clock::now();
        const int task = lk_start_multi_search("{\"delay\":200,\"timeout\":3000}", &OnSearch, &s);
        std::unique_lock<std::mutex> lock(s.m);
        s.cv.wait_for(lock, std::chrono::seconds(20), [&] { return s.ended; });
        const auto end = Clock::now();
        std::printf(
            "search %d: %d of %d devices, last after %.1f ms, end marker after %.1f ms (window 3000 ms)\n",
            round + 1, s.devices, count, Ms(s.last - start), Ms(end - start));
        lock.unlock();
        lk_stop_multi_search(task);
    }

    // Logins.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const int callers = int(2 * hw + 2);
    std::vector<int> handles(static_cast<size_t>(count));
    for (auto& h : handles)
        h = lk_create_device();
    std::atomic<int> next{0};
    std::atomic<int> ok{0};
    std::vector<double> latencies(static_cast<size_t>(count));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = next++; i < count; i = next++)
                {
                    const std::string ip = sim.device(size_t(i))->ip();
                    const std::string json = "{\"ip or id\":\"" + ip +
                                             "\",\"user\":\"admin\",\"password\":\"Admin1234\",\"p2p "
                                             "type\":\"ip\",\"protocol\":\"" +
                                             protocol +
                                             "\","
                                             "\"port\":80}";
                    LoginWait w;
                    WrapperLoginParam p{};
                    p.deviceHandle = handles[size_t(i)];
                    p.json = json.c_str();
                    p.resultCallback = &OnLogin;
                    p.user = &w;
                    const auto t = Clock::now();
                    if (lk_device_login_ex(&p) != 0)
                        continue;
                    std::unique_lock<std::mutex> lock(w.m);
                    w.cv.wait(lock, [&] { return w.done; });
                    latencies[size_t(i)] = Ms(Clock::now() - t);
                    if (w.ok)
                        ++ok;
                }
            });
    }
    for (auto& t : threads)
        t.join();
    const double total = Ms(Clock::now() - start);
    std::sort(latencies.begin(), latencies.end());
    std::printf("logins: %d of %d succeeded with %d callers in %.1f ms (%.0f per s); latency median %.1f ms, "
                "p95 %.1f ms, max %.1f ms (PBKDF2 %s iterations per login)\n",
                ok.load(), count, callers, total, count / (total / 1000.0), latencies[size_t(count / 2)],
                latencies[size_t(count * 95 / 100)], latencies.back(), std::getenv("DEVSIM_LOGIN_ITER"));
    for (int h : handles)
        lk_destroy_device(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // background logouts
    sim.stop();
    return 0;
}
