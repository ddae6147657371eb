// Keeps callbacks of one started work from running after its stop returned.
// enter()/leave() bracket each callback; close() refuses further entries and waits for the
// callbacks in flight, except one running on the closing thread (a stop from a callback).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace devlib {

class CallbackGate {
public:
    bool enter();
    void leave();
    void close();
    bool closed() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_closed = false;
    std::vector<std::thread::id> m_inFlight;
};

} // namespace devlib
