#include "OnvifXml.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace onvif
{

// "tds:Name" gives "Name". The result points into the argument, so it must not outlive that
// string.
const char* LocalName(const char* qualified)
{
    const char* colon = std::strrchr(qualified, ':');
    return colon ? colon + 1 : qualified;
}

pugi::xml_node Child(pugi::xml_node parent, const char* localName)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    {
        if (n.type() == pugi::node_element && std::strcmp(LocalName(n.name()), localName) == 0)
            return n;
    }
    return {};
}

static std::string Trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::string NodeText(pugi::xml_node node)
{
    return node ? Trim(node.child_value()) : std::string();
}

std::string ChildText(pugi::xml_node parent, const char* localName)
{
    return NodeText(Child(parent, localName));
}

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only an optional sign and digits pass, so " 080 " gives 80 while "80x" fails. The 18-character
// limit keeps the number within a 64-bit long; errno catches overflow where long is narrower.
bool ParseInt(const std::string& text, long min, long max, long& out)
{
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 18)
        return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size())
        return false;
    for (size_t k = i; k < t.size(); ++k)
    {
        if (t[k] < '0' || t[k] > '9')
            return false;
    }
    errno = 0;
    const long v = std::strtol(t.c_str(), nullptr, 10);
    if (errno != 0 || v < min || v > max)
        return false;
    out = v;
    return true;
}

bool ParseBool(const std::string& text, bool& out)
{
    const std::string t = Trim(text);
    if (t == "true" || t == "1")
        out = true;
    else if (t == "false" || t == "0")
        out = false;
    else
        return false;
    return true;
}

bool ParseIpv4Text(const std::string& text, uint8_t out[4])
{
    const std::string t = Trim(text);
    // 15 characters is the longest dotted quad, three digits in each of four groups.
    if (t.empty() || t.size() > 15)
        return false;
    in_addr a{};
    if (inet_pton(AF_INET, t.c_str(), &a) != 1)
        return false;
    std::memcpy(out, &a, 4);
    return true;
}

std::string FormatIpv4Bytes(const uint8_t ip[4])
{
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, ip, buf, sizeof buf);
    return buf;
}

} // namespace onvif
