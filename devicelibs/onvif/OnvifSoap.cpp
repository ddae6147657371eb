#include "OnvifSoap.h"

#include "OnvifCrypto.h"
#include "OnvifXml.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace onvif
{

const char* const kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
const char* const kSchemaNs = "http://www.onvif.org/ver10/schema";

// gmtime_r fills a tm owned by this call, so concurrent sessions share no static buffer. The text
// takes 20 characters plus the terminator; t = 0 gives "1970-01-01T00:00:00Z".
std::string FormatUtc(time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string BuildEnvelope(const std::string& bodyXml, const UsernameToken* token)
{
    std::string x;
    x.reserve(1024 + bodyXml.size());
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tds=\"";
    x += kDeviceNs;
    x += "\" xmlns:tt=\"";
    x += kSchemaNs;
    x += "\">";
    if (token)
    {
        const std::string digest = PasswordDigest(token->nonce, token->created, token->password);
        if (digest.empty())
            return std::string();
        x += "<s:Header><wsse:Security s:mustUnderstand=\"1\" "
             "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
             "oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
             "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
             "oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
             "<wsse:UsernameToken><wsse:Username>";
        x += XmlEscape(token->user);
        x += "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
             "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">";
        x += digest;
        x += "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
             "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">";
        x += Base64Encode(token->nonce);
        x += "</wsse:Nonce><wsu:Created>";
        x += XmlEscape(token->created);
        x += "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
    }
    x += "<s:Body>";
    x += bodyXml;
    x += "</s:Body></s:Envelope>";
    return x;
}

// Walks down the nested Subcode elements and keeps the last non-empty Value. For a Subcode
// "ter:InvalidArgVal" that holds a Subcode "ter:NoConfig" the result is "NoConfig"; without a
// Subcode it is empty. The limit of 8 levels bounds the walk on a deeply nested reply.
static std::string InnermostSubcode(pugi::xml_node code)
{
    std::string last;
    pugi::xml_node sub = Child(code, "Subcode");
    for (int depth = 0; sub && depth < 8; ++depth)
    {
        const std::string v = ChildText(sub, "Value");
        if (!v.empty())
            last = LocalName(v.c_str());
        sub = Child(sub, "Subcode");
    }
    return last;
}

void ParseSoapReply(const char* data, size_t size, SoapReply& out)
{
    out.kind = SoapReply::NotSoap;
    out.faultCode.clear();
    out.faultSubcode.clear();
    out.faultReason.clear();
    out.body = pugi::xml_node();
    out.doc.reset();
    if (!data || size == 0 || size > (1u << 20))
        return;
    // parse_default does not load external entities; DOCTYPE is skipped.
    const pugi::xml_parse_result r =
        out.doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
    if (!r)
        return;
    pugi::xml_node env = out.doc.document_element();
    if (!env || std::strcmp(LocalName(env.name()), "Envelope") != 0)
        return;
    pugi::xml_node body = Child(env, "Body");
    if (!body)
        return;
    pugi::xml_node first;
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling())
    {
        if (n.type() == pugi::node_element)
        {
            first = n;
            break;
        }
    }
    if (!first)
        return;
    if (std::strcmp(LocalName(first.name()), "Fault") == 0)
    {
        out.kind = SoapReply::Fault;
        pugi::xml_node code = Child(first, "Code");
        if (code)
        {
            // SOAP 1.2
            const std::string v = ChildText(code, "Value");
            out.faultCode = LocalName(v.c_str());
            out.faultSubcode = InnermostSubcode(code);
            out.faultReason = ChildText(Child(first, "Reason"), "Text");
        }
        else
        {
            // SOAP 1.1 style faults, which some devices still send
            const std::string v = ChildText(first, "faultcode");
            out.faultCode = LocalName(v.c_str());
            out.faultReason = ChildText(first, "faultstring");
        }
        if (out.faultReason.size() > 256)
            out.faultReason.resize(256);
        return;
    }
    out.kind = SoapReply::Ok;
    out.body = first;
}

bool IsAuthFault(const SoapReply& reply)
{
    if (reply.kind != SoapReply::Fault)
        return false;
    const std::string& s = reply.faultSubcode;
    return s == "NotAuthorized" || s == "FailedAuthentication" || s == "InvalidSecurityToken" ||
           s == "FailedCheck" || reply.faultCode == "FailedAuthentication" ||
           reply.faultCode == "NotAuthorized";
}

bool IsResponse(const SoapReply& reply, const char* localName)
{
    return reply.kind == SoapReply::Ok && std::strcmp(LocalName(reply.body.name()), localName) == 0;
}

// Missing elements need no separate checks: Child on a null node gives a null node, its text is
// empty, and ParseInt refuses empty text. One absent field thus fails the whole read.
bool ReadSystemDateAndTime(const SoapReply& reply, time_t& utc)
{
    if (!IsResponse(reply, "GetSystemDateAndTimeResponse"))
        return false;
    pugi::xml_node sdt = Child(reply.body, "SystemDateAndTime");
    pugi::xml_node u = Child(sdt, "UTCDateTime");
    pugi::xml_node date = Child(u, "Date");
    pugi::xml_node time = Child(u, "Time");
    long y, mo, d, h, mi, s;
    // The ranges hold per field, not per calendar month. Second 60 admits a leap second, which
    // timegm carries over: 23:59:60 becomes 00:00:00 of the next day.
    if (!ParseInt(ChildText(date, "Year"), 1970, 2200, y) || !ParseInt(ChildText(date, "Month"), 1, 12, mo) ||
        !ParseInt(ChildText(date, "Day"), 1, 31, d) || !ParseInt(ChildText(time, "Hour"), 0, 23, h) ||
        !ParseInt(ChildText(time, "Minute"), 0, 59, mi) || !ParseInt(ChildText(time, "Second"), 0, 60, s))
        return false;
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = static_cast<int>(y - 1900);
    tm.tm_mon = static_cast<int>(mo - 1);
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(h);
    tm.tm_min = static_cast<int>(mi);
    tm.tm_sec = static_cast<int>(s);
    // timegm reads the fields as UTC; mktime would apply the host's time zone and shift the
    // result.
    const time_t t = timegm(&tm);
    // -1 would also be the last second of 1969, but years start at 1970 above, so here it can only
    // mean failure.
    if (t == static_cast<time_t>(-1))
        return false;
    utc = t;
    return true;
}

static bool ReadPrefixedAddress(pugi::xml_node node, uint8_t addr[4], int& prefix)
{
    long p;
    if (!ParseIpv4Text(ChildText(node, "Address"), addr) ||
        !ParseInt(ChildText(node, "PrefixLength"), 0, 32, p))
        return false;
    prefix = static_cast<int>(p);
    return true;
}

// Entries with an empty token or one over 63 characters are skipped, and at most 32 are kept. A
// reply of the right type without usable entries still succeeds, with an empty list.
bool ReadNetworkInterfaces(const SoapReply& reply, std::vector<NetInterface>& out)
{
    if (!IsResponse(reply, "GetNetworkInterfacesResponse"))
        return false;
    std::vector<NetInterface> list;
    for (pugi::xml_node n = reply.body.first_child(); n && list.size() < 32; n = n.next_sibling())
    {
        if (n.type() != pugi::node_element || std::strcmp(LocalName(n.name()), "NetworkInterfaces") != 0)
            continue;
        NetInterface ni;
        ni.token = n.attribute("token").value();
        if (ni.token.empty() || ni.token.size() > 63)
            continue;
        bool b;
        // ParseBool leaves b unwritten on failure, so b is read only after success and the
        // NetInterface default stands otherwise.
        if (ParseBool(ChildText(n, "Enabled"), b))
            ni.enabled = b;
        pugi::xml_node v4 = Child(n, "IPv4");
        if (v4)
        {
            if (ParseBool(ChildText(v4, "Enabled"), b))
                ni.ipv4Enabled = b;
            pugi::xml_node cfg = Child(v4, "Config");
            if (ParseBool(ChildText(cfg, "DHCP"), b))
                ni.dhcp = b;
            // The DHCP flag picks which address block is tried first, so the flag has to be read
            // before this line.
            pugi::xml_node src = ni.dhcp ? Child(cfg, "FromDHCP") : Child(cfg, "Manual");
            if (!ReadPrefixedAddress(src, ni.address, ni.prefix))
            {
                // A device on DHCP may still list its address under Manual, and the other way round.
                ReadPrefixedAddress(ni.dhcp ? Child(cfg, "Manual") : Child(cfg, "FromDHCP"), ni.address,
                                    ni.prefix);
            }
        }
        // An interface without a readable address is listed too, since its token and flags are
        // still known.
        list.push_back(ni);
    }
    out.swap(list);
    return true;
}

// A missing or empty address counts as "no gateway" and gives four zero bytes with true. Text that
// is present but not IPv4 fails the read instead.
bool ReadDefaultGateway(const SoapReply& reply, uint8_t gateway[4])
{
    if (!IsResponse(reply, "GetNetworkDefaultGatewayResponse"))
        return false;
    pugi::xml_node g = Child(reply.body, "NetworkGateway");
    uint8_t a[4] = {};
    const std::string text = ChildText(g, "IPv4Address");
    if (!text.empty() && !ParseIpv4Text(text, a))
        return false;
    std::memcpy(gateway, a, 4);
    return true;
}

// A disabled HTTP entry or one with a port outside 1 to 65535 is passed over and the search goes
// on. With HTTPS on 443, HTTP disabled on 80 and HTTP enabled on 8080, the result is 8080. A reply
// that lists no HTTP entry gives 0 and true as well.
bool ReadHttpPort(const SoapReply& reply, int& port)
{
    if (!IsResponse(reply, "GetNetworkProtocolsResponse"))
        return false;
    for (pugi::xml_node n = reply.body.first_child(); n; n = n.next_sibling())
    {
        if (n.type() != pugi::node_element || std::strcmp(LocalName(n.name()), "NetworkProtocols") != 0)
            continue;
        if (ChildText(n, "Name") != "HTTP")
            continue;
        bool enabled = false;
        // An unreadable Enabled leaves the false set above, so such an entry is treated as
        // disabled.
        ParseBool(ChildText(n, "Enabled"), enabled);
        long p = 0;
        if (enabled && ParseInt(ChildText(n, "Port"), 1, 65535, p))
        {
            port = static_cast<int>(p);
            return true;
        }
    }
    port = 0;
    return true;
}

namespace
{

const size_t kMaxDnsEntries = 16;

bool IsDomainName(const std::string& t)
{
    if (t.empty() || t.size() > 253)
        return false;
    for (char c : t)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool ReadDnsEntry(pugi::xml_node n, DnsEntry& e)
{
    const std::string type = ChildText(n, "Type");
    if (type == "IPv4")
    {
        uint8_t a[4];
        if (!ParseIpv4Text(ChildText(n, "IPv4Address"), a))
            return false;
        e.ipv6 = false;
        e.address = FormatIpv4Bytes(a);
        return true;
    }
    if (type == "IPv6")
    {
        const std::string text = ChildText(n, "IPv6Address");
        in6_addr a6;
        char canonical[INET6_ADDRSTRLEN];
        if (text.size() > 45 || inet_pton(AF_INET6, text.c_str(), &a6) != 1 ||
            !inet_ntop(AF_INET6, &a6, canonical, sizeof canonical))
            return false;
        e.ipv6 = true;
        e.address = canonical;
        return true;
    }
    return false;
}

std::string DnsEntryXml(const char* element, const DnsEntry& e)
{
    const char* type = e.ipv6 ? "IPv6" : "IPv4";
    return std::string("<tds:") + element + "><tt:Type>" + type + "</tt:Type><tt:" + type + "Address>" +
           XmlEscape(e.address) + "</tt:" + type + "Address></tds:" + element + ">";
}

} // namespace

bool ReadDnsInfo(const SoapReply& reply, DnsInfo& out)
{
    if (!IsResponse(reply, "GetDNSResponse"))
        return false;
    pugi::xml_node info = Child(reply.body, "DNSInformation");
    if (!info)
        return false;
    DnsInfo d;
    ParseBool(ChildText(info, "FromDHCP"), d.fromDhcp);
    for (pugi::xml_node n = info.first_child(); n; n = n.next_sibling())
    {
        if (n.type() != pugi::node_element)
            continue;
        const char* name = LocalName(n.name());
        DnsEntry e;
        if (std::strcmp(name, "SearchDomain") == 0)
        {
            const std::string t = NodeText(n);
            if (IsDomainName(t) && d.searchDomains.size() < kMaxDnsEntries)
                d.searchDomains.push_back(t);
        }
        else if (std::strcmp(name, "DNSManual") == 0)
        {
            if (ReadDnsEntry(n, e) && d.manual.size() < kMaxDnsEntries)
                d.manual.push_back(e);
        }
        else if (std::strcmp(name, "DNSFromDHCP") == 0)
        {
            if (ReadDnsEntry(n, e) && d.fromDhcpList.size() < kMaxDnsEntries)
                d.fromDhcpList.push_back(e);
        }
    }
    out = std::move(d);
    return true;
}

bool FirstIpv4Dns(const DnsInfo& info, uint8_t dns[4])
{
    for (const auto* list : {&info.manual, &info.fromDhcpList})
    {
        for (const DnsEntry& e : *list)
        {
            if (!e.ipv6 && ParseIpv4Text(e.address, dns))
                return true;
        }
    }
    std::memset(dns, 0, 4);
    return false;
}

std::string BuildSetDns(const DnsInfo& info, const uint8_t dns[4])
{
    // The servers in effect: the manual list, or the DHCP one when the device takes DNS from DHCP
    // and has no manual IPv4 server; they become manual, with the first IPv4 one replaced.
    bool manualHasIpv4 = false;
    for (const DnsEntry& e : info.manual)
        manualHasIpv4 = manualHasIpv4 || !e.ipv6;
    std::vector<DnsEntry> servers = info.fromDhcp && !manualHasIpv4 ? info.fromDhcpList : info.manual;
    DnsEntry wanted;
    wanted.address = FormatIpv4Bytes(dns);
    bool replaced = false;
    for (DnsEntry& e : servers)
    {
        if (!e.ipv6)
        {
            e = wanted;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        servers.insert(servers.begin(), wanted);
    std::string body = "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP>";
    for (const std::string& domain : info.searchDomains)
        body += "<tds:SearchDomain>" + XmlEscape(domain) + "</tds:SearchDomain>";
    for (const DnsEntry& e : servers)
        body += DnsEntryXml("DNSManual", e);
    body += "</tds:SetDNS>";
    return body;
}

// An absent RebootNeeded is read as false, while a value that is present but not a boolean fails
// the read.
bool ReadRebootNeeded(const SoapReply& reply, bool& rebootNeeded)
{
    if (!IsResponse(reply, "SetNetworkInterfacesResponse"))
        return false;
    bool b = false;
    const std::string t = ChildText(reply.body, "RebootNeeded");
    if (!t.empty() && !ParseBool(t, b))
        return false;
    rebootNeeded = b;
    return true;
}

} // namespace onvif
