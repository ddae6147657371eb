/*
 * Moves text into and out of fixed-width fields, where a full field may lack a terminator.
 */
#include "BoundedText.h"

#include <cstring>

namespace devlib
{

size_t CopyBounded(char* dst, size_t size, const char* src, size_t srcLen)
{
    if (!dst || size == 0)
        return 0;
    size_t n = 0;
    if (src)
    {
        const void* nul = std::memchr(src, 0, srcLen);
        n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - src) : srcLen;
    }
    // Leaves room for the terminator: 10 bytes into a field of 8 copy 7.
    if (n > size - 1)
        n = size - 1;
    if (n)
        std::memcpy(dst, src, n);
    // n is at most size - 1, so at least one zero is written and no old bytes remain.
    std::memset(dst + n, 0, size - n);
    return n;
}

size_t CopyBounded(char* dst, size_t size, const std::string& src)
{
    return CopyBounded(dst, size, src.data(), src.size());
}

std::string ReadField(const char* field, size_t width)
{
    if (!field)
        return {};
    const void* nul = std::memchr(field, 0, width);
    size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : width;
    return std::string(field, n);
}

} // namespace devlib
