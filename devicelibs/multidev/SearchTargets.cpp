#include "SearchTargets.h"

#include "MultidevWire.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace multidev
{
namespace
{

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::string item;
    for (char c : text + ",")
    {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n')
        {
            if (!item.empty())
                out.push_back(item);
            item.clear();
        }
        else
        {
            item += c;
        }
    }
    return out;
}

} // namespace

unsigned short SearchTargets::DevicePort()
{
    const char* env = std::getenv("MULTIDEV_PORT");
    if (!env)
        return kDefaultDevicePort;
    char* end = nullptr;
    const long v = std::strtol(env, &end, 10);
    // Needs at least one digit, nothing after the number and a value in range; "35602x" and
    // "70000" both give the default.
    if (end == env || *end != '\0' || v < 1 || v > 65535)
        return kDefaultDevicePort;
    return static_cast<unsigned short>(v);
}

std::vector<asio::ip::udp::endpoint> SearchTargets::ParseList(const std::string& text,
                                                              unsigned short defaultPort)
{
    std::vector<asio::ip::udp::endpoint> out;
    for (const std::string& entry : Split(text))
    {
        std::string host = entry;
        unsigned long port = defaultPort;
        const size_t colon = entry.find(':');
        if (colon != std::string::npos)
        {
            host = entry.substr(0, colon);
            const std::string p = entry.substr(colon + 1);
            if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos)
                continue;
            port = std::stoul(p);
            if (port < 1 || port > 65535)
                continue;
        }
        uint32_t a = 0;
        if (!ParseIpv4(host, a))
            continue;
        out.emplace_back(asio::ip::address_v4(a), static_cast<unsigned short>(port));
    }
    return out;
}

std::vector<asio::ip::udp::endpoint> SearchTargets::Current()
{
    const unsigned short port = DevicePort();
    std::vector<asio::ip::udp::endpoint> out;
    const char* ifaceEnv = std::getenv("MULTIDEV_SEARCH_IFACES");
    std::set<std::string> wanted;
    if (ifaceEnv)
        for (const std::string& name : Split(ifaceEnv))
            wanted.insert(name);
    const bool none = ifaceEnv && (wanted.empty() || wanted.count("none"));
    ifaddrs* list = nullptr;
    if (!none && getifaddrs(&list) == 0)
    {
        for (ifaddrs* i = list; i; i = i->ifa_next)
        {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
                !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr)
                continue;
            if (ifaceEnv && !wanted.count(i->ifa_name))
                continue;
            const auto* b = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr);
            out.emplace_back(asio::ip::address_v4(ntohl(b->sin_addr.s_addr)), port);
        }
        freeifaddrs(list);
    }
    if (const char* extra = std::getenv("MULTIDEV_SEARCH_TARGETS"))
    {
        for (const auto& e : ParseList(extra, port))
            out.push_back(e);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace multidev
