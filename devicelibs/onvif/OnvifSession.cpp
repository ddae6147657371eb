#include "OnvifSession.h"

#include "OnvifCrypto.h"
#include "OnvifXml.h"

#include <chrono>
#include <cstring>

namespace onvif
{

namespace
{

std::string Action(const char* name)
{
    return std::string(kDeviceNs) + "/" + name;
}

// Prefix 24 gives 0xFFFFFF00. The ends are handled apart because shifting a 32-bit value by 32 is
// undefined.
uint32_t MaskOf(int prefix)
{
    return prefix <= 0 ? 0u : (prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1u));
}

uint32_t HostOrder(const uint8_t a[4])
{
    return (uint32_t(a[0]) << 24) | (uint32_t(a[1]) << 16) | (uint32_t(a[2]) << 8) | uint32_t(a[3]);
}

void ToBytes(uint32_t v, uint8_t out[4])
{
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

// -1 when the mask is not contiguous.
int PrefixOf(const uint8_t mask[4])
{
    const uint32_t m = HostOrder(mask);
    int p = 0;
    while (p < 32 && (m & (0x80000000u >> p)))
        ++p;
    return MaskOf(p) == m ? p : -1;
}

bool IsZero(const uint8_t a[4])
{
    return HostOrder(a) == 0;
}

bool IsUnicastHost(const uint8_t a[4])
{
    // Not 0.x.x.x ("this network"), multicast, reserved or the limited broadcast.
    return a[0] != 0 && a[0] < 224;
}

} // namespace

OnvifSession::OnvifSession(const Params& params) : m_params(params), m_http(&m_cancelled)
{
    m_wipe.add(m_params.password);
}

void OnvifSession::Start()
{
    // The thread shares ownership, so the session stays alive until RunLogin returns.
    std::shared_ptr<OnvifSession> self = shared_from_this();
    m_thread.Start([self] { self->RunLogin(); });
}

void OnvifSession::Stop()
{
    // The gate first: the cancelled request must not be reported as a lost connection.
    m_gate.close();
    m_cancelled = true;
    m_http.Wake();
}

void OnvifSession::Join()
{
    m_thread.Join();
}

void OnvifSession::RunLogin()
{
    const int code = Login();
    EndOperation();
    m_state = code == DEVLIB_STATUS_LOGGED_IN ? 1 : 2;
    Report(code);
    m_finished = true;
}

void OnvifSession::EndOperation()
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_http.Close();
}

void OnvifSession::Report(int code)
{
    if (!m_params.callback || !m_gate.enter())
        return;
    m_params.callback(code, m_params.user_ptr);
    m_gate.leave();
}

std::string OnvifSession::Url() const
{
    // Reads the port and address that SetNet may replace, so it is called with m_callMutex held.
    return "http://" + m_params.ip + ":" + std::to_string(m_params.port) + m_params.path;
}

OnvifSession::CallResult OnvifSession::Call(const char* action, const std::string& body, bool authenticated,
                                            SoapReply& reply)
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    if (m_cancelled)
        return CallUnreachable;
    std::string envelope;
    if (authenticated)
    {
        UsernameToken token;
        devlib::ScopedWipe wipe;
        wipe.add(token.password);
        token.user = m_params.user;
        token.password = m_params.password;
        token.nonce.resize(16);
        if (!RandomBytes(token.nonce.data(), token.nonce.size()))
            return CallInternal;
        token.created = FormatUtc(std::time(nullptr) + m_clockOffset.load());
        envelope = BuildEnvelope(body, &token);
        if (envelope.empty())
            return CallInternal; // no digest could be made: nothing is sent
    }
    else
    {
        envelope = BuildEnvelope(body, nullptr);
    }
    static const std::string none;
    const std::string& user = authenticated && m_digest ? m_params.user : none;
    const std::string& password = authenticated && m_digest ? m_params.password : none;
    OnvifHttp::Response r =
        m_http.Post(Url(), Action(action), envelope, user, password, m_params.timeoutSeconds);
    if (authenticated && !m_digest && r.outcome == OnvifHttp::Ok && r.status == 401 && r.challenged)
    {
        // The device wants HTTP Digest: answer its challenge once, and keep using it on this session.
        m_digest = true;
        r = m_http.Post(Url(), Action(action), envelope, m_params.user, m_params.password,
                        m_params.timeoutSeconds);
    }
    if (r.outcome == OnvifHttp::Unreachable)
        return CallUnreachable;
    if (r.outcome != OnvifHttp::Ok)
        return CallUnreadable;
    ParseSoapReply(r.body.data(), r.body.size(), reply);
    if (r.status == 401 || IsAuthFault(reply))
        return CallAuthRejected;
    if (reply.kind == SoapReply::Fault)
        return CallFault;
    if (reply.kind != SoapReply::Ok || r.status < 200 || r.status >= 300)
        return CallUnreadable;
    return CallOk;
}

