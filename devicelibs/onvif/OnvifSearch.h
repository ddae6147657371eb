#pragma once
// One WS-Discovery search window: Probes to the multicast group on every multicast-capable IPv4
// interface (and to the configured unicast targets), answers delivered as search records, then
// the end marker.

#include "CallbackGate.h"
#include "OnvifSettings.h"
#include "OnvifWork.h"
#include "OwnedThread.h"
#include "SearchCap.h"

#include "DevLibRecords.h"

#include <asio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace onvif
{

struct ProbeMatch;

class OnvifSearch : public OnvifWork, public std::enable_shared_from_this<OnvifSearch>
{
public:
    struct Params
    {
        DevLibSearchCallback callback = nullptr;
        void* user = nullptr;
        int probeCount = kDefaultProbeCount;
        std::chrono::milliseconds window{std::chrono::seconds(kDefaultWindowSeconds)};
        std::vector<asio::ip::udp::endpoint> unicastTargets;
        // Called for each device found, before its record is delivered (the library's path cache).
        std::function<void(const ProbeMatch&)> onMatch;
        size_t answerCap = kSearchAnswerCap;
        int handle = 0; // named in the report of dropped answers
    };

    explicit OnvifSearch(Params params);
    void Start();
    // No callback after it returns (unless called from the callback itself, then after it returns).
    void Stop() override;
    void Join() override;
    // After Join: distinct devices kept, and new ones dropped at the cap.
    size_t SeenCount() const { return m_seen.size(); }
    size_t Dropped() const { return m_seen.dropped(); }

    static std::vector<asio::ip::address_v4> MulticastInterfaces();
    static std::vector<asio::ip::udp::endpoint> ParseTargets(const char* text);
    static void FillRecord(const ProbeMatch& match, SdkSearchRecord& record);

private:
    void Run();
    void SendProbes();
    void Receive();
    // Whether a match is a device not seen before and within the cap (counts the ones dropped).
    bool Admit(const ProbeMatch& m);
    // Only on the search's own thread (in m_io.run() and after it), so callbacks never overlap.
    void Deliver(const SdkSearchRecord* record);

    Params m_params;
    devlib::CallbackGate m_gate;
    asio::io_context m_io;
    asio::ip::udp::socket m_socket;
    asio::steady_timer m_probeTimer;
    asio::steady_timer m_endTimer;
    std::set<std::string> m_messageIds; // every round has its own, so lost replies are asked again
    int m_probesSent = 0;
    std::vector<asio::ip::address_v4> m_interfaces;
    devlib::CappedSeenSet<std::string> m_seen; // "host:port" of every device delivered
    std::vector<char> m_buffer;
    asio::ip::udp::endpoint m_sender;
    OwnedThread m_thread;
};

} // namespace onvif
