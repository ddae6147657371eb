/*
 * Answers WS-Discovery probes for the whole fleet over one UDP socket. wait() arms a read wait on
 * the io_context, onReadable() drains datagrams and finds the address each was sent to, and
 * answer() filters the probe and starts one timer per replying device, whose handler calls
 * sendFrom(). The handlers share m_seen, m_random and the socket without a lock, so the io_context
 * must be run by a single thread.
 */
#include "SimOnvifDiscovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <memory>

#include "SimDevice.h"
#include "SimFleet.h"
#include "SimOnvifXml.h"

namespace
{

const uint16_t kPort = 3702;
const char* kGroup = "239.255.255.250";

// Scopes form a list separated by spaces, so a space in a name would split it: "Cam 1" becomes
// "Cam%201". A UTF-8 character gives one escape for each of its bytes.
std::string ScopeEncode(const std::string& s)
{
    std::string o;
    char buf[4];
    for (unsigned char c : s)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
        {
            o += char(c);
        }
        else
        {
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            o += buf;
        }
    }
    return o;
}

std::string Uuid()
{
    unsigned char b[16];
    RAND_bytes(b, sizeof b);
    // Sets the version and variant bits that mark a random UUID: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF on the next line.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    char t[48];
    std::snprintf(t, sizeof t, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return t;
}

// A device's endpoint id stays the same for its lifetime: derived from its MAC.
std::string EndpointOf(const SimDeviceState& s)
{
    std::string hex;
    for (char c : s.mac)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += char(std::tolower(static_cast<unsigned char>(c)));
    // The last group of a UUID has twelve digits. A full MAC without its separators gives exactly
    // twelve; a shorter text is filled with zeros and a longer one is cut.
    hex.resize(12, '0');
    return "urn:uuid:5ad0e000-0000-4000-8000-" + hex;
}

// The op onvif.probe picks the shape: "empty" sends an envelope with no match in it, "ipv6"
// advertises only a link-local IPv6 address, other values give the normal reply. relatesTo repeats
// the probe's MessageID so that the client can pair the two; it comes from the network and is
// therefore escaped.
std::string ProbeMatches(const SimDeviceState& s, const std::string& relatesTo)
{
    const std::string mode = s.ops.count("onvif.probe") ? s.ops.at("onvif.probe") : std::string();
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
        "xmlns:wsdd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
        "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
        "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
        "<SOAP-ENV:Header><wsa:MessageID>urn:uuid:" +
        Uuid() + "</wsa:MessageID><wsa:RelatesTo>" + XmlEscaped(relatesTo) +
        "</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
        "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action></"
        "SOAP-ENV:Header>"
        "<SOAP-ENV:Body><wsdd:ProbeMatches>";
    if (mode != "empty")
    {
        const std::string xaddr =
            mode == "ipv6" ? "http://[fe80::1]/onvif/device_service"
                           : "http://" + s.ip + ":" + std::to_string(s.webPort) + "/onvif/device_service";
        x += "<wsdd:ProbeMatch><wsa:EndpointReference><wsa:Address>" + EndpointOf(s) +
             "</wsa:Address></wsa:EndpointReference><wsdd:Types>dn:NetworkVideoTransmitter "
             "tds:Device</wsdd:Types>"
             "<wsdd:Scopes>onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming "
             "onvif://www.onvif.org/name/" +
             ScopeEncode(s.name) + " onvif://www.onvif.org/hardware/" + ScopeEncode(s.model) +
             " onvif://www.onvif.org/location/</wsdd:Scopes><wsdd:XAddrs>" + xaddr +
             "</wsdd:XAddrs><wsdd:MetadataVersion>1</wsdd:MetadataVersion></wsdd:ProbeMatch>";
    }
    x += "</wsdd:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return x;
}

// Probe Types: nothing asked, or only types this device has.
bool TypesMatch(const std::string& types)
{
    // Only the part after the last colon is compared, so the namespace prefix does not matter. One
    // unknown type among several refuses the whole probe; empty or blank text asks for nothing and
    // matches.
    size_t pos = 0;
    while (pos < types.size())
    {
        size_t b = types.find_first_not_of(" \t\r\n", pos);
        if (b == std::string::npos)
            break;
        size_t e = types.find_first_of(" \t\r\n", b);
        std::string t = types.substr(b, e == std::string::npos ? std::string::npos : e - b);
        size_t colon = t.rfind(':');
        std::string local = colon == std::string::npos ? t : t.substr(colon + 1);
        if (local != "NetworkVideoTransmitter" && local != "Device")
            return false;
        pos = e == std::string::npos ? types.size() : e;
    }
    return true;
}

// The result holds pointers only, so peer, iov and control must outlive it. It serves both
// directions: recvmsg fills the buffers in, sendmsg reads them.
msghdr Message(sockaddr_in* peer, iovec* iov, char* control, size_t controlSize)
{
    msghdr msg{};
    msg.msg_name = peer;
    msg.msg_namelen = sizeof *peer;
    msg.msg_iov = iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = controlSize;
    return msg;
}

} // namespace

