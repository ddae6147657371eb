// Process-wide state of the library between ZOVadInit and ZOVadRelease: the socket threads,
// the callback thread and the handle tables. Handles are never reused, not even after a
// release and a new init.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "CallbackDispatcher.h"
#include "HandleTable.h"
#include "Settings.h"

namespace zovad
{

// Anything the library started that a release must end.
class Work
{
public:
    virtual ~Work() = default;
    virtual void stop() = 0;
};

// Posts made from outside the io threads. Once closed nothing more is queued, so the drain at
// release sees every handler that could keep a session (and through it the library) alive.
class PostGate
{
public:
    template <typename Executor, typename F> bool post(const Executor& ex, F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return false;
        asio::post(ex, std::forward<F>(f));
        return true;
    }
    // Queues f as the last post; any later one is refused.
    template <typename Executor, typename F> void postLast(const Executor& ex, F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        asio::post(ex, std::forward<F>(f));
    }

private:
    std::mutex m_mutex;
    bool m_closed = false;
};

class Library
{
public:
    explicit Library(Settings settings);
    ~Library();

    // The running library, or null outside init/release.
    static std::shared_ptr<Library> current();
    static bool init();
    static void release();

    asio::io_context& io() { return m_io; }
    devlib::CallbackDispatcher& dispatcher() { return m_dispatcher; }
    const Settings& settings() const { return m_settings; }

    static int nextHandle();
    // False once a release began: the caller must not start the work.
    bool add(int handle, std::shared_ptr<Work> work) { return m_work.Insert(handle, std::move(work)); }
    // Adds work and runs begin(); when begin throws, the work is taken out and stopped again (no
    // callback of it ever comes) and the exception goes on to the entry point's guard.
    template <typename W, typename Begin>
    bool start(int handle, const std::shared_ptr<W>& work, Begin&& begin)
    {
        if (!add(handle, work))
            return false;
        try
        {
            begin();
        }
        catch (...)
        {
            if (auto w = take(handle))
                w->stop();
            throw;
        }
        return true;
    }
    template <typename T> std::shared_ptr<T> find(int handle) { return m_work.FindAs<T>(handle); }
    std::shared_ptr<Work> take(int handle) { return m_work.Take(handle); }
    // Takes the work only when it is a T; other work stays in place.
    template <typename T> std::shared_ptr<T> takeIf(int handle) { return m_work.TakeIf<T>(handle); }

private:
    void shutdown();

    Settings m_settings;
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    std::vector<std::thread> m_threads;
    devlib::CallbackDispatcher m_dispatcher;
    devlib::HandleTable<Work> m_work;
};

} // namespace zovad
