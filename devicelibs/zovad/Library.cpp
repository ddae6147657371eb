#include "Library.h"

namespace zovad
{

namespace
{

std::mutex g_mutex;
std::shared_ptr<Library> g_library;
// Outlives every library instance: handles are not reused after a release and a new init.
devlib::HandleCounter g_handles{0x10000000};

} // namespace

Library::Library(Settings settings)
    : m_settings(std::move(settings)), m_guard(asio::make_work_guard(m_io)), m_work(g_handles)
{
    unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    try
    {
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] { m_io.run(); });
    }
    catch (...)
    {
        // A thread that cannot start fails the init; the ones already running must end first.
        shutdown();
        throw;
    }
}

Library::~Library()
{
    shutdown();
}

std::shared_ptr<Library> Library::current()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_library;
}

bool Library::init()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_library)
        g_library = std::make_shared<Library>(Settings::FromEnvironment());
    return true;
}

void Library::release()
{
    // The swap happens under the lock and the shutdown outside it, so current() is not blocked
    // while threads are joined.
    std::shared_ptr<Library> lib;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        lib.swap(g_library);
    }
    if (lib)
        lib->shutdown();
}

int Library::nextHandle()
{
    return g_handles.Next(); // 0 once the range is used up: no new work after that
}

void Library::shutdown()
{
    for (auto& w : m_work.Close())
        w->stop();
    m_guard.reset();
    m_io.stop();
    for (auto& t : m_threads)
        if (t.joinable())
        {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else
                t.join();
        }
    m_threads.clear();
    // Run what the stops queued (socket closes, aborted reads) so that no handler keeps a
    // session, and through it this library, alive.
    m_io.restart();
    for (int i = 0; i < 100 && m_io.poll() > 0; ++i)
    {
    }
    m_dispatcher.shutdown();
}

} // namespace zovad
