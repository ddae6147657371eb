// Search replies from the network: a datagram becomes a bounded 452-byte record or nothing.
#include <cstring>

#include "Frame.h"
#include "Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zovad::FrameHeader h;
    std::vector<uint8_t> payload;
    const uint8_t* body = data;
    size_t len = size;
    if (zovad::DecodeFrame(data, size, h, payload))
    {
        body = payload.data();
        len = payload.size();
    }
    SdkSearchRecord rec;
    uint32_t id = 0;
    if (zovad::DecodeSearchReply(body, len, id, rec))
    {
        // Every text field ends inside its width.
        if (!memchr(rec.ip, 0, sizeof rec.ip) || !memchr(rec.mac, 0, sizeof rec.mac) ||
            !memchr(rec.devName, 0, sizeof rec.devName) || !memchr(rec.p2pId, 0, sizeof rec.p2pId))
            __builtin_trap();
    }
    return 0;
}
