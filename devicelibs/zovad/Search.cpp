#include "Search.h"

#include <cstring>

#include "Crypto.h"
#include "Frame.h"
#include "Messages.h"
#include "Timings.h"
#include "Tlv.h"

namespace zovad
{

Search::Search(std::shared_ptr<Library> lib, int handle, DevLibSearchCallback cb, void* user, uint8_t kind)
    : m_lib(std::move(lib)), m_handle(handle), m_cb(cb), m_user(user), m_kind(kind),
      m_strand(asio::make_strand(m_lib->io())), m_socket(m_strand), m_probeTimer(m_strand),
      m_endTimer(m_strand), m_seen(m_lib->settings().searchCap)
{
    devlib::RandomBytes(reinterpret_cast<uint8_t*>(&m_searchId), sizeof m_searchId);
    TlvWriter w;
    w.u32(tSearchId, m_searchId).u8(tKind, m_kind);
    FrameHeader h;
    h.type = kProbe;
    m_probe = EncodeFrame(h, w.data());
}

bool Search::openSocket()
{
    asio::error_code ec;
    m_socket.open(asio::ip::udp::v4(), ec);
    if (ec)
        return false;
    // Failed options are tolerated: each call overwrites ec, so only the result of bind counts
    // below. One hop keeps multicast on the local network, and port 0 lets the system choose a
    // free port.
    m_socket.set_option(asio::socket_base::broadcast(true), ec);
    m_socket.set_option(asio::socket_base::receive_buffer_size(4 << 20), ec);
    m_socket.set_option(asio::ip::multicast::hops(1), ec);
    m_socket.bind({asio::ip::address_v4::any(), 0}, ec);
    if (ec)
        return false;
    receive();
    return true;
}

void Search::startLan()
{
    auto self = shared_from_this();
    m_posts.post(m_strand,
                 [this, self]
                 {
                     if (!openSocket())
                     {
                         end();
                         return;
                     }
                     lanRound(0);
                     armEnd(m_lib->settings().searchWindowMs);
                 });
}

void Search::startRange(uint32_t first, uint32_t last)
{
    auto self = shared_from_this();
    m_posts.post(m_strand,
                 [this, self, first, last]
                 {
                     m_range = true;
                     m_next = first;
                     m_last = last;
                     if (!openSocket())
                     {
                         end();
                         return;
                     }
                     rangeTick();
                 });
}

void Search::sendProbe(const asio::ip::udp::endpoint& to, uint32_t ifaceAddr, bool multicast)
{
    asio::error_code ec;
    // All targets share one socket, so the outgoing interface has to be set again for each
    // multicast probe.
    if (multicast)
        m_socket.set_option(asio::ip::multicast::outbound_interface(asio::ip::address_v4(ifaceAddr)), ec);
    // A send that fails (no route, no multicast on this interface) only loses that target.
    m_socket.send_to(asio::buffer(m_probe), to, 0, ec);
}

void Search::lanRound(int round)
{
    if (m_ended)
        return;
    for (const auto& t : LanTargets(m_lib->settings()))
        sendProbe({asio::ip::address_v4(t.address), t.port}, t.interfaceAddress, t.multicast);
    if (round >= int(sizeof kLanProbeGapsMs / sizeof kLanProbeGapsMs[0]))
        return;
    auto self = shared_from_this();
    m_probeTimer.expires_after(std::chrono::milliseconds(kLanProbeGapsMs[round]));
    m_probeTimer.async_wait(
        [this, self, round](const asio::error_code& ec)
        {
            if (!ec)
                lanRound(round + 1);
        });
}

void Search::rangeTick()
{
    if (m_ended)
        return;
    const uint16_t port = m_lib->settings().port;
    for (int i = 0; i < kProbesPerTick && m_next <= m_last; ++i, ++m_next)
        sendProbe({asio::ip::address_v4(uint32_t(m_next)), port}, 0, false);
    auto self = shared_from_this();
    if (m_next <= m_last)
    {
        m_probeTimer.expires_after(std::chrono::milliseconds(kRangeTickMs));
        m_probeTimer.async_wait(
            [this, self](const asio::error_code& ec)
            {
                if (!ec)
                    rangeTick();
            });
    }
    else
    {
        armEnd(std::min(m_lib->settings().searchWindowMs, kRangeLingerMs));
    }
}

void Search::armEnd(int ms)
{
    auto self = shared_from_this();
    m_endTimer.expires_after(std::chrono::milliseconds(ms));
    m_endTimer.async_wait(
        [this, self](const asio::error_code& ec)
        {
            if (!ec)
                end();
        });
}

void Search::receive()
{
    auto self = shared_from_this();
    m_socket.async_receive_from(
        asio::buffer(m_buffer), m_from,
        asio::bind_executor(
            m_strand,
            [this, self](const asio::error_code& ec, size_t n)
            {
                if (ec || m_ended)
                    return;
                FrameHeader h;
                std::vector<uint8_t> payload;
                SdkSearchRecord rec;
                uint32_t id = 0;
                if (DecodeFrame(m_buffer, n, h, payload) && h.type == kProbeReply &&
                    DecodeSearchReply(payload.data(), payload.size(), id, rec) && id == m_searchId)
                {
                    std::string key = std::string(rec.mac) + "|" + rec.ip;
                    if (m_seen.insert(key) == devlib::CappedSeenSet<std::string>::Result::New)
                    {
                        // Handed over in a zeroed buffer of the full 632-byte record.
                        auto full = std::make_shared<SearchDevRsp>();
                        std::memset(full.get(), 0, sizeof(SearchDevRsp));
                        std::memcpy(full.get(), &rec, sizeof rec);
                        auto cb = m_cb;
                        void* user = m_user;
                        m_lib->dispatcher().post(m_gate, [cb, user, full] { cb(full.get(), user); });
                    }
                }
                receive();
            }));
}

void Search::end()
{
    if (m_ended)
        return;
    m_ended = true;
    asio::error_code ec;
    m_probeTimer.cancel();
    m_endTimer.cancel();
    m_socket.close(ec);
    Trace("search %#x ended with %zu devices", unsigned(m_handle), m_seen.size());
    m_seen.report("ZOVad", unsigned(m_handle));
    auto cb = m_cb;
    void* user = m_user;
    m_lib->dispatcher().post(m_gate, [cb, user] { cb(nullptr, user); });
    // Drop our table entry once the end marker is queued.
    auto lib = m_lib;
    int handle = m_handle;
    asio::post(m_lib->io(), [lib, handle] { lib->take(handle); });
}

void Search::stop()
{
    m_gate->close();
    auto self = shared_from_this();
    m_posts.postLast(m_strand,
                     [this, self]
                     {
                         m_ended = true;
                         asio::error_code ec;
                         m_probeTimer.cancel();
                         m_endTimer.cancel();
                         m_socket.close(ec);
                     });
}

} // namespace zovad
