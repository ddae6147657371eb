#pragma once
// The worker thread of a search or session. Join from any other thread waits for it; from the
// thread itself (a stop made inside a callback) it detaches, since a thread cannot wait for itself.

#include <functional>
#include <mutex>
#include <thread>

namespace onvif
{

class OwnedThread
{
public:
    OwnedThread() = default;
    OwnedThread(const OwnedThread&) = delete;
    OwnedThread& operator=(const OwnedThread&) = delete;
    // Joins (or, on the thread itself, detaches) a thread nobody joined, rather than abort.
    ~OwnedThread();

    // Throws std::system_error when no thread can be started.
    void Start(std::function<void()> body);
    void Join();

private:
    std::mutex m_mutex;
    std::thread m_thread;
};

} // namespace onvif