SimOnvifDiscovery::SimOnvifDiscovery(asio::io_context& io, SimFleet& fleet)
    : m_io(io), m_fleet(fleet), m_socket(io)
{
}

bool SimOnvifDiscovery::start(std::string& error)
{
    asio::error_code ec;
    // Each step runs only if the one before it succeeded, so ec keeps the first error.
    m_socket.open(asio::ip::udp::v4(), ec);
    if (!ec)
        m_socket.set_option(asio::socket_base::reuse_address(true), ec);
    // The wildcard address lets this one socket receive multicast as well as unicast to each
    // device's address.
    if (!ec)
        m_socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), kPort), ec);
    if (ec)
    {
        error = "onvif: cannot bind discovery port 3702: " + ec.message();
        return false;
    }
    const int on = 1;
    // Makes the kernel attach the destination address to each datagram. Without it onReadable()
    // would leave that address zero, and answer() would treat the probe as one to the group.
    setsockopt(m_socket.native_handle(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // 4 << 20 is 4194304 bytes, room for a burst of probes; the kernel may grant less.
    const int buf = 4 << 20;
    setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    asio::error_code joinError;
    m_socket.set_option(
        asio::ip::multicast::join_group(asio::ip::make_address_v4(kGroup), asio::ip::address_v4::loopback()),
        joinError);
    // A failed join is only reported: start() still succeeds.
    if (joinError)
        std::fprintf(stderr, "devsim onvif: multicast join on loopback failed (%s); unicast probes only\n",
                     joinError.message().c_str());
    wait();
    return true;
}

void SimOnvifDiscovery::close()
{
    asio::error_code ignored;
    m_socket.close(ignored);
}

void SimOnvifDiscovery::wait()
{
    // The wait signals readiness and reads nothing. It fires once, so the handler arms it again;
    // an error, such as the abort caused by closing the socket, ends the chain.
    m_socket.async_wait(asio::ip::udp::socket::wait_read,
                        [this](const asio::error_code& e)
                        {
                            if (e)
                                return;
                            onReadable();
                            wait();
                        });
}

void SimOnvifDiscovery::onReadable()
{
    // At most 64 datagrams are taken per wakeup, so a flood still leaves time for the reply timers
    // on the same thread. Leftovers make the next wait complete at once.
    for (int i = 0; i < 64; ++i)
    {
        char data[65536];
        char control[256];
        sockaddr_in from{};
        iovec iov{data, sizeof data};
        msghdr msg = Message(&from, &iov, control, sizeof control);
        // MSG_DONTWAIT makes the call fail instead of block on an empty queue, which is how the
        // loop normally ends.
        const ssize_t n = recvmsg(m_socket.native_handle(), &msg, MSG_DONTWAIT);
        if (n <= 0)
            return;
        in_addr to{};
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
                to = reinterpret_cast<in_pktinfo*>(CMSG_DATA(c))->ipi_addr;
        }
        answer(std::string(data, size_t(n)), from, to);
    }
}