int OnvifSession::Login()
{
    uint8_t ip[4];
    if (!ParseIpv4Text(m_params.ip, ip) || m_params.user.empty() || m_params.port < 1 ||
        m_params.port > 65535)
        return DEVLIB_STATUS_MISSING_DATA;
    SoapReply reply;
    // The device's clock: its UsernameToken check needs our Created within its window.
    CallResult rc = Call("GetSystemDateAndTime", "<tds:GetSystemDateAndTime/>", false, reply);
    if (rc == CallUnreachable)
        return DEVLIB_STATUS_CONNECTION_LOST;
    time_t deviceUtc = 0;
    if (rc == CallOk && ReadSystemDateAndTime(reply, deviceUtc))
        m_clockOffset = static_cast<long>(deviceUtc - std::time(nullptr));
    rc = Call("GetDeviceInformation", "<tds:GetDeviceInformation/>", true, reply);
    switch (rc)
    {
    case CallOk:
        return IsResponse(reply, "GetDeviceInformationResponse") ? DEVLIB_STATUS_LOGGED_IN
                                                                 : DEVLIB_STATUS_CLOSED;
    case CallAuthRejected:
        return DEVLIB_STATUS_LOGIN_FAILED;
    case CallUnreachable:
        return DEVLIB_STATUS_CONNECTION_LOST;
    case CallUnreadable:
        return DEVLIB_STATUS_CLOSED;
    default:
        return DEVLIB_STATUS_OTHER_ERROR;
    }
}

bool OnvifSession::ReadNetState(NetState& state, const char* preferredToken)
{
    SoapReply reply;
    std::vector<NetInterface> list;
    if (Call("GetNetworkInterfaces", "<tds:GetNetworkInterfaces/>", true, reply) != CallOk ||
        !ReadNetworkInterfaces(reply, list) || list.empty())
        return false;
    const NetInterface* chosen = nullptr;
    for (const NetInterface& ni : list)
    {
        if (preferredToken && *preferredToken && ni.token == preferredToken)
        {
            chosen = &ni;
            break;
        }
    }
    for (const NetInterface& ni : list)
    {
        if (!chosen && ni.enabled && ni.ipv4Enabled)
            chosen = &ni;
    }
    state.iface = chosen ? *chosen : list.front();
    if (Call("GetNetworkDefaultGateway", "<tds:GetNetworkDefaultGateway/>", true, reply) != CallOk ||
        !ReadDefaultGateway(reply, state.gateway))
        return false;
    if (Call("GetNetworkProtocols", "<tds:GetNetworkProtocols/>", true, reply) != CallOk ||
        !ReadHttpPort(reply, state.httpPort))
        return false;
    // DNS is optional for the record; a device that does not answer it keeps it zero.
    state.dnsKnown = Call("GetDNS", "<tds:GetDNS/>", true, reply) == CallOk && ReadDnsInfo(reply, state.dns);
    return true;
}

bool OnvifSession::QueryNet(OnvifNetRecord& record)
{
    const bool ok = QueryNetOnce(record);
    EndOperation();
    return ok;
}

bool OnvifSession::SetNet(const OnvifNetRecord& record)
{
    const bool ok = SetNetOnce(record);
    EndOperation();
    return ok;
}

bool OnvifSession::QueryNetOnce(OnvifNetRecord& record)
{
    if (m_state != 1)
        return false;
    NetState st;
    if (!ReadNetState(st, nullptr))
        return false;
    record.size = static_cast<int32_t>(sizeof(OnvifNetRecord));
    std::memcpy(record.ip, st.iface.address, 4);
    ToBytes(MaskOf(st.iface.prefix < 0 ? 0 : st.iface.prefix), record.netmask);
    std::memcpy(record.gateway, st.gateway, 4);
    FirstIpv4Dns(st.dns, record.dns1);
    record.port = st.httpPort > 0 ? st.httpPort : m_params.port;
    record.netMode = st.iface.dhcp ? 0 : 2;
    std::memset(record.interfaceToken, 0, sizeof record.interfaceToken);
    std::memcpy(record.interfaceToken, st.iface.token.data(),
                std::min(st.iface.token.size(), sizeof record.interfaceToken - 1));
    return true;
}

