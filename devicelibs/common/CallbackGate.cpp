#include "CallbackGate.h"

#include <algorithm>

namespace devlib {

bool CallbackGate::enter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    m_inFlight.push_back(std::this_thread::get_id());
    return true;
}

void CallbackGate::leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_inFlight.begin(), m_inFlight.end(), std::this_thread::get_id());
    if (it != m_inFlight.end())
        m_inFlight.erase(it);
    m_cv.notify_all();
}

void CallbackGate::close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    const auto self = std::this_thread::get_id();
    m_cv.wait(lock, [&] {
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
