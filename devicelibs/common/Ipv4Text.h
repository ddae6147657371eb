// Strict dotted-quad IPv4 text, the one rule every library applies to addresses it is given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace devlib
{

// Exactly len bytes of text must be four decimal parts 0-255 without leading zeros, separated
// by dots, and nothing else. out (network order, out[0] first) is written only on success.
bool ParseIpv4(const char* text, size_t len, uint8_t out[4]);

} // namespace devlib