void SimOnvifDiscovery::answer(const std::string& data, const sockaddr_in& from, const in_addr& to)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(data.data(), data.size()))
        return;
    pugi::xml_node env = doc.document_element();
    pugi::xml_node header = XmlChild(env, "Header");
    pugi::xml_node probe = XmlChild(XmlChild(env, "Body"), "Probe");
    const std::string messageId = XmlTrimmed(XmlChild(header, "MessageID"));
    // The length limit bounds the memory of m_seen, whose keys contain the id.
    if (!probe || messageId.empty() || messageId.size() > 256 ||
        !TypesMatch(XmlTrimmed(XmlChild(probe, "Types"))))
        return;
    char sender[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    char dest[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &to, dest, sizeof dest);
    // Each device remembers what it answered: the key names the message, its sender and the receiver.
    const std::string key =
        messageId + "|" + sender + ":" + std::to_string(ntohs(from.sin_port)) + "|" + dest;
    // A retransmitted probe has the same key and stops here; the same MessageID from another port
    // or to another address counts as new.
    if (!m_seen.insert(key).second)
        return;
    m_seenOrder.push_back(key);
    // The set does not know the age of its keys, so the deque supplies the oldest one. Both must
    // be changed together.
    if (m_seenOrder.size() > 4096)
    {
        m_seen.erase(m_seenOrder.front());
        m_seenOrder.pop_front();
    }
    // A Probe to the group, or by unicast to 127.0.0.1 (loopback carries no multicast by default, and
    // cameras behind one host answer there alike), is answered by every device.
    const bool toGroup =
        (ntohl(to.s_addr) >> 28) == 0xE || to.s_addr == 0 || ntohl(to.s_addr) == INADDR_LOOPBACK;
    // The upper bound of the distribution may not be below the lower one, so a negative setting
    // counts as 0.
    std::uniform_int_distribution<int> jitter(0, std::max(0, m_jitterMs));
    for (const auto& device : m_fleet.devices())
    {
        const SimDeviceState s = device->snapshot();
        if (!s.onvif || s.faults.silence || device->rebooting())
            continue;
        // Other destinations concern one device only. Group addresses were recognised above by
        // their top four bits: 239 is 0xEF, which gives 0xE.
        if (!toGroup && s.ip != dest)
            continue;
        if (s.ops.count("onvif.probe") && s.ops.at("onvif.probe") == "none")
            continue;
        device->logRequest("onvif", "Probe");
        auto reply = std::make_shared<std::string>(ProbeMatches(s, messageId));
        // The handler holds both the timer and the reply text; a timer destroyed on return from
        // here would cancel its wait.
        auto timer = std::make_shared<asio::steady_timer>(m_io);
        // With delayMs at 100 and a jitter limit of 200, the reply leaves 100 to 300 ms from now.
        timer->expires_after(std::chrono::milliseconds(s.faults.delayMs + jitter(m_random)));
        // Fixed now, so a device that moves during the delay still replies from the address that
        // its reply text was built with.
        const std::string source = s.ip;
        timer->async_wait(
            [this, timer, reply, source, from](const asio::error_code& e)
            {
                if (!e)
                    sendFrom(source, from, *reply);
            });
    }
}

void SimOnvifDiscovery::sendFrom(const std::string& sourceIp, const sockaddr_in& to, const std::string& data)
{
    // A reply timer can fire after close().
    if (!m_socket.is_open())
        return;
    // The source address is chosen per datagram so that each reply comes from its device.
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    // sendmsg only reads the data; the cast is needed because iovec has no const form.
    iovec iov{const_cast<char*>(data.data()), data.size()};
    sockaddr_in dst = to;
    msghdr msg = Message(&dst, &iov, control, sizeof control);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo* info = reinterpret_cast<in_pktinfo*>(CMSG_DATA(c));
    // On sending, ipi_spec_dst is the source address. Text that is not IPv4 leaves it zero, and
    // the kernel then chooses the source.
    inet_pton(AF_INET, sourceIp.c_str(), &info->ipi_spec_dst);
    sendmsg(m_socket.native_handle(), &msg, 0);
}
