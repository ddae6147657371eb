#include "OnvifLib.h"

#include "WsDiscovery.h"

#include "Crypto.h"

#include <curl/curl.h>

#include <cstdlib>
#include <vector>

namespace onvif
{

namespace
{

const size_t kMaxPaths = 8192;

std::string SafeText(const char* text, size_t max)
{
    return text ? std::string(text, strnlen(text, max)) : std::string();
}

} // namespace

OnvifLib& OnvifLib::Instance()
{
    // Never destroyed: callbacks and ending threads may outlive static destruction at exit.
    static OnvifLib* lib = new OnvifLib;
    return *lib;
}

void OnvifLib::Init()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

bool OnvifLib::SetTimeouts(int probeCount, int windowSeconds, int soapTimeoutSeconds)
{
    auto ok = [](int v) { return v >= 1 && v <= kMaxTimeoutSetting; };
    if (!ok(probeCount) || !ok(windowSeconds) || !ok(soapTimeoutSeconds))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_probeCount = probeCount;
    m_windowSeconds = windowSeconds;
    m_soapTimeout = soapTimeoutSeconds;
    return true;
}

std::shared_ptr<OnvifLib::Table> OnvifLib::CurrentTable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_table;
}

int OnvifLib::NextHandle()
{
    const int h = m_counter.Next();
    return h > 0 && h < kHandleBase + kHandleSpan ? h : 0;
}

int OnvifLib::AddStarted(int handle, const std::shared_ptr<OnvifWork>& work, void (*start)(OnvifWork&))
{
    return handle && CurrentTable()->InsertStarted(handle, work, start) ? handle : 0;
}

void OnvifLib::RememberPath(const std::string& ip, int port, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A full cache is dropped whole; forgotten devices fall back to the default path in PathFor
    // until they are discovered again.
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        p.probeCount = m_probeCount;
        p.window = std::chrono::seconds(m_windowSeconds);
    }
    p.answerCap = devlib::SearchCapFromEnvironment("ONVIF_SEARCH_CAP");
    p.handle = NextHandle();
    const int handle = p.handle;
    auto search = std::make_shared<OnvifSearch>(std::move(p));
    return AddStarted(handle, search, [](OnvifWork& w) { static_cast<OnvifSearch&>(w).Start(); });
}

void OnvifLib::StopSearch(int handle)
{
    // Only a search: a session's handle given here stays where it is.
    if (auto search = CurrentTable()->TakeIf<OnvifSearch>(handle))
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
    devlib::ScopedWipe wipe;
    wipe.add(p.password);
    p.ip = SafeText(param->ip, 64);
    p.port = param->port;
    p.user = SafeText(param->userName, 256);
    p.password = SafeText(param->password, 256);
    p.callback = param->statusCallback;
    p.user_ptr = param->user;
    p.path = PathFor(p.ip, p.port);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        p.timeoutSeconds = m_soapTimeout;
    }
    std::vector<std::shared_ptr<OnvifSession>> finished = ReapStopped();
    auto session = std::make_shared<OnvifSession>(p); // a copy: this one is wiped on the way out
    return AddStarted(NextHandle(), session, [](OnvifWork& w) { static_cast<OnvifSession&>(w).Start(); });
}

void OnvifLib::StopSession(int handle)
{
    auto session = CurrentTable()->TakeIf<OnvifSession>(handle);
    if (!session)
        return;
    // Cancels the request in flight and shuts the gate; the login thread, if still running, ends on
    // its own and is joined later, so the caller (the GUI thread) never waits for a stalled device.
    session->Stop();
    std::vector<std::shared_ptr<OnvifSession>> finished = ReapStopped();
    if (session->Finished())
    {
        session->Join(); // the usual case: the login ended long ago
        return;
    }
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
    return CurrentTable()->FindAs<OnvifSession>(handle);
}

void OnvifLib::Release()
{
    // A fresh table for whatever starts after the release; the old one is closed, so a start that
    // raced this release is either in what Close hands over or refused.
    std::shared_ptr<Table> old;
    std::vector<std::shared_ptr<OnvifSession>> stopping;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_table;
        m_table = std::make_shared<Table>(m_counter);
        stopping.swap(m_stopping);
        m_paths.clear();
    }
    const std::vector<std::shared_ptr<OnvifWork>> work = old->Close();
    for (const auto& w : work)
        w->Stop();
    for (const auto& w : work)
        w->Join();
    for (const auto& s : stopping)
        s->Join();
}

} // namespace onvif
