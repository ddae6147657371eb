#pragma once
// Library-wide state behind the C entry points: time-outs, the handle tables and the device-service
// paths learnt from discovery.

#include "OnvifSearch.h"
#include "OnvifSession.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace onvif
{

class OnvifLib
{
public:
    static OnvifLib& Instance();

    void Init();
    bool SetTimeouts(int probeCount, int windowSeconds, int soapTimeoutSeconds);
    void Release();

    int StartSearch(const SearchDevParam* param);
    void StopSearch(int handle);
    int StartSession(const OnvifConnectParam* param);
    void StopSession(int handle);
    std::shared_ptr<OnvifSession> Session(int handle);

private:
    OnvifLib() = default;
    int NextHandle();
    // Removes a handle from its table; null when it is not there (0, stale, foreign).
    template <class T> std::shared_ptr<T> Take(std::map<int, std::shared_ptr<T>>& table, int handle);
    void RememberPath(const std::string& ip, int port, const std::string& path);
    std::string PathFor(const std::string& ip, int port);
    // Joins the stopped sessions whose threads have ended; returned so that they are destroyed after
    // the caller's lock (if any) is released.
    std::vector<std::shared_ptr<OnvifSession>> ReapStopped();

    std::mutex m_mutex;
    int m_probeCount = 2;
    int m_windowSeconds = 2;
    int m_soapTimeout = 2;
    std::atomic<int> m_nextHandle{0};
    std::map<int, std::shared_ptr<OnvifSearch>> m_searches;
    std::map<int, std::shared_ptr<OnvifSession>> m_sessions;
    std::map<std::string, std::string> m_paths;
    std::vector<std::shared_ptr<OnvifSession>> m_stopping; // stopped, their threads still ending
};

} // namespace onvif
