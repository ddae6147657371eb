/*
 * Runs one worker's loop: wait for a task, run it and its done function, then ask the pool for
 * more. FetchTask either fills this worker's own slot, leaves it idle to wait, or returns false to
 * end it.
 */
#include "engine/WorkThread.h"

#include "engine/WorkThreadPool.h"

#include <pthread.h>

WorkThread::WorkThread(WorkThreadPool* pool, int index) : m_pPool(pool), m_nIndex(index) {}

WorkThread::~WorkThread()
{
    if (m_thread.joinable())
        m_thread.detach(); // still inside a task that never ended; the process is ending
}

void WorkThread::Start()
{
    m_thread = std::thread(
        [this]
        {
            // Linux allows 15 characters here; "work-" leaves ten for the index.
            pthread_setname_np(pthread_self(), ("work-" + std::to_string(m_nIndex)).c_str());
            run();
        });
}

void WorkThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void WorkThread::HandOver(const WorkTask& task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // There is a single slot, so the caller must hold a worker that has no task pending.
        m_task = task;
        m_bTaskReady = true;
    }
    m_cond.notify_one();
}

void WorkThread::WakeForStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopRequested = true;
    }
    m_cond.notify_one();
}

void WorkThread::run()
{
    for (;;)
    {
        WorkTask task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cond.wait(lock, [this] { return m_bTaskReady || m_bStopRequested; });
            // A task handed over before the stop request still runs, as the task flag is tested
            // first.
            if (!m_bTaskReady)
                break; // taken off the idle stack by Stop
            task = m_task;
            m_task = WorkTask();
            m_bTaskReady = false;
        }
        m_runningFunc.store(task.func);
        if (task.func != nullptr)
            task.func(task.arg);
        if (task.done != nullptr)
            task.done(task.arg);
        m_runningFunc.store(nullptr);
        if (!m_pPool->FetchTask(this))
            break;
    }
    m_pPool->WorkerEnded();
}
