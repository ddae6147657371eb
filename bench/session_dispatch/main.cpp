// Sessions through the dispatch against devsim: N devices logged into and out of on the HTTP
// path and on the private protocol (the version match, which asks nothing), wall time against
// the ideal of the pool size and one login's round trip; and the longest stall of the GUI
// thread while an in-place operation waits for a device that answers too late.
//
//   bench_session_dispatch [devices=1000]
//
// Run it in a private network namespace (it binds devsim's ports on 127.0.x.y).
#include "PrivateNetns.h"
#include "SessionFleet.h"

#include "core/LKAppSetting.h"
#include "engine/DeviceInfo.h"
#include "engine/DeviceOperation.h"
#include "engine/HttpSettings.h"
#include "engine/SessionSettings.h"
#include "engine/WorkThreadPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Counts the hand-backs with done; the search page's form carries done as well.
class CountingPage : public DeviceOwner
{
public:
    void RemoveWorkDevice(DeviceInfo* device, bool done) override
    {
        (void)device;
        if (done)
            ++m_done;
    }
    std::atomic<int> m_done{0};
};

// Longest gap between ticks of a 1 ms timer on the GUI thread.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this,
                         [this]
                         {
                             const qint64 now = m_clock.nsecsElapsed();
                             m_longest = std::max(m_longest, now - m_last);
                             m_last = now;
                         });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        // The gap up to now counts too: the stall may end just before the meter is read.
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        return m_longest / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Round
{
    double wallMs = 0;
    int done = 0;
    int loggedIn = 0;
};

// Queues the version match on every device and waits until each was handed back with done.
Round RunRound(SessionFleet& fleet, int count, int protocol)
{
    LKAppSetting::Instance()->m_nCurProtocol = protocol;
    CountingPage page;
    std::vector<DeviceInfo*> devices;
    for (int i = 0; i < count; ++i)
    {
        DeviceInfo* d = fleet.makeDevice(size_t(i));
        d->RowState(PAGE_UPGRADE).page = &page;
        devices.push_back(d);
    }
    QElapsedTimer timer;
    timer.start();
    for (DeviceInfo* d : devices)
        DeviceInfo::QueueTask(&DeviceInfo::TaskMatchVersion, d, false);
    WaitFor([&] { return page.m_done.load() >= count; }, 600000);
    Round round;
    round.wallMs = timer.nsecsElapsed() / 1e6;
    round.done = page.m_done.load();
    for (DeviceInfo* d : devices)
    {
        round.loggedIn += d->Status(0) == 0 ? 1 : 0;
        d->Retire();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return round;
}

void Report(const char* path, const Round& one, const Round& all, int count, int workers)
{
    const double rtt = one.wallMs;
    const double ideal = double((count + workers - 1) / workers) * rtt;
    std::printf("%-16s one login+logout %.1f ms; %d devices %.0f ms (%d logged in, %d handed back); "
                "ideal %.0f ms (%d workers); ratio %.2f\n",
                path, rtt, count, all.wallMs, all.loggedIn, all.done, ideal, workers, all.wallMs / ideal);
}

double MedianSingle(SessionFleet& fleet, int protocol)
{
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i)
        ms.push_back(RunRound(fleet, 1, protocol).wallMs);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The stall of the GUI thread while an operation that runs there waits for a device that turns
// slow once it is logged in: the version query on the private protocol (the library's own
// request time-out), and on the HTTP path the close after the version match, whose web
// logout waits for the HTTP client's (shortened) time-out.
double InPlaceStall(SessionFleet& fleet, size_t sim, int protocol, int delayMs)
{
    LKAppSetting::Instance()->m_nCurProtocol = protocol;
    CountingPage page;
    DeviceInfo* d = fleet.makeDevice(sim);
    d->RowState(PAGE_UPGRADE).page = &page;
    static SessionFleet* s_fleet = nullptr;
    static size_t s_sim = 0;
    static int s_delay = 0;
    s_fleet = &fleet;
    s_sim = sim;
    s_delay = delayMs;
    DeviceInfo::SetStatusHook(
        [](DeviceInfo*, int status)
        {
            if (status == 0)
                s_fleet->sim(s_sim)->update([](SimDeviceState& st) { st.faults.delayMs = s_delay; });
        });
    const bool http = protocol == PROTOCOL_WEB_API;
    StallMeter meter;
    meter.start();
    DeviceInfo::QueueTask(http ? &DeviceInfo::TaskMatchVersion : &DeviceInfo::TaskQueryVersion, d, false);
    WaitFor([&] { return page.m_done.load() > 0; }, 60000);
    const double stall = meter.stopMs();
    DeviceInfo::SetStatusHook(nullptr);
    std::printf("%s, device answers after %d ms: status %d, longest GUI stall %.0f ms\n",
                http ? "HTTP path, close after the version match (web logout on the GUI thread)"
                     : "private protocol, in-place version query",
                delayMs, d->Status(0), stall);
    fleet.sim(sim)->update([](SimDeviceState& st) { st.faults.delayMs = 0; });
    d->Retire();
    return stall;
}
} // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!EnterPrivateNetns(why)) // devsim binds the shared ONVIF discovery port
        std::fprintf(stderr, "bench_session_dispatch: %s\n", why.c_str());
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    SessionFleet fleet;
    std::string error;
    if (!fleet.start("127.14.0.1", count + 2, error))
    {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    LKAppSetting::Instance()->m_nCompany = 0;
    const int workers = WorkThreadPool::Instance()->ThreadCount();

    for (int protocol : {PROTOCOL_WEB_API, PROTOCOL_PRIVATE_SDK})
    {
        Round one;
        one.wallMs = MedianSingle(fleet, protocol);
        const Round all = RunRound(fleet, count, protocol);
        Report(protocol == PROTOCOL_WEB_API ? "HTTP path" : "private protocol", one, all, count, workers);
    }
    InPlaceStall(fleet, size_t(count), PROTOCOL_PRIVATE_SDK, 6000);
    // The HTTP client's time-outs, shortened as a test would.
    HttpSettings http = HttpSettings::Current();
    http.connectTimeoutMs = 500;
    http.totalTimeoutMs = 1000;
    HttpSettings::SetCurrent(http);
    InPlaceStall(fleet, size_t(count) + 1, PROTOCOL_WEB_API, 3000);

    WorkThreadPool::Instance()->Stop();
    fleet.stop();
    return 0;
}
