#include "Settings.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Messages.h"
#include "SearchCap.h"

namespace zovad
{

namespace
{

std::atomic<bool> g_log{false};

// Gives def for an unset or empty variable, trailing characters or a number outside lo to hi. A
// number too big for long is clamped by strtol and then fails the range test.
int EnvInt(const char* name, int lo, int hi, int def)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return def;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return (*end || n < lo || n > hi) ? def : int(n);
}

// Empty parts are dropped, but spaces are kept: "eth0,,lo" gives two names, while "eth0, lo" gives
// a second name that starts with a space.
std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty())
            out.push_back(part);
    return out;
}

} // namespace

Settings Settings::FromEnvironment()
{
    Settings s;
    s.searchWindowMs = EnvInt("ZOVAD_SEARCH_WINDOW_MS", 300, 30000, s.searchWindowMs);
    s.port = uint16_t(EnvInt("ZOVAD_DISCOVERY_PORT", 1, 65535, s.port));
    s.heartbeatMs = EnvInt("ZOVAD_HEARTBEAT_MS", 100, 60000, s.heartbeatMs);
    s.searchCap = devlib::SearchCapFromEnvironment("ZOVAD_SEARCH_CAP");
    s.log = EnvInt("ZOVAD_LOG", 0, 1, 0) == 1;
    g_log = s.log;
    if (const char* v = std::getenv("ZOVAD_INTERFACES"))
        s.interfaces = Split(v);
    if (const char* v = std::getenv("ZOVAD_SEARCH_TARGETS"))
    {
        for (const auto& t : Split(v))
        {
            std::string host = t;
            uint16_t port = s.port;
            size_t colon = t.find(':');
            if (colon != std::string::npos)
            {
                host = t.substr(0, colon);
                int p = std::atoi(t.substr(colon + 1).c_str());
                if (p < 1 || p > 65535)
                    continue;
                port = uint16_t(p);
            }
            uint8_t a[4];
            if (!ParseIpv4(host.c_str(), host.size(), a))
                continue;
            SearchTarget target;
            target.address = (uint32_t(a[0]) << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
            target.port = port;
            s.extraTargets.push_back(target);
        }
    }
    return s;
}

std::vector<SearchTarget> LanTargets(const Settings& s)
{
    std::vector<SearchTarget> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0)
    {
        for (ifaddrs* i = list; i; i = i->ifa_next)
        {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
                continue;
            if (!s.interfaces.empty() &&
                std::find(s.interfaces.begin(), s.interfaces.end(), i->ifa_name) == s.interfaces.end())
                continue;
            uint32_t addr = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            uint32_t mask = i->ifa_netmask
                                ? ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr)
                                : 0xFFFFFF00u;
            uint32_t bcast = addr | ~mask;
            if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
                bcast = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
            if (bcast != addr)
                out.push_back({bcast, s.port, false, addr});
            out.push_back({kMulticastGroup, s.port, true, addr});
        }
        freeifaddrs(list);
    }
    out.insert(out.end(), s.extraTargets.begin(), s.extraTargets.end());
    return out;
}

void Trace(const char* fmt, ...)
{
    if (!g_log)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::fputs("zovad: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
}

} // namespace zovad
