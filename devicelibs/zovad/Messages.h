// Payloads shared by the library and its peers: search replies and the parameter table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DevLibRecords.h"

namespace zovad
{

// What a device announces in its search reply.
struct DeviceAnnounce
{
    std::string ip, mac, netmask, gateway, dns1, dns2, devType, software, devName, manufacturer, hostName,
        p2pId;
    uint32_t mediaPort = 0, webPort = 0, channels = 0, deviceNumber = 0, libValue = 0, sysChannels = 0;
    uint8_t netMode = 0, activated = 1, analog = 0, version = 0;
    uint16_t rtspPort = 0;
    uint64_t devTypeCode = 0;
    // Production date (year 0 = not announced), raw IPv6 address (all zero = none), alarm inputs
    // and outputs, two-way talk.
    uint16_t prodYear = 0;
    uint8_t prodMonth = 0, prodDay = 0;
    std::array<uint8_t, 16> ipv6{};
    uint8_t alarmIn = 0, alarmOut = 0, twoWayTalk = 0;
};

std::vector<uint8_t> EncodeSearchReply(uint32_t searchId, const DeviceAnnounce& d);
// Fills a zeroed record; every text is cut to its field and NUL-terminated. False when the
// payload does not parse or lacks the IP or MAC text.
bool DecodeSearchReply(const uint8_t* payload, size_t size, uint32_t& searchId, SdkSearchRecord& rec);

// Shape of one parameter type: a single block of `single` bytes, or a header of `header`
// bytes plus items of `item` bytes.
struct ParamShape
{
    int32_t type;
    int32_t single;
    int32_t header;
    int32_t item;
};
const ParamShape* FindParam(int32_t type);
constexpr int32_t kMaxItems = 64;

// ParseIPv4 rules: four decimal parts 0-255, no leading zeros, nothing else.
bool ParseIpv4(const char* text, size_t maxLen, uint8_t out[4]);
std::string FormatIpv4(const uint8_t a[4]);

} // namespace zovad
