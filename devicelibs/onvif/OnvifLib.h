#pragma once
// Library-wide state behind the C entry points: time-outs, the handle table and the device-service
// paths learnt from discovery.

#include "HandleTable.h"
#include "OnvifSearch.h"
#include "OnvifSession.h"
#include "OnvifSettings.h"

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
    using Table = devlib::HandleTable<OnvifWork>;

    OnvifLib() = default;
    std::shared_ptr<Table> CurrentTable();
    // A handle from this library's range, 0 once it is used up.
    int NextHandle();
    // Registers work and starts its thread under the table's lock: a release sees it running or
    // never. 0 when refused (the table closed by a release meanwhile, or the range used up).
    int AddStarted(int handle, const std::shared_ptr<OnvifWork>& work, void (*start)(OnvifWork&));
    void RememberPath(const std::string& ip, int port, const std::string& path);
    std::string PathFor(const std::string& ip, int port);
    // Joins the stopped sessions whose threads have ended; returned so that they are destroyed after
    // the caller's lock (if any) is released.
    std::vector<std::shared_ptr<OnvifSession>> ReapStopped();

    std::mutex m_mutex;
    int m_probeCount = kDefaultProbeCount;
    int m_windowSeconds = kDefaultWindowSeconds;
    int m_soapTimeout = kDefaultSoapTimeoutSeconds;
    devlib::HandleCounter m_counter{kHandleBase + 1}; // outlives every table: handles never come back
    std::shared_ptr<Table> m_table = std::make_shared<Table>(m_counter);
    std::map<std::string, std::string> m_paths;
    std::vector<std::shared_ptr<OnvifSession>> m_stopping; // stopped, their threads still ending

    // Handles of this library live in their own range, so a handle of another library never matches.
    static constexpr int kHandleBase = 0x20000000;
    static constexpr int kHandleSpan = 0x08000000;
};

} // namespace onvif
