#include "IoEngine.h"

#include <curl/curl.h>

namespace multidev
{

IoEngine& IoEngine::Instance()
{
    // Never destroyed: callbacks may still run on these threads while the process exits.
    static IoEngine* engine = new IoEngine();
    return *engine;
}

IoEngine::IoEngine() : m_guard(asio::make_work_guard(m_context))
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_ioThread = std::thread(
        [this]
        {
            for (;;)
            {
                try
                {
                    m_context.run();
                    return;
                }
                catch (const std::exception&)
                {
                    // A handler must not end the loop; the failing task times out on its own.
                }
            }
        });
    m_ioThread.detach();
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::min(64u, 2 * hw + 2);
    for (unsigned i = 0; i < count; ++i)
    {
        m_workers.emplace_back([this] { WorkerLoop(); });
        m_workers.back().detach();
    }
}

void IoEngine::RunOnWorker(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobsReady.notify_one();
}

void IoEngine::WorkerLoop()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            m_jobsReady.wait(lock, [this] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace multidev
