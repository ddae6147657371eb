#include "Frame.h"

#include "ByteOrder.h"

namespace zovad
{

void EncodeHeader(const FrameHeader& h, uint8_t out[kHeaderSize])
{
    devlib::PutLe32(out, kFrameMagic);
    devlib::PutLe16(out + 4, h.type);
    devlib::PutLe16(out + 6, h.flags);
    devlib::PutLe32(out + 8, h.seq);
    devlib::PutLe32(out + 12, h.status);
    devlib::PutLe32(out + 16, h.length);
}

bool DecodeHeader(const uint8_t* data, size_t size, FrameHeader& h)
{
    if (!data || size < kHeaderSize || devlib::GetLe32(data) != kFrameMagic)
        return false;
    h.type = devlib::GetLe16(data + 4);
    h.flags = devlib::GetLe16(data + 6);
    h.seq = devlib::GetLe32(data + 8);
    h.status = devlib::GetLe32(data + 12);
    h.length = devlib::GetLe32(data + 16);
    return h.length <= kMaxPayload;
}

std::vector<uint8_t> EncodeFrame(FrameHeader h, const std::vector<uint8_t>& payload)
{
    // Whatever length the caller set is replaced by the payload's size.
    h.length = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> out(kHeaderSize + payload.size());
    EncodeHeader(h, out.data());
    std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
    return out;
}

bool DecodeFrame(const uint8_t* data, size_t size, FrameHeader& h, std::vector<uint8_t>& payload)
{
    // DecodeHeader has already proved that size is at least kHeaderSize, so the subtraction cannot
    // wrap. A 25-byte datagram must announce a length of 5.
    if (!DecodeHeader(data, size, h) || size - kHeaderSize != h.length)
        return false;
    payload.assign(data + kHeaderSize, data + size);
    return true;
}

} // namespace zovad
