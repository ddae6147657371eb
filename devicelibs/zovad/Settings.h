// Library settings from the environment (tests, and users with several subnets):
//   ZOVAD_SEARCH_TARGETS   extra search targets, "a.b.c.d[:port],..." (unicast or broadcast)
//   ZOVAD_SEARCH_WINDOW_MS search window, 300-30000 (default 2500)
//   ZOVAD_INTERFACES       interface names to search on, "eth0,lo" (default: every up IPv4 one)
//   ZOVAD_DISCOVERY_PORT   discovery port (default 35601)
//   ZOVAD_HEARTBEAT_MS     session heartbeat, 100-60000 (default 5000; silence limit 3x)
//   ZOVAD_SEARCH_CAP       distinct answers one search keeps, 1-65536 (default 65536)
//   ZOVAD_LOG              1: trace to stderr (names, handles and codes only)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SearchCap.h"

namespace zovad
{

struct SearchTarget
{
    uint32_t address = 0; // host order
    uint16_t port = 0;
    bool multicast = false;
    uint32_t interfaceAddress = 0; // for multicast: the interface to send on (host order)
};

struct Settings
{
    std::vector<SearchTarget> extraTargets;
    std::vector<std::string> interfaces;
    int searchWindowMs = 2500;
    uint16_t port = 35601;
    int heartbeatMs = 5000;
    size_t searchCap = devlib::kSearchCap;
    bool log = false;

    static Settings FromEnvironment();
};

constexpr uint32_t kMulticastGroup = 0xEFFF4D4D; // 239.255.77.77

// Broadcast and multicast targets of every selected up IPv4 interface, plus the extras.
std::vector<SearchTarget> LanTargets(const Settings& s);

void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace zovad
