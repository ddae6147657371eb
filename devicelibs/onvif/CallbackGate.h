#pragma once
// Lets a stop guarantee that no callback runs after it returns, without holding a lock while the
// callback runs: each callback is bracketed by Enter/Leave, and Close waits for one in flight
// (unless Close is called from inside that callback, which would wait for itself).

#include <condition_variable>
#include <mutex>
#include <thread>

namespace onvif
{

class CallbackGate
{
public:
    // False once closed; on true the caller must call Leave after the callback.
    bool Enter();
    void Leave();
    void Close();
    bool IsClosed();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_closed = false;
    bool m_inside = false;
    std::thread::id m_thread;
};

} // namespace onvif
