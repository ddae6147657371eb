// Throughput of the work pool beside QThreadPool with the same number of threads, for empty
// tasks (hand-over and queue cost) and for 1 ms tasks (how well the workers are kept busy).
#include "engine/WorkThreadPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
// Number of tasks finished in the current run. Relaxed order is enough because the tasks hand over
// no other data through it.
std::atomic<int> g_done{0};

void EmptyTask(void*)
{
    g_done.fetch_add(1, std::memory_order_relaxed);
}

void SleepTask(void*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_done.fetch_add(1, std::memory_order_relaxed);
}

// Polls instead of waiting on a condition, so a task costs one atomic addition and no wake-up call
// is measured with it.
void WaitFor(int count)
{
    while (g_done.load(std::memory_order_relaxed) < count)
        std::this_thread::yield();
}

double RunPool(WorkThreadPool& pool, void (*task)(void*), int count)
{
    // Resetting is correct only because the previous run waited for its full count; a late task
    // would otherwise be counted in this one.
    g_done = 0;
    QElapsedTimer timer;
    timer.start();
    // Tasks 0, 4, 8 and so on pass true. RunQt gives the same positions priority 1, so both pools
    // get the same mix.
    for (int i = 0; i < count; ++i)
        pool.AddTask(task, nullptr, i % 4 == 0);
    WaitFor(count);
    return timer.nsecsElapsed() / 1e6;
}

double RunQt(QThreadPool& pool, void (*task)(void*), int count)
{
    g_done = 0;
    QElapsedTimer timer;
    timer.start();
    // Each runnable is allocated here and deleted by the pool after it has run, so that cost is
    // part of the Qt figure.
    for (int i = 0; i < count; ++i)
        pool.start(QRunnable::create([task] { task(nullptr); }), i % 4 == 0 ? 1 : 0);
    WaitFor(count);
    return timer.nsecsElapsed() / 1e6;
}

void Report(const char* what, int count, double ms, double idealMs)
{
    // For example, 200000 tasks in 50 ms give 4000000 tasks/s.
    std::printf("  %-26s %8d tasks %10.1f ms %12.0f tasks/s", what, count, ms, count / (ms / 1000.0));
    if (idealMs > 0)
        std::printf("   %.2f x ideal", ms / idealMs);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WorkThreadPool pool(0);
    QThreadPool qtPool;
    qtPool.setMaxThreadCount(pool.ThreadCount());
    // A negative timeout keeps idle threads alive, so the ones started by the warm-up are still
    // there for the measured runs.
    qtPool.setExpiryTimeout(-1);
    std::printf("workers: %d (ideal thread count %d)\n", pool.ThreadCount(), QThread::idealThreadCount());

    // Warm up both so thread start-up is not measured.
    RunPool(pool, &EmptyTask, 1000);
    RunQt(qtPool, &EmptyTask, 1000);

    constexpr int kEmpty = 200000;
    std::printf("empty tasks (best of 3):\n");
    // Larger than any real time, so the first round replaces it. The minimum is kept because other
    // load on the machine can only make a round slower.
    double best = 1e18, bestQt = 1e18;
    for (int round = 0; round < 3; ++round)
    {
        best = std::min(best, RunPool(pool, &EmptyTask, kEmpty));
        bestQt = std::min(bestQt, RunQt(qtPool, &EmptyTask, kEmpty));
    }
    Report("WorkThreadPool", kEmpty, best, 0);
    Report("QThreadPool", kEmpty, bestQt, 0);

    // With 50 tasks per worker the ideal time is 50 ms whatever the thread count: 8 workers get
    // 400 tasks, and 400 / 8 x 1 ms = 50 ms.
    const int sleepCount = pool.ThreadCount() * 50;
    const double idealMs = sleepCount / double(pool.ThreadCount()) * 1.0;
    std::printf("1 ms tasks (ideal = count / workers x 1 ms = %.0f ms):\n", idealMs);
    Report("WorkThreadPool", sleepCount, RunPool(pool, &SleepTask, sleepCount), idealMs);
    Report("QThreadPool", sleepCount, RunQt(qtPool, &SleepTask, sleepCount), idealMs);

    pool.Stop();
    qtPool.waitForDone();
    return 0;
}
