// A device's login challenge and login replies, their Set-Cookie line, and the login object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MultidevWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    multidev::Challenge ch;
    // The bounds on iterations and salt are demanded only of an accepted challenge; for other
    // answers the fields are not looked at.
    if (multidev::ParseChallengeReply(text, ch) == multidev::DeviceAnswer::Accepted &&
        (ch.iterations < 1 || ch.iterations > multidev::kMaxLoginIterations || ch.salt.size() > 64))
        __builtin_trap();
    multidev::LoginGrant grant;
    multidev::ParseLoginReply(text, grant);
    multidev::ParseSetCookie(text);
    // The request parser takes a C string, so the input is cut at its first null byte, or kept
    // whole when it has none.
    const std::string terminated = text.substr(0, text.find('\0'));
    multidev::LoginRequest req;
    if (multidev::ParseLoginRequest(terminated.c_str(), req) && (req.port < 1 || req.port > 65535))
        __builtin_trap();
    return 0;
}
