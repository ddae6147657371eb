#include "WsDiscovery.h"

#include "OnvifText.h"
#include "OnvifXml.h"

#include <pugixml.hpp>

#include <cstring>
#include <sstream>

namespace onvif
{

std::string BuildProbe(const std::string& messageId)
{
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
         "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
         "<s:Header>"
         "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
         "<a:MessageID>";
    x += XmlEscape(messageId);
    x += "</a:MessageID>"
         "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address>"
         "</a:ReplyTo>"
         "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
         "</s:Header>"
         "<s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body>"
         "</s:Envelope>";
    return x;
}

std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int h = hex(text[i + 1]);
            const int l = hex(text[i + 2]);
            if (h >= 0 && l >= 0)
            {
                const char c = static_cast<char>(h * 16 + l);
                // A decoded NUL would cut the text short later; keep it visible instead.
                out += c == '\0' ? '?' : c;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool SplitHttpUrl(const std::string& url, std::string& host, int& port, std::string& path)
{
    static const char scheme[] = "http://";
    if (url.size() > 512 || url.compare(0, sizeof scheme - 1, scheme) != 0)
        return false;
    const size_t hostStart = sizeof scheme - 1;
    const size_t slash = url.find('/', hostStart);
    const std::string authority =
        url.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
    if (authority.empty() || authority.find('@') != std::string::npos || authority[0] == '[')
        return false;
    const size_t colon = authority.find(':');
    std::string h = authority.substr(0, colon);
    long p = 80;
    if (colon != std::string::npos && !ParseInt(authority.substr(colon + 1), 1, 65535, p))
        return false;
    uint8_t ip[4];
    if (!ParseIpv4Text(h, ip))
        return false;
    std::string pa = slash == std::string::npos ? std::string() : url.substr(slash);
    if (pa.empty() || pa == "/")
        pa = "/onvif/device_service";
    for (char c : pa)
    {
        if (static_cast<unsigned char>(c) <= 0x20 || c == '#' || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    }
    host = FormatIpv4Bytes(ip);
    port = static_cast<int>(p);
    path = pa;
    return true;
}

// Splits on whitespace of any kind and keeps at most 64 items.
static std::vector<std::string> SplitSpaces(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string item;
    while (in >> item && out.size() < 64)
        out.push_back(item);
    return out;
}

static void ReadScopes(const std::string& scopes, ProbeMatch& m)
{
    static const char prefix[] = "onvif://www.onvif.org/";
    for (const std::string& s : SplitSpaces(scopes))
    {
        if (s.compare(0, sizeof prefix - 1, prefix) != 0)
            continue;
        const std::string rest = s.substr(sizeof prefix - 1);
        if (rest.compare(0, 5, "name/") == 0 && m.name.empty())
            m.name = ValidUtf8(PercentDecode(rest.substr(5)));
        else if (rest.compare(0, 9, "hardware/") == 0 && m.hardware.empty())
            m.hardware = ValidUtf8(PercentDecode(rest.substr(9)));
    }
}

// Each false return comes before the loop, and relatesTo is set only at the end, so a refused
// datagram leaves both outputs empty. At most 16 matches are kept.
bool ParseProbeMatches(const char* data, size_t size, std::string& relatesTo, std::vector<ProbeMatch>& out)
{
    out.clear();
    relatesTo.clear();
    if (!data || size == 0 || size > 65536)
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto))
        return false;
    pugi::xml_node env = doc.document_element();
    if (!env || std::strcmp(LocalName(env.name()), "Envelope") != 0)
        return false;
    pugi::xml_node header = Child(env, "Header");
    const std::string relates = ChildText(header, "RelatesTo");
    if (relates.empty() || relates.size() > 256)
        return false;
    pugi::xml_node matches = Child(Child(env, "Body"), "ProbeMatches");
    if (!matches)
        return false;
    for (pugi::xml_node n = matches.first_child(); n && out.size() < 16; n = n.next_sibling())
    {
        if (n.type() != pugi::node_element || std::strcmp(LocalName(n.name()), "ProbeMatch") != 0)
            continue;
        ProbeMatch m;
        m.endpoint = ChildText(Child(n, "EndpointReference"), "Address");
        bool usable = false;
        for (const std::string& url : SplitSpaces(ChildText(n, "XAddrs")))
        {
            if (SplitHttpUrl(url, m.xaddrHost, m.xaddrPort, m.xaddrPath))
            {
                usable = true;
                break;
            }
        }
        if (!usable)
            continue;
        ReadScopes(ChildText(n, "Scopes"), m);
        out.push_back(m);
    }
    relatesTo = relates;
    return true;
}

} // namespace onvif
