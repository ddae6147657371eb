#include "engine/WorkThread.h"

#include "engine/WorkThreadPool.h"

WorkThread::WorkThread(WorkThreadPool* pool, int index, QObject* parent)
    : QThread(parent), m_pPool(pool), m_nIndex(index)
{
}

void WorkThread::HandOver(const WorkTask& task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
