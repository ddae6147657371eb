#pragma once

#include "engine/WorkTask.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

class WorkThread;

// The process-wide pool that runs every device operation off the GUI thread. Workers are
// created once; a task goes straight to the most recently idled worker when one waits, else
// into the high- or normal-priority queue (first in, first out; high served first).
//
// Locks: m_idleMutex guards the idle stack and the busy list and is held around every choice
// between a worker and a queue; m_queueMutex guards both queues. When both are held,
// m_idleMutex is taken first. Standard mutexes are used so that the thread sanitizer sees
// every hand-over.
class WorkThreadPool
{
public:
    using TaskFunc = WorkFunc;

    // How long Stop waits for running tasks before it gives up on them; a library call that
    // hangs must not hold the program's exit for ever.
    static constexpr int kStopWaitMs = 10000;

    // Creates the pool with the default count on first call (from main, before other threads).
    static WorkThreadPool* Instance();

    // 0 workers means 2 x the ideal thread count + 2.
    explicit WorkThreadPool(int threadCount = 0);
    // Stops the pool and deletes the workers once they have ended; workers that are still
    // running a task are left alone (and leaked) rather than destroyed under it.
    ~WorkThreadPool();

    WorkThreadPool(const WorkThreadPool&) = delete;
    WorkThreadPool& operator=(const WorkThreadPool&) = delete;

    // Hands the task to an idle worker or queues it. After Stop the task is dropped (done, if
    // given, still runs). Always returns true.
    bool AddTask(TaskFunc func, void* arg, bool highPriority, TaskFunc done = nullptr);

    // Drops the queued tasks, ends idle workers at once and lets busy ones end after their
    // task; waits up to waitMs for that. Returns the number of workers still running a task
    // when the wait ended (each is reported in the log).
    int Stop(int waitMs = kStopWaitMs);
    // Waits up to waitMs for every worker to end after Stop; returns how many still run.
    int WaitForWorkers(int waitMs);

    // Called by a worker after each task: hands it the next queued task, or puts it back on
    // the idle stack. False when the pool is stopping and the worker is to end.
    bool FetchTask(WorkThread* worker);

    bool IsStopping() const { return m_nStopCount.load() != 0; }
    int ThreadCount() const { return m_nThreadCount; }
    int IdleCount() const;
    int QueuedCount() const;

private:
    friend class WorkThread;
    void WorkerEnded();

    int m_nThreadCount;
    std::atomic<int> m_nStopCount{0};
    mutable std::mutex m_queueMutex;
    std::deque<WorkTask> m_queueNormal;
    std::deque<WorkTask> m_queueHigh;
    mutable std::mutex m_idleMutex;
    std::vector<WorkThread*> m_idleStack;
    std::vector<WorkThread*> m_busyList;

    std::vector<WorkThread*> m_workers;
    std::mutex m_aliveMutex;
    std::condition_variable m_aliveCond;
    int m_nAlive = 0;
};
