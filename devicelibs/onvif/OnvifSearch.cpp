#include "OnvifSearch.h"

#include "OnvifCrypto.h"
#include "OnvifText.h"
#include "OnvifXml.h"
#include "WsDiscovery.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace onvif
{

namespace
{

const unsigned short kDiscoveryPort = 3702;
const char* const kDiscoveryGroup = "239.255.255.250";

} // namespace

OnvifSearch::OnvifSearch(Params params)
    : m_params(std::move(params)), m_seen(m_params.answerCap), m_socket(m_io), m_probeTimer(m_io),
      m_endTimer(m_io), m_buffer(65536)
{
}

std::vector<asio::ip::address_v4> OnvifSearch::MulticastInterfaces()
{
    std::vector<asio::ip::address_v4> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* i = list; i; i = i->ifa_next)
    {
        // getifaddrs may list an interface without an address, so the pointer is tested before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST))
            continue;
        const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        const asio::ip::address_v4 a(ntohl(sin->sin_addr.s_addr));
        bool dup = false;
        // An address listed twice would otherwise send each probe twice.
        for (const auto& o : out)
            dup = dup || o == a;
        if (!dup && out.size() < 64)
            out.push_back(a);
    }
    freeifaddrs(list);
    return out;
}

std::vector<asio::ip::udp::endpoint> OnvifSearch::ParseTargets(const char* text)
{
    std::vector<asio::ip::udp::endpoint> out;
    if (!text)
        return out;
    std::string s(text, strnlen(text, 65536));
    for (char& c : s)
    {
        if (c == ',' || c == ';')
            c = ' ';
    }
    std::istringstream in(s);
    std::string item;
    while (in >> item && out.size() < 4096)
    {
        const size_t colon = item.find(':');
        long port = kDiscoveryPort;
        if (colon != std::string::npos && !ParseInt(item.substr(colon + 1), 1, 65535, port))
            continue;
        uint8_t ip[4];
        if (!ParseIpv4Text(item.substr(0, colon), ip))
            continue;
        const asio::ip::address_v4 a(asio::ip::address_v4::bytes_type{ip[0], ip[1], ip[2], ip[3]});
        out.emplace_back(a, static_cast<unsigned short>(port));
    }
    return out;
}

void OnvifSearch::FillRecord(const ProbeMatch& m, SdkSearchRecord& r)
{
    std::memset(&r, 0, sizeof r);
    CopyUtf8Field(r.ip, sizeof r.ip, m.xaddrHost);
    r.webPort = m.xaddrPort;
    r.netMode = 2;
    CopyUtf8Field(r.devName, sizeof r.devName, ValidUtf8(m.name));
    CopyUtf8Field(r.devType, sizeof r.devType, ValidUtf8(m.hardware));
}

void OnvifSearch::Start()
{
    // The thread's function holds a reference, so the object outlives its removal from the handle
    // table while Run is active.
    std::shared_ptr<OnvifSearch> self = shared_from_this();
    m_thread.Start([self] { self->Run(); });
}

void OnvifSearch::Stop()
{
    // The gate closes first, so neither a late record nor the end marker is delivered once the
    // loop halts. A stop that comes before m_io.run() also holds, because run returns at once on a
    // stopped context.
    m_gate.close();
    m_io.stop();
}

void OnvifSearch::Join()
{
    m_thread.Join();
}

// A null record is the end marker.
void OnvifSearch::Deliver(const SdkSearchRecord* record)
{
    if (!m_params.callback || !m_gate.enter())
        return;
    if (record)
    {
        // The caller gets its own zeroed copy; it may keep the pointer only during the call.
        SdkSearchRecord copy = *record;
        m_params.callback(&copy, m_params.user);
    }
    else
    {
        m_params.callback(nullptr, m_params.user);
    }
    m_gate.leave();
}

void OnvifSearch::Run()
{
    m_interfaces = MulticastInterfaces();
    asio::error_code ec;
    m_socket.open(asio::ip::udp::v4(), ec);
    if (!ec)
        m_socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), 0), ec);
    if (!ec)
    {
        // A thousand devices answer within a few milliseconds; give the kernel room for them.
        const int want = 8 << 20;
        if (setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
            setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
        m_endTimer.expires_after(m_params.window);
        m_endTimer.async_wait(
            [this](const asio::error_code& e)
            {
                if (!e)
                    m_io.stop();
            });
        SendProbes();
        Receive();
        m_io.run();
    }
    asio::error_code ignored;
    m_socket.close(ignored);
    // Said once, when the search ends, if the cap dropped anything.
    m_seen.report("VODuzavo", static_cast<unsigned>(m_params.handle));
    // The window closed (or no socket could be opened): the end marker, unless stopped.
    Deliver(nullptr);
}

void OnvifSearch::SendProbes()
{
    asio::error_code ec;
    const std::string id = NewMessageId();
    if (!id.empty())
        m_messageIds.insert(id);
    const std::string probe = BuildProbe(id);
    const asio::ip::udp::endpoint group(asio::ip::make_address_v4(kDiscoveryGroup), kDiscoveryPort);
    for (const auto& iface : m_interfaces)
    {
        m_socket.set_option(asio::ip::multicast::outbound_interface(iface), ec);
        if (!ec)
            m_socket.send_to(asio::buffer(probe), group, 0, ec);
    }
    for (const auto& target : m_params.unicastTargets)
        m_socket.send_to(asio::buffer(probe), target, 0, ec);
    ++m_probesSent;
    if (m_probesSent >= m_params.probeCount)
        return;
    // Repeats spread over the window so that a lost datagram is made up before it ends.
    m_probeTimer.expires_after(m_params.window / (m_params.probeCount + 1));
    m_probeTimer.async_wait(
        [this](const asio::error_code& e)
        {
            if (!e)
                SendProbes();
        });
}

bool OnvifSearch::Admit(const ProbeMatch& m)
{
    // Two devices behind one address (a NAT or a recorder's channels) differ by port.
    return m_seen.insert(m.xaddrHost + ":" + std::to_string(m.xaddrPort)) ==
           devlib::CappedSeenSet<std::string>::Result::New;
}

void OnvifSearch::Receive()
{
    m_socket.async_receive_from(asio::buffer(m_buffer), m_sender,
                                [this](const asio::error_code& e, size_t n)
                                {
                                    if (e == asio::error::operation_aborted)
                                        return;
                                    if (!e)
                                    {
                                        std::vector<ProbeMatch> matches;
                                        std::string relatesTo;
                                        if (ParseProbeMatches(m_buffer.data(), n, relatesTo, matches) &&
                                            m_messageIds.count(relatesTo))
                                        {
                                            for (const ProbeMatch& m : matches)
                                            {
                                                if (!Admit(m))
                                                    continue;
                                                if (m_params.onMatch)
                                                    m_params.onMatch(m);
                                                SdkSearchRecord rec;
                                                FillRecord(m, rec);
                                                Deliver(&rec);
                                            }
                                        }
                                    }
                                    if (!m_gate.closed())
                                        Receive();
                                });
}

} // namespace onvif
