#include "OnvifLib.h"

#include "WsDiscovery.h"

#include <curl/curl.h>

#include <cstdlib>
#include <vector>

namespace onvif
{

namespace
{
// Handles of this library live in their own range, so a handle of another library never matches.
const int kHandleBase = 0x20000000;
const int kHandleSpan = 0x08000000;
const size_t kMaxPaths = 8192;

std::string SafeText(const char* text, size_t max)
{
    return text ? std::string(text, strnlen(text, max)) : std::string();
}
} // namespace

OnvifLib& OnvifLib::Instance()
{
    // Never destroyed: callbacks and detached threads may outlive static destruction at exit.
    static OnvifLib* lib = new OnvifLib;
    return *lib;
}

void OnvifLib::Init()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

bool OnvifLib::SetTimeouts(int probeCount, int windowSeconds, int soapTimeoutSeconds)
{
    auto ok = [](int v) { return v >= 1 && v <= 60; };
    if (!ok(probeCount) || !ok(windowSeconds) || !ok(soapTimeoutSeconds))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_probeCount = probeCount;
    m_windowSeconds = windowSeconds;
    m_soapTimeout = soapTimeoutSeconds;
    return true;
}

int OnvifLib::NextHandle()
{
    // Counts up without wrapping back into used values; after the span is spent starts fail.
    const int n = ++m_nextHandle;
    return n < kHandleSpan ? kHandleBase + n : 0;
}

void OnvifLib::RememberPath(const std::string& ip, int port, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_paths.size() >= kMaxPaths)
        m_paths.clear();
    m_paths[ip + ":" + std::to_string(port)] = path;
}

std::string OnvifLib::PathFor(const std::string& ip, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_paths.find(ip + ":" + std::to_string(port));
    return it == m_paths.end() ? std::string("/onvif/device_service") : it->second;
}

int OnvifLib::StartSearch(const SearchDevParam* param)
{
    if (!param || !param->callback)
        return 0;
    OnvifSearch::Params p;
    p.callback = param->callback;
    p.user = param->user;
    p.unicastTargets = OnvifSearch::ParseTargets(std::getenv("ONVIF_SEARCH_TARGETS"));
    p.onMatch = [this](const ProbeMatch& m) { RememberPath(m.xaddrHost, m.xaddrPort, m.xaddrPath); };
    std::lock_guard<std::mutex> lock(m_mutex);
    p.probeCount = m_probeCount;
    p.window = std::chrono::seconds(m_windowSeconds);
    const int handle = NextHandle();
    if (!handle)
        return 0;
    auto search = std::make_shared<OnvifSearch>(std::move(p));
    // Registered and running, or neither: a release (same lock) sees the search only with its thread.
    auto it = m_searches.emplace(handle, search).first;
    try
    {
        search->Start();
    }
    catch (...)
    {
        m_searches.erase(it);
        throw;
    }
    return handle;
}

template <class T> std::shared_ptr<T> OnvifLib::Take(std::map<int, std::shared_ptr<T>>& table, int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = table.find(handle);
    if (it == table.end())
        return nullptr;
    std::shared_ptr<T> item = it->second;
    table.erase(it);
    return item;
}

void OnvifLib::StopSearch(int handle)
{
    if (auto search = Take(m_searches, handle))
    {
        search->Stop();
        search->Join();
    }
}

int OnvifLib::StartSession(const OnvifConnectParam* param)
{
    // Without a status callback the outcome could never be reported: refused, nothing started.
    if (!param || !param->statusCallback)
        return 0;
    OnvifSession::Params p;
    p.ip = SafeText(param->ip, 64);
    p.port = param->port;
    p.user = SafeText(param->userName, 256);
    p.password = SafeText(param->password, 256);
    p.callback = param->statusCallback;
    p.user_ptr = param->user;
    p.path = PathFor(p.ip, p.port);
    std::vector<std::shared_ptr<OnvifSession>> finished = ReapStopped();
    std::lock_guard<std::mutex> lock(m_mutex);
    p.timeoutSeconds = m_soapTimeout;
    const int handle = NextHandle();
    if (!handle)
        return 0;
    auto session = std::make_shared<OnvifSession>(std::move(p));
    // Registered and running, or neither (see StartSearch).
    auto it = m_sessions.emplace(handle, session).first;
    try
    {
        session->Start();
    }
    catch (...)
    {
        m_sessions.erase(it);
        throw;
    }
    return handle;
}

void OnvifLib::StopSession(int handle)
{
    auto session = Take(m_sessions, handle);
    if (!session)
        return;
    // Cancels the request in flight and shuts the gate; the login thread, if still running, ends on
    // its own and is joined later, so the caller (the GUI thread) never waits for a stalled device.
    session->Stop();
    std::vector<std::shared_ptr<OnvifSession>> finished = ReapStopped();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping.push_back(std::move(session));
}

std::vector<std::shared_ptr<OnvifSession>> OnvifLib::ReapStopped()
{
    std::vector<std::shared_ptr<OnvifSession>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_stopping.begin(); it != m_stopping.end();)
        {
            if ((*it)->Finished())
            {
                done.push_back(std::move(*it));
                it = m_stopping.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    // Their threads have run their last line; the joins return at once.
    for (auto& s : done)
        s->Join();
    return done;
}

std::shared_ptr<OnvifSession> OnvifLib::Session(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(handle);
    return it == m_sessions.end() ? nullptr : it->second;
}

void OnvifLib::Release()
{
    std::map<int, std::shared_ptr<OnvifSearch>> searches;
    std::map<int, std::shared_ptr<OnvifSession>> sessions;
    std::vector<std::shared_ptr<OnvifSession>> stopping;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        searches.swap(m_searches);
        sessions.swap(m_sessions);
        stopping.swap(m_stopping);
        m_paths.clear();
    }
    for (auto& s : searches)
        s.second->Stop();
    for (auto& s : sessions)
        s.second->Stop();
    for (auto& s : searches)
        s.second->Join();
    for (auto& s : sessions)
        s.second->Join();
    for (auto& s : stopping)
        s->Join();
}

} // namespace onvif
