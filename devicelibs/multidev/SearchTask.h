#pragma once
// LAN search: the search frame goes to every target a few times, `delay` ms apart; each device
// is handed over once; the null text follows at the time-out.

#include "MultidevWire.h"
#include "SearchCap.h"
#include "UdpTask.h"

#include <unordered_set>
#include <vector>

namespace multidev
{

class SearchTask : public UdpTask
{
public:
    SearchTask(const SearchRequest& request, bool valid, DevLibJsonCallback callback, void* user);

protected:
    void Begin() override;
    void OnDatagram(const char* data, size_t size, const asio::ip::udp::endpoint& from) override;

private:
    void SendRound();
    void End();

    static constexpr int kRounds = 3;
    const SearchRequest m_request;
    const bool m_valid;
    std::string m_frame;
    std::vector<asio::ip::udp::endpoint> m_targets;
    int m_roundsSent = 0;
    devlib::CappedSeenSet<std::string> m_seen;
};

} // namespace multidev
