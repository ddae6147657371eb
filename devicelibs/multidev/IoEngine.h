#pragma once
// The library's threads: one Asio loop for the UDP tasks and their timers, and a pool of workers
// for the blocking HTTP exchanges of logins and logouts. Created on first use and kept for the
// life of the process (the library has no release call).

#include <asio.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace multidev
{

class IoEngine
{
public:
    static IoEngine& Instance();

    asio::io_context& Context() { return m_context; }
    // Runs job on a worker thread (first in, first out).
    void RunOnWorker(std::function<void()> job);

private:
    IoEngine();
    void WorkerLoop();

    asio::io_context m_context;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    std::thread m_ioThread;
    std::mutex m_jobsMutex;
    std::condition_variable m_jobsReady;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_workers;
};

} // namespace multidev
