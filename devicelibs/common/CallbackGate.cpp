/*
 * Tracks which threads are inside a callback, so that close() can wait for them. The mutex guards
 * the flags and the thread list but is not held while a callback runs.
 */
#include "CallbackGate.h"

#include <algorithm>

namespace devlib
{

void CallbackGate::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_cv.notify_all();
}

bool CallbackGate::enter()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    // On a held gate this blocks until open() or close(); closing wins if both have happened.
    m_cv.wait(lock, [this] { return m_open || m_closed; });
    if (m_closed)
        return false;
    m_inFlight.push_back(self);
    return true;
}

void CallbackGate::leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removes one entry only, since a thread that entered twice is listed twice.
    auto it = std::find(m_inFlight.begin(), m_inFlight.end(), std::this_thread::get_id());
    if (it != m_inFlight.end())
        m_inFlight.erase(it);
    m_cv.notify_all();
}

bool CallbackGate::call(const std::function<void()>& f)
{
    if (!enter())
        return false;
    f();
    leave();
    return true;
}

void CallbackGate::close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    // Wakes entries still waiting on a held gate: they give up.
    m_cv.notify_all();
    const auto self = std::this_thread::get_id();
    m_cv.wait(lock,
              [&]
              {
                  // Entries of the closing thread do not count, and an empty list passes at once.
                  return std::all_of(m_inFlight.begin(), m_inFlight.end(),
                                     [&](std::thread::id id) { return id == self; });
              });
}

bool CallbackGate::closed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

} // namespace devlib
