#pragma once
// Lets a task call back into the program, and lets a stop wait until no call is in flight, so that
// nothing is called back after the stop returns. A stop made from inside a callback of the same
// gate does not wait for itself.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace multidev
{

class CallbackGate
{
public:
    // Opens the gate; calls made before that wait for it (they never run inside the start call).
    void Open();
    // Runs call unless the gate is closed; returns whether it ran. No lock is held during the call.
    bool Call(const std::function<void()>& call);
    // Closes the gate and waits for calls in flight on other threads.
    void Close();
    bool IsClosed() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_closed = false;
    std::vector<std::thread::id> m_inFlight;
};

} // namespace multidev
