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
#include <vector>

#include "CallbackDispatcher.h"
#include "Settings.h"

namespace zovad {

// Anything the library started that a release must end.
class Work {
public:
    virtual ~Work() = default;
    virtual void stop() = 0;
};

class Library {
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
    void add(int handle, std::shared_ptr<Work> work);
    template <typename T>
    std::shared_ptr<T> find(int handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_work.find(handle);
        return it == m_work.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }
    std::shared_ptr<Work> take(int handle);

private:
    void shutdown();

    Settings m_settings;
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    std::vector<std::thread> m_threads;
    devlib::CallbackDispatcher m_dispatcher;
    std::mutex m_mutex;
    std::map<int, std::shared_ptr<Work>> m_work;
};

} // namespace zovad