bool OnvifSession::CheckNetRecord(const OnvifNetRecord& r)
{
    // Every field is checked before the first request, so that nothing the device would have to
    // refuse (or, worse, accept) is ever sent.
    if (r.port < 0 || r.port > 65535)
        return false;
    if (r.netMode != 0 && r.netMode != 2)
        return false; // an ONVIF interface is either on DHCP or manual
    if (!IsZero(r.gateway) && !IsUnicastHost(r.gateway))
        return false;
    if (!IsZero(r.dns1) && !IsUnicastHost(r.dns1))
        return false;
    if (r.netMode == 0)
        return true;
    const int prefix = PrefixOf(r.netmask);
    if (!IsUnicastHost(r.ip) || prefix < 1)
        return false;
    const uint32_t host = HostOrder(r.ip) & ~MaskOf(prefix);
    if (prefix <= 30 && (host == 0 || host == (~MaskOf(prefix))))
        return false; // network or broadcast address of its own subnet
    return true;
}

bool OnvifSession::SetNetOnce(const OnvifNetRecord& record)
{
    if (m_state != 1 || !CheckNetRecord(record))
        return false;
    char token[sizeof record.interfaceToken + 1] = {};
    std::memcpy(token, record.interfaceToken, sizeof record.interfaceToken);
    NetState cur;
    if (!ReadNetState(cur, token))
        return false;
    const bool dhcp = record.netMode == 0;
    const int prefix = PrefixOf(record.netmask);
    uint8_t curDns[4] = {};
    FirstIpv4Dns(cur.dns, curDns);
    const bool gatewayChanges =
        !dhcp && !IsZero(record.gateway) && std::memcmp(cur.gateway, record.gateway, 4);
    const bool dnsChanges = !dhcp && !IsZero(record.dns1) &&
                            (!cur.dnsKnown || cur.dns.fromDhcp || std::memcmp(curDns, record.dns1, 4));
    const bool portChanges = record.port != 0 && record.port != cur.httpPort;
    const bool ifaceChanges =
        dhcp != cur.iface.dhcp ||
        (!dhcp && (std::memcmp(cur.iface.address, record.ip, 4) != 0 || cur.iface.prefix != prefix));
    // Without the device's DNS configuration a change of one server would wipe the rest.
    if (dnsChanges && !cur.dnsKnown)
        return false;

    // Order: what the device is likeliest to refuse among the calls that leave it where it is comes
    // first (a gateway may be checked against its subnet; a DNS server only for its form, which was
    // checked above); then the calls that move it: the port, and last the address, after which the
    // device may be out of this host's reach. A refusal stops the set; what went before stays.
    SoapReply reply;
    if (gatewayChanges)
    {
        const std::string body = "<tds:SetNetworkDefaultGateway><tds:IPv4Address>" +
                                 FormatIpv4Bytes(record.gateway) +
                                 "</tds:IPv4Address></tds:SetNetworkDefaultGateway>";
        if (Call("SetNetworkDefaultGateway", body, true, reply) != CallOk)
            return false;
    }
    if (dnsChanges && Call("SetDNS", BuildSetDns(cur.dns, record.dns1), true, reply) != CallOk)
        return false;
    if (portChanges)
    {
        const std::string body = "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name>"
                                 "<tt:Enabled>true</tt:Enabled><tt:Port>" +
                                 std::to_string(record.port) +
                                 "</tt:Port></tds:NetworkProtocols></tds:SetNetworkProtocols>";
        if (Call("SetNetworkProtocols", body, true, reply) != CallOk)
            return false;
        // The device serves on the new port from now on.
        std::lock_guard<std::mutex> lock(m_callMutex);
        m_params.port = record.port;
    }
    bool rebootNeeded = false;
    if (ifaceChanges)
    {
        std::string body = "<tds:SetNetworkInterfaces><tds:InterfaceToken>" + XmlEscape(cur.iface.token) +
                           "</tds:InterfaceToken><tds:NetworkInterface><tt:Enabled>true</tt:Enabled>"
                           "<tt:IPv4><tt:Enabled>true</tt:Enabled>";
        if (dhcp)
            body += "<tt:DHCP>true</tt:DHCP>";
        else
            body += "<tt:Manual><tt:Address>" + FormatIpv4Bytes(record.ip) +
                    "</tt:Address><tt:PrefixLength>" + std::to_string(prefix) +
                    "</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP>";
        body += "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>";
        if (Call("SetNetworkInterfaces", body, true, reply) != CallOk ||
            !ReadRebootNeeded(reply, rebootNeeded))
            return false;
        if (!rebootNeeded && !dhcp)
        {
            // Applied at once: the device now answers at its new address.
            std::lock_guard<std::mutex> lock(m_callMutex);
            m_params.ip = FormatIpv4Bytes(record.ip);
        }
    }
    if (rebootNeeded && Call("SystemReboot", "<tds:SystemReboot/>", true, reply) != CallOk)
        return false;
    return true;
}

} // namespace onvif
