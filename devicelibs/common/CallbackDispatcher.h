// One thread that runs the library's callbacks in order, so that no socket thread and no
// library lock is ever held while the program's code runs (it may call back into us).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "CallbackGate.h"

namespace devlib
{

class CallbackDispatcher
{
public:
    CallbackDispatcher();
    ~CallbackDispatcher();
    // Runs f on the dispatcher thread if the gate is still open then.
    void post(std::shared_ptr<CallbackGate> gate, std::function<void()> f);
    bool onDispatcherThread() const;
    // Drops what is queued and joins the thread.
    void shutdown();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::pair<std::shared_ptr<CallbackGate>, std::function<void()>>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace devlib
