// Bounded text helpers: every text that reaches a fixed record field goes through these.
#pragma once

#include <cstddef>
#include <string>

namespace devlib
{

// Copies at most size-1 bytes of src (up to its first NUL or srcLen) into dst, zero-fills
// the rest of the field and returns the number of bytes copied. size 0 writes nothing.
size_t CopyBounded(char* dst, size_t size, const char* src, size_t srcLen);
size_t CopyBounded(char* dst, size_t size, const std::string& src);

// Reads a field that may fill its whole width without a terminator.
std::string ReadField(const char* field, size_t width);

} // namespace devlib
