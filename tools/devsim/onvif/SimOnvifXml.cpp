#include "SimOnvifXml.h"

#include <cstring>

bool XmlIsNamed(pugi::xml_node n, const char* local)
{
    if (n.type() != pugi::node_element)
        return false;
    // Without a colon the whole name is compared, so "s:Body" and "Body" both match "Body".
    const char* colon = std::strrchr(n.name(), ':');
    return std::strcmp(colon ? colon + 1 : n.name(), local) == 0;
}

pugi::xml_node XmlChild(pugi::xml_node parent, const char* local)
{
    for (pugi::xml_node n : parent.children())
        if (XmlIsNamed(n, local))
            return n;
    return {};
}

std::string XmlTrimmed(pugi::xml_node n)
{
    std::string s = n ? n.child_value() : "";
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string XmlEscaped(const std::string& s)
{
    std::string o;
    for (char c : s)
    {
        if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else if (c == '&')
            o += "&amp;";
        else if (c == '"')
            o += "&quot;";
        else
            o += c;
    }
    return o;
}
