#pragma once

#include "engine/WorkTask.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

class WorkThreadPool;

// One worker of the pool. A task is handed over under the worker's own mutex, which is
// never taken while a pool lock is held; the worker tests the hand-over state under the same
// mutex before it waits and after every wake-up, so no wake-up is lost and no task runs twice.
class WorkThread : public QThread
{
    Q_OBJECT

public:
    WorkThread(WorkThreadPool* pool, int index, QObject* parent = nullptr);

    // Gives the worker its next task and wakes it.
    void HandOver(const WorkTask& task);
    // Wakes a worker that waits without a task, so that it sees the pool stopping.
    void WakeForStop();

    int Index() const { return m_nIndex; }
    // The task function running now, null while the worker waits (for the stop report).
    WorkFunc RunningFunc() const { return m_runningFunc.load(); }

protected:
    void run() override;

private:
    std::condition_variable m_cond;
    std::mutex m_mutex;
    WorkThreadPool* m_pPool;
    WorkTask m_task;
    bool m_bTaskReady = false;
    bool m_bStopRequested = false;
    const int m_nIndex;
    std::atomic<WorkFunc> m_runningFunc{nullptr};
};
