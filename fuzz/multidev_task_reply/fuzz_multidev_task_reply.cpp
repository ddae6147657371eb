// Activation and update results from devices, and the requests the program hands in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MultidevWire.h"

// Replies are read with an explicit length, while requests are read as C strings, so the same
// input goes through both forms.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string id, result;
    for (auto kind : {multidev::TaskKind::Activate, multidev::TaskKind::Update})
    {
        // A parsed reply must name a device, and neither text may exceed 63 characters, which
        // leaves room for a terminator in 64 bytes.
        if (multidev::ParseResultReply(text, size, kind, "0123456789abcdef", id, result) &&
            (id.empty() || id.size() > 63 || result.size() > 63))
            __builtin_trap();
    }
    // The request parsers get no length, so the input is cut at its first NUL; without one, find
    // gives npos and substr keeps it whole.
    const std::string terminated = std::string(text, size).substr(0, std::string(text, size).find('\0'));
    for (auto kind : {multidev::TaskKind::Activate, multidev::TaskKind::Update})
    {
        multidev::TaskRequest req;
        if (multidev::ParseTaskRequest(terminated.c_str(), kind, req))
            for (const auto& d : req.devices)
                if (d.id.empty() || (!d.valid && d.result.empty()))
                    __builtin_trap();
    }
    multidev::SearchRequest sr;
    multidev::ParseSearchRequest(terminated.c_str(), sr);
    // Both ends count: first 10 and last 12 differ by 2 but cover three addresses, hence >=
    // against the limit.
    multidev::RangeRequest rr;
    if (multidev::ParseRangeRequest(terminated.c_str(), rr) &&
        (rr.first > rr.last || rr.last - rr.first >= multidev::kMaxRangeAddresses))
        __builtin_trap();
    return 0;
}
