/*
 * Shares tasks between a fixed set of workers and two queues. AddTask gives a task to an idle
 * worker or queues it, and a worker that finishes calls FetchTask to get the next one or return to
 * the idle stack. Stop raises the stop count, empties the queues, wakes the idle workers and waits
 * for the alive count to reach zero. HandOver, WakeForStop and the done functions are called with
 * no pool lock held.
 */
#include "engine/WorkThreadPool.h"

#include "engine/WorkThread.h"

#include <QDebug>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace
{
std::mutex g_instanceMutex;
std::atomic<WorkThreadPool*> g_instance{nullptr};
} // namespace

WorkThreadPool* WorkThreadPool::Instance()
{
    WorkThreadPool* pool = g_instance.load(std::memory_order_acquire);
    if (pool == nullptr)
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        // Tested again under the lock, because another thread may have created the pool since the
        // first load.
        pool = g_instance.load(std::memory_order_relaxed);
        if (pool == nullptr)
        {
            // Never deleted: workers may still be inside a task when the process ends.
            pool = new WorkThreadPool(0);
            g_instance.store(pool, std::memory_order_release);
        }
    }
    return pool;
}

// A count of zero or less selects the default: with an ideal count of 8, that is 18 workers.
WorkThreadPool::WorkThreadPool(int threadCount)
    : m_nThreadCount(threadCount > 0 ? threadCount : 2 * QThread::idealThreadCount() + 2)
{
    m_workers.reserve(m_nThreadCount);
    m_idleStack.reserve(m_nThreadCount);
    m_busyList.reserve(m_nThreadCount);
    // Set before the first thread starts, since each worker lowers it when it ends.
    m_nAlive = m_nThreadCount;
    for (int i = 0; i < m_nThreadCount; ++i)
    {
        auto* worker = new WorkThread(this, i);
        m_workers.push_back(worker);
        m_idleStack.push_back(worker);
    }
    for (WorkThread* worker : m_workers)
        worker->Start();
}

WorkThreadPool::~WorkThreadPool()
{
    if (Stop() != 0)
        return; // a worker is still inside a task: its objects must outlive it
    for (WorkThread* worker : m_workers)
    {
        // A worker reports its end just before its thread returns, so the thread is joined before
        // its object goes.
        worker->Join();
        delete worker;
    }
}

bool WorkThreadPool::AddTask(TaskFunc func, void* arg, bool highPriority, TaskFunc done)
{
    const WorkTask task{func, arg, done};
    bool dropped = m_nStopCount.load() != 0;
    WorkThread* worker = nullptr;
    if (!dropped)
    {
        // Held across both the idle test and the queueing. Otherwise a worker could find the
        // queues empty and go idle between the two, leaving the task queued with nobody coming for
        // it.
        std::lock_guard<std::mutex> idleLock(m_idleMutex);
        dropped = m_nStopCount.load() != 0;
        if (!dropped && !m_idleStack.empty())
        {
            worker = m_idleStack.back();
            m_idleStack.pop_back();
            m_busyList.push_back(worker);
        }
        else if (!dropped)
        {
            std::lock_guard<std::mutex> queueLock(m_queueMutex);
            // Tested again under the queue lock: Stop empties the queues under it after
            // raising the count, so a task queued here is either dropped now or by Stop.
            dropped = m_nStopCount.load() != 0;
            if (!dropped)
                (highPriority ? m_queueHigh : m_queueNormal).push_back(task);
        }
    }
    // Done outside the locks, so a done function may itself call AddTask without deadlock.
    if (worker != nullptr)
        worker->HandOver(task);
    else if (dropped && done != nullptr)
        done(arg);
    return true;
}

bool WorkThreadPool::FetchTask(WorkThread* worker)
{
    WorkTask next;
    {
        std::lock_guard<std::mutex> idleLock(m_idleMutex);
        // Decided under the idle lock: a stopping pool neither hands out queued tasks (Stop
        // drops them) nor takes the worker back, so nobody can hand it a task after it ends.
        if (m_nStopCount.load() != 0)
            return false;
        bool found = false;
        {
            std::lock_guard<std::mutex> queueLock(m_queueMutex);
            // With both queues empty this refers to the normal one, which the next test then finds
            // empty.
            std::deque<WorkTask>& queue = !m_queueHigh.empty() ? m_queueHigh : m_queueNormal;
            if (!queue.empty())
            {
                next = queue.front();
                queue.pop_front();
                found = true;
            }
        }
        // Only a worker that got nothing changes lists; one that got a task stays on the busy
        // list.
        if (!found)
        {
            auto it = std::find(m_busyList.begin(), m_busyList.end(), worker);
            if (it != m_busyList.end())
            {
                m_busyList.erase(it);
                m_idleStack.push_back(worker);
            }
            return true;
        }
    }
    // The worker hands the task to itself: nobody is waiting to be notified, but the ready flag
    // makes its next wait return at once.
    worker->HandOver(next);
    return true;
}

int WorkThreadPool::Stop(int waitMs)
{
    // Must come before the queues are emptied, so that an AddTask that takes the queue lock later
    // sees the count and drops its task.
    m_nStopCount.fetch_add(1);

    std::deque<WorkTask> dropped;
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        // High-priority tasks come first, so their done functions also run first.
        dropped.swap(m_queueHigh);
        dropped.insert(dropped.end(), m_queueNormal.begin(), m_queueNormal.end());
        m_queueNormal.clear();
    }
    for (const WorkTask& task : dropped)
    {
        if (task.done != nullptr)
            task.done(task.arg);
    }

    std::vector<WorkThread*> idle;
    {
        std::lock_guard<std::mutex> idleLock(m_idleMutex);
        // An AddTask that took a worker earlier has already removed it from this stack; that
        // worker runs its task and ends at FetchTask. A second Stop finds the stack empty and just
        // waits.
        idle.swap(m_idleStack);
    }
    for (WorkThread* worker : idle)
        worker->WakeForStop();

    return WaitForWorkers(waitMs);
}

int WorkThreadPool::WaitForWorkers(int waitMs)
{
    int alive = 0;
    {
        std::unique_lock<std::mutex> lock(m_aliveMutex);
        // A negative wait counts as zero, which makes this a plain check of the count.
        m_aliveCond.wait_for(lock, std::chrono::milliseconds(std::max(0, waitMs)),
                             [this] { return m_nAlive == 0; });
        alive = m_nAlive;
    }
    if (alive != 0)
    {
        for (WorkThread* worker : m_workers)
        {
            // Null for a worker that is between its task and its end, so it is counted but not
            // logged.
            if (WorkFunc func = worker->RunningFunc())
                qWarning("work pool: worker %d still runs task %p after %d ms", worker->Index(),
                         reinterpret_cast<void*>(func), waitMs);
        }
    }
    return alive;
}

void WorkThreadPool::WorkerEnded()
{
    std::lock_guard<std::mutex> lock(m_aliveMutex);
    // Lowered under the mutex the waiter tests it with, so the last change cannot fall between
    // that test and the waiter's sleep.
    --m_nAlive;
    m_aliveCond.notify_all();
}

// A snapshot: the number may have changed by the time the caller uses it.
int WorkThreadPool::IdleCount() const
{
    std::lock_guard<std::mutex> lock(m_idleMutex);
    return static_cast<int>(m_idleStack.size());
}

int WorkThreadPool::QueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<int>(m_queueHigh.size() + m_queueNormal.size());
}
