// A device's search or probe reply, read into both record key sets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MultidevWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string out, key;
    for (bool range : {false, true})
    {
        if (multidev::ParseSearchReply(text, size, "0123456789abcdef", range, out, key))
        {
            Json::Value v;
            // What the program gets is itself strict JSON.
            if (!multidev::ParseJsonObject(out.data(), out.size(), v))
                __builtin_trap();
        }
    }
    return 0;
}
