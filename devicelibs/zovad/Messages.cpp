#include "Messages.h"

#include <cstdio>
#include <cstring>

#include "BoundedText.h"
#include "ByteOrder.h"
#include "Ipv4Text.h"
#include "Tlv.h"

namespace zovad
{

std::vector<uint8_t> EncodeSearchReply(uint32_t searchId, const DeviceAnnounce& d)
{
    TlvWriter w;
    w.u32(tSearchId, searchId)
        .str(tIp, d.ip)
        .str(tMac, d.mac)
        .str(tNetmask, d.netmask)
        .str(tGateway, d.gateway)
        .str(tDns1, d.dns1)
        .str(tDns2, d.dns2)
        .u32(tMediaPort, d.mediaPort)
        .u32(tWebPort, d.webPort)
        .u8(tNetMode, d.netMode)
        .str(tDevType, d.devType)
        .u64(tDevTypeCode, d.devTypeCode)
        .str(tSoftware, d.software)
        .u32(tDeviceNumber, d.deviceNumber)
        .str(tDevName, d.devName)
        .u32(tLibValue, d.libValue)
        .u32(tChannels, d.channels)
        .u16(tRtspPort, d.rtspPort)
        .u8(tActivated, d.activated)
        .str(tManufacturer, d.manufacturer)
        .str(tHostName, d.hostName)
        .u8(tAnalog, d.analog)
        .str(tP2pId, d.p2pId)
        .u8(tVersion, d.version)
        .u32(tSysChannels, d.sysChannels)
        .u8(tAlarmIn, d.alarmIn)
        .u8(tAlarmOut, d.alarmOut)
        .u8(tTwoWay, d.twoWayTalk);
    if (d.prodYear)
    {
        // Production date: u16 year (little-endian), u8 month, u8 day.
        const uint8_t date[4] = {uint8_t(d.prodYear), uint8_t(d.prodYear >> 8), d.prodMonth, d.prodDay};
        w.bytes(tProdDate, date, sizeof date);
    }
    for (uint8_t b : d.ipv6)
        if (b)
        {
            w.bytes(tIpv6, d.ipv6.data(), d.ipv6.size());
            break;
        }
    return w.take();
}

namespace
{

// Passing width - 1 leaves room for the terminator. When the read fails, the field keeps the zeros
// from the memset and reads as an empty string.
void Text(const TlvReader& r, uint8_t tag, char* field, size_t width)
{
    std::string s;
    if (r.str(tag, s, width - 1))
        devlib::CopyBounded(field, width, s);
}

} // namespace

bool DecodeSearchReply(const uint8_t* payload, size_t size, uint32_t& searchId, SdkSearchRecord& rec)
{
    std::memset(&rec, 0, sizeof rec);
    TlvReader r;
    if (!r.parse(payload, size) || !r.u32(tSearchId, searchId))
        return false;
    Text(r, tIp, rec.ip, sizeof rec.ip);
    Text(r, tMac, rec.mac, sizeof rec.mac);
    uint8_t ip[4];
    if (!ParseIpv4(rec.ip, sizeof rec.ip, ip) || !rec.mac[0])
        return false;
    Text(r, tNetmask, rec.netmask, sizeof rec.netmask);
    Text(r, tGateway, rec.gateway, sizeof rec.gateway);
    Text(r, tDns1, rec.dns1, sizeof rec.dns1);
    Text(r, tDns2, rec.dns2, sizeof rec.dns2);
    Text(r, tDevType, rec.devType, sizeof rec.devType);
    Text(r, tSoftware, rec.softwareVersion, sizeof rec.softwareVersion);
    Text(r, tDevName, rec.devName, sizeof rec.devName);
    Text(r, tManufacturer, rec.manufacturer, sizeof rec.manufacturer);
    Text(r, tHostName, rec.hostName, sizeof rec.hostName);
    Text(r, tP2pId, rec.p2pId, sizeof rec.p2pId);
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    uint8_t v8 = 0;
    uint64_t v64 = 0;
    if (r.u32(tMediaPort, v32) && v32 <= 65535)
        rec.mediaPort = int32_t(v32);
    if (r.u32(tWebPort, v32) && v32 <= 65535)
        rec.webPort = int32_t(v32);
    if (r.u8(tNetMode, v8) && v8 <= 5)
        rec.netMode = v8;
    if (r.u64(tDevTypeCode, v64))
        rec.devTypeCode = int64_t(v64);
    if (r.u32(tDeviceNumber, v32))
        rec.deviceNumber = int32_t(v32 & 0x7FFFFFFF);
    if (r.u32(tLibValue, v32))
        rec.libValue = int32_t(v32);
    if (r.u32(tChannels, v32) && v32 <= 1024)
        rec.channelNum = int32_t(v32);
    if (r.u16(tRtspPort, v16))
        rec.rtspPort = v16;
    if (r.u8(tActivated, v8))
        rec.firstLogin = v8 ? 0 : 1;
    if (r.u8(tAnalog, v8) && v8 <= 127)
        rec.analogNum8 = int8_t(v8);
    if (r.u8(tVersion, v8))
        rec.version = v8;
    if (r.u32(tSysChannels, v32) && v32 <= 1024)
        rec.sysChannelNum = int32_t(v32);
    const uint8_t* raw = nullptr;
    size_t len = 0;
    // A date that is no calendar date is left out whole rather than shown half.
    if (r.bytes(tProdDate, raw, len) && len == 4 && raw[2] >= 1 && raw[2] <= 12 && raw[3] >= 1 &&
        raw[3] <= 31)
    {
        rec.prodYear = devlib::GetLe16(raw);
        rec.prodMonth = raw[2];
        rec.prodDay = raw[3];
    }
    if (r.bytes(tIpv6, raw, len) && len == sizeof rec.ipv6Raw)
        std::memcpy(rec.ipv6Raw, raw, len);
    if (r.u8(tAlarmIn, v8))
        rec.alarmInNum = v8;
    if (r.u8(tAlarmOut, v8))
        rec.alarmOutNum = v8;
    if (r.u8(tTwoWay, v8))
        rec.twoWayTalk = v8 ? 1 : 0;
    return true;
}

namespace
{

const ParamShape kParams[] = {
    {DEVLIB_PARAM_VERSION, 700, 0, 0},     {DEVLIB_PARAM_USERS, 0, 48, 272},
    {DEVLIB_PARAM_RESET_RANGE, 24, 0, 0},  {DEVLIB_PARAM_DATETIME, 292, 0, 0},
    {DEVLIB_PARAM_MAIN_STREAM, 0, 0, 132}, {DEVLIB_PARAM_SUB_STREAM, 0, 0, 132},
    {DEVLIB_PARAM_OSD, 0, 0, 1696},        {DEVLIB_PARAM_KEY_ID, 32, 0, 0},
    {DEVLIB_PARAM_IDENTITY, 1032, 0, 0},
};

} // namespace

// The result points into the static table: it stays valid and must not be freed. An unknown type
// gives null.
const ParamShape* FindParam(int32_t type)
{
    for (const auto& p : kParams)
        if (p.type == type)
            return &p;
    return nullptr;
}

bool ParseIpv4(const char* text, size_t maxLen, uint8_t out[4])
{
    // Record fields may fill their width without a terminator.
    return text && devlib::ParseIpv4(text, strnlen(text, maxLen), out);
}

std::string FormatIpv4(const uint8_t a[4])
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

} // namespace zovad
