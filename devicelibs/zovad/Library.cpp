#include "Library.h"

namespace zovad
{

namespace
{

std::mutex g_mutex;
std::shared_ptr<Library> g_library;
std::atomic<int> g_nextHandle{0x10000000};

} // namespace

Library::Library(Settings settings) : m_settings(std::move(settings)), m_guard(asio::make_work_guard(m_io))
{
    unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n; ++i)
        m_threads.emplace_back([this] { m_io.run(); });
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
    int h = g_nextHandle.fetch_add(1);
    return h > 0 ? h : 0; // after 1.8 billion handles the library stops handing out new ones
}

bool Library::add(int handle, std::shared_ptr<Work> work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    m_work[handle] = std::move(work);
    return true;
}

std::shared_ptr<Work> Library::take(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_work.find(handle);
    if (it == m_work.end())
        return nullptr;
    auto w = it->second;
    m_work.erase(it);
    return w;
}

void Library::shutdown()
{
    std::map<int, std::shared_ptr<Work>> work;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        work.swap(m_work);
    }
    for (auto& w : work)
        w.second->stop();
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
