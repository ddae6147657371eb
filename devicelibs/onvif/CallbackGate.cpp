/*
 * Close sets its flag before it waits, so an Enter still queued wakes up and returns false instead
 * of starting another callback.
 */
#include "CallbackGate.h"

namespace onvif
{

bool CallbackGate::Enter()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Callbacks of one handle never overlap.
    m_cond.wait(lock, [this] { return !m_inside || m_closed; });
    if (m_closed)
        return false;
    m_inside = true;
    m_thread = std::this_thread::get_id();
    return true;
}

void CallbackGate::Leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inside = false;
    m_thread = std::thread::id();
    // Enter and Close wait on the same condition with different tests, so all waiters are woken
    // and each checks its own.
    m_cond.notify_all();
}

void CallbackGate::Close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_cond.notify_all();
    if (m_inside && m_thread == std::this_thread::get_id())
        return;
    m_cond.wait(lock, [this] { return !m_inside; });
}

bool CallbackGate::IsClosed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

} // namespace onvif
