// Keeps callbacks of one started work from running after its stop returned.
// enter()/leave() (or call()) bracket each callback without holding a lock while it runs;
// close() refuses further entries and waits for the callbacks in flight, except one running on
// the closing thread (a stop from a callback would otherwise wait for itself).
// A gate made held lets entries wait until open(), so that no callback runs inside the start
// call that is still setting the work up.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devlib
{

class CallbackGate
{
public:
    enum class Start
    {
        Open,
        Held
    };

    explicit CallbackGate(Start start = Start::Open) : m_open(start == Start::Open) {}
    CallbackGate(const CallbackGate&) = delete;
    CallbackGate& operator=(const CallbackGate&) = delete;

    // Lets entries waiting on a held gate through.
    void open();
    // False once closed; on true the caller must call leave() after the callback.
    bool enter();
    void leave();
    // Runs f between enter() and leave() unless closed; returns whether it ran.
    bool call(const std::function<void()>& f);
    void close();
    bool closed() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open;
    bool m_closed = false;
    std::vector<std::thread::id> m_inFlight;
};

} // namespace devlib
