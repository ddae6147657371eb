// WS-Discovery datagrams as anything on the LAN may send them to the search socket.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OnvifText.h"
#include "WsDiscovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<onvif::ProbeMatch> out;
    std::string relatesTo;
    if (onvif::ParseProbeMatches(reinterpret_cast<const char*>(data), size, relatesTo, out))
    {
        for (const auto& m : out)
        {
            // What the record will be filled from must already be bounded text.
            if (m.xaddrHost.size() > 15 || m.xaddrPort < 1 || m.xaddrPort > 65535 ||
                std::memchr(m.name.data(), 0, m.name.size()) != nullptr)
                __builtin_trap();
            // Names reach the table as UTF-8: already valid, and still valid once cut to a field.
            char field[36];
            onvif::CopyUtf8Field(field, sizeof field, m.name);
            if (onvif::ValidUtf8(m.name) != m.name || onvif::ValidUtf8(m.hardware) != m.hardware ||
                onvif::ValidUtf8(field) != field)
                __builtin_trap();
        }
    }
    return 0;
}
