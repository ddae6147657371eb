#pragma once

#include "engine/WorkTask.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class WorkThreadPool;

// One worker of the pool. A task is handed over under the worker's own mutex, which is
// never taken while a pool lock is held; the worker tests the hand-over state under the same
// mutex before it waits and after every wake-up, so no wake-up is lost and no task runs twice.
//
// The worker runs on a std::thread rather than a QThread: its start and join are then
// visible to the thread sanitizer, and the pool can join and delete it after its last task.
class WorkThread
{
public:
    WorkThread(WorkThreadPool* pool, int index);
    ~WorkThread();

    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    void Start();
    // Waits for the thread to end; only after the pool has seen it end.
    void Join();

    // Gives the worker its next task and wakes it.
    void HandOver(const WorkTask& task);
    // Wakes a worker that waits without a task, so that it sees the pool stopping.
    void WakeForStop();

    int Index() const { return m_nIndex; }
    // The task function running now, null while the worker waits (for the stop report).
    WorkFunc RunningFunc() const { return m_runningFunc.load(); }

private:
    void run();

    std::condition_variable m_cond;
    std::mutex m_mutex;
    WorkThreadPool* m_pPool;
    WorkTask m_task;
    bool m_bTaskReady = false;
    bool m_bStopRequested = false;
    const int m_nIndex;
    std::atomic<WorkFunc> m_runningFunc{nullptr};
    std::thread m_thread;
};
