// Frames of the private protocol: a 20-byte little-endian header, then the payload.
// One UDP datagram carries one frame; on TCP frames follow each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zovad
{

constexpr uint32_t kFrameMagic = 0x3150565A; // "ZVP1" read little-endian
constexpr size_t kHeaderSize = 20;
constexpr uint32_t kMaxPayload = 1u << 20;
constexpr uint16_t kFlagEncrypted = 0x0001;

enum MsgType : uint16_t
{
    kProbe = 0x0001,
    kProbeReply = 0x0002,
    kKeyRequest = 0x0003,
    kKeyReply = 0x0004,
    kSetNet = 0x0005,
    kSetNetReply = 0x0006,

    kHello = 0x0010,
    kHelloReply = 0x0011,
    kLogin = 0x0012,
    kLoginReply = 0x0013,
    kSavePassword = 0x0014,
    kSavePasswordReply = 0x0015,

    kHeartbeat = 0x0020,
    kHeartbeatReply = 0x0021,
    kClosePush = 0x0022,
    kAlarmPush = 0x0023,

    kQuery = 0x0030,
    kQueryReply = 0x0031,
    kSet = 0x0032,
    kSetReply = 0x0033,
    kPtz = 0x0036,
    kPtzReply = 0x0037,
    kRemoteTest = 0x0038,
    kRemoteTestReply = 0x0039,
    kExport = 0x003A,
    kExportReply = 0x003B,
    kImport = 0x003C,
    kImportReply = 0x003D,

    kUpgradeBegin = 0x0040,
    kUpgradeBeginReply = 0x0041,
    kUpgradeChunk = 0x0042,
    kUpgradeChunkReply = 0x0043,
    kUpgradeEnd = 0x0044,
    kUpgradeEndReply = 0x0045,
};

struct FrameHeader
{
    uint16_t type = 0;
    uint16_t flags = 0;
    uint32_t seq = 0;
    uint32_t status = 0;
    uint32_t length = 0;
};

void EncodeHeader(const FrameHeader& h, uint8_t out[kHeaderSize]);
// False for a wrong magic or a length above kMaxPayload.
bool DecodeHeader(const uint8_t* data, size_t size, FrameHeader& h);

// A whole unencrypted frame (UDP).
std::vector<uint8_t> EncodeFrame(FrameHeader h, const std::vector<uint8_t>& payload);
// Splits one datagram; false when the header is bad or the length does not match.
bool DecodeFrame(const uint8_t* data, size_t size, FrameHeader& h, std::vector<uint8_t>& payload);

} // namespace zovad
