// Tag-length-value payloads: u8 tag, u16 little-endian length, value. Readers never trust
// a length; a truncated element makes the whole payload invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zovad
{

enum Tag : uint8_t
{
    tSearchId = 1,
    tKind,
    tMac,
    tIp,
    tNetmask,
    tGateway,
    tDns1,
    tDns2,
    tMediaPort,
    tWebPort,
    tNetMode,
    tDevType,
    tDevTypeCode,
    tSoftware,
    tDeviceNumber,
    tDevName,
    tLibValue,
    tChannels,
    tRtspPort,
    tActivated,
    tManufacturer,
    tHostName,
    tAnalog,
    tP2pId,
    tVersion,
    tSysChannels,
    tIpv6,
    tProdDate,
    tAlarmIn,
    tAlarmOut,
    tTwoWay,

    tPubKey = 40,
    tNonce,
    tSalt,
    tIter,
    tProtoVersion,
    tUser,
    tProof,
    tLoginMode,
    tPassword,
    tSealed,
    tDevNonce,

    tParamType = 60,
    tChannelMask,
    tHeader,
    tItem,
    tBlock,
    tCommand,
    tName,
    tOffset,
    tSize,
    tSha256,
    tUpgradeType,
    tDevInfo,
    tAlarmCode,
    tValue1,
    tValue2,
    tResult,

    tCurIp = 80,
    tNewIp,
    tNewMask,
    tNewGateway,
    tNewDns1,
    tNewDns2,

    tReqId = 90,
};

class TlvWriter
{
public:
    TlvWriter& bytes(uint8_t tag, const void* data, size_t size); // size <= 65535
    TlvWriter& str(uint8_t tag, const std::string& s);
    TlvWriter& u8(uint8_t tag, uint8_t v);
    TlvWriter& u16(uint8_t tag, uint16_t v);
    TlvWriter& u32(uint8_t tag, uint32_t v);
    TlvWriter& u64(uint8_t tag, uint64_t v);
    const std::vector<uint8_t>& data() const { return m_data; }
    std::vector<uint8_t> take() { return std::move(m_data); }

private:
    std::vector<uint8_t> m_data;
};

class TlvReader
{
public:
    // False when an element runs past the end.
    bool parse(const uint8_t* data, size_t size);
    bool parse(const std::vector<uint8_t>& v) { return parse(v.data(), v.size()); }

    bool has(uint8_t tag) const;
    // First element with the tag.
    bool bytes(uint8_t tag, const uint8_t*& data, size_t& size) const;
    std::vector<std::pair<const uint8_t*, size_t>> all(uint8_t tag) const;
    // Exact-width integers; false for a missing tag or a wrong width.
    bool u8(uint8_t tag, uint8_t& v) const;
    bool u16(uint8_t tag, uint16_t& v) const;
    bool u32(uint8_t tag, uint32_t& v) const;
    bool u64(uint8_t tag, uint64_t& v) const;
    // Text up to its first NUL; maxLen bounds what is taken.
    bool str(uint8_t tag, std::string& s, size_t maxLen = 1024) const;

private:
    struct Item
    {
        uint8_t tag;
        const uint8_t* data;
        size_t size;
    };
    std::vector<Item> m_items;
};

} // namespace zovad
