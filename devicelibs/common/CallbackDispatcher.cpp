/*
 * Queues callbacks with their gates and runs them one at a time on its own thread. The mutex
 * covers the queue and the stop flag, but is released while a callback runs, so a callback may
 * post more work.
 */
#include "CallbackDispatcher.h"

namespace devlib
{

// m_thread is declared last, so the mutex, queue and flag exist before run() starts.
CallbackDispatcher::CallbackDispatcher() : m_thread(&CallbackDispatcher::run, this) {}

CallbackDispatcher::~CallbackDispatcher()
{
    shutdown();
}

void CallbackDispatcher::post(std::shared_ptr<CallbackGate> gate, std::function<void()> f)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return;
    m_queue.emplace_back(std::move(gate), std::move(f));
    m_cv.notify_one();
}

bool CallbackDispatcher::onDispatcherThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void CallbackDispatcher::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_cv.notify_all();
    }
    // A callback may call this on the dispatcher thread itself, which cannot join itself.
    if (m_thread.joinable() && !onDispatcherThread())
        m_thread.join();
    else if (m_thread.joinable())
        m_thread.detach();
}

void CallbackDispatcher::run()
{
    for (;;)
    {
        std::pair<std::shared_ptr<CallbackGate>, std::function<void()>> item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // An item without a gate always runs; one whose gate has closed is dropped.
        if (!item.first || item.first->enter())
        {
            item.second();
            if (item.first)
                item.first->leave();
        }
    }
}

} // namespace devlib
