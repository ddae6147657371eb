/*
 * Each call enters its thread id in a list under the mutex, runs with the mutex free, then removes
 * the id and signals; closing waits until the list holds no id but its own.
 */
#include "CallbackGate.h"

#include <algorithm>

namespace multidev
{

void CallbackGate::Open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

bool CallbackGate::Call(const std::function<void()>& call)
{
    const auto self = std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open || m_closed; });
        // Tested after the wait, so closing also releases calls held by a gate that was never
        // opened.
        if (m_closed)
            return false;
        m_inFlight.push_back(self);
    }
    call();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removes a single entry, since nested calls on one thread enter the same id more than once.
    m_inFlight.erase(std::find(m_inFlight.begin(), m_inFlight.end(), self));
    m_changed.notify_all();
    return true;
}

void CallbackGate::Close()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] {
        return std::all_of(m_inFlight.begin(), m_inFlight.end(), [&](std::thread::id id) { return id == self; });
    });
}

bool CallbackGate::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

} // namespace multidev
