// Session frames from the network: header, encrypted body and the TLV payload inside.
#include <cstring>

#include "Channel.h"
#include "Frame.h"
#include "Tlv.h"

namespace
{

struct Fixed
{
    zovad::Channel device;
    Fixed()
    {
        devlib::X25519KeyPair d;
        devlib::X25519Generate(d);
        uint8_t nonce[16] = {};
        device.derive(false, d.priv, d.pub.data(), 32, nonce, nonce, {}, {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keys are derived once per process; each input opens its frame with a fresh copy, so no
    // channel state carries over to the next.
    static Fixed fixed;
    zovad::FrameHeader h;
    if (!zovad::DecodeHeader(data, size, h))
        return 0;
    // This relies on DecodeHeader refusing input shorter than kHeaderSize; otherwise the start
    // would lie past the end.
    std::vector<uint8_t> body(data + zovad::kHeaderSize, data + size);
    std::vector<uint8_t> payload;
    zovad::Channel copy = fixed.device;
    if (copy.open(h, data, body, payload))
    {
        zovad::TlvReader r;
        r.parse(payload);
    }
    // The undecrypted body is parsed as well, since arbitrary bytes hardly ever pass open and the
    // reader would seldom be reached.
    zovad::TlvReader r;
    if (r.parse(body))
    {
        std::string s;
        uint32_t v = 0;
        r.str(zovad::tUser, s, 64);
        r.u32(zovad::tReqId, v);
        for (const auto& item : r.all(zovad::tItem))
            if (item.second > body.size())
                __builtin_trap();
    }
    return 0;
}
