// LAN search (broadcast and multicast on every interface, plus extra targets) and the
// range search (unicast probes, rate-limited). Replies are deduplicated by MAC and IP; the
// end marker (a null record) always follows, unless the library is released first.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CallbackGate.h"
#include "DevLibRecords.h"
#include "Library.h"
#include "SearchCap.h"

namespace zovad
{

class Search : public Work, public std::enable_shared_from_this<Search>
{
public:
    static constexpr uint32_t kMaxRange = 4096;
    static constexpr int kProbesPerTick = 50; // every 100 ms: 500 probes/s

    Search(std::shared_ptr<Library> lib, int handle, DevLibSearchCallback cb, void* user, uint8_t kind);
    // LAN search; false when no socket could be opened (the end marker still follows).
    void startLan();
    // Range search over first..last (host order), already validated and capped.
    void startRange(uint32_t first, uint32_t last);
    void stop() override;

private:
    bool openSocket();
    void sendProbe(const asio::ip::udp::endpoint& to, uint32_t ifaceAddr, bool multicast);
    void receive();
    void lanRound(int round);
    void rangeTick();
    void armEnd(int ms);
    void end();

    std::shared_ptr<Library> m_lib;
    int m_handle;
    DevLibSearchCallback m_cb;
    void* m_user;
    uint8_t m_kind;
    uint32_t m_searchId = 0;
    asio::strand<asio::io_context::executor_type> m_strand;
    asio::ip::udp::socket m_socket;
    asio::steady_timer m_probeTimer;
    asio::steady_timer m_endTimer;
    std::shared_ptr<devlib::CallbackGate> m_gate = std::make_shared<devlib::CallbackGate>();
    PostGate m_posts;
    std::vector<uint8_t> m_probe;
    devlib::CappedSeenSet<std::string> m_seen;
    uint64_t m_next = 0, m_last = 0;
    bool m_range = false;
    bool m_ended = false;
    uint8_t m_buffer[2048];
    asio::ip::udp::endpoint m_from;
};

} // namespace zovad
