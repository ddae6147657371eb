#include "Ipv4Text.h"

#include <cstring>

namespace devlib
{

bool ParseIpv4(const char* text, size_t len, uint8_t out[4])
{
    if (!text)
        return false;
    uint8_t tmp[4];
    size_t pos = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (pos >= len || text[pos] != '.')
                return false;
            ++pos;
        }
        const size_t start = pos;
        unsigned value = 0;
        // One digit more than a part may have, so that "1234" fails instead of splitting.
        while (pos < len && text[pos] >= '0' && text[pos] <= '9' && pos - start < 4)
            value = value * 10 + unsigned(text[pos++] - '0');
        const size_t digits = pos - start;
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == '0'))
            return false;
        tmp[part] = uint8_t(value);
    }
    if (pos != len)
        return false;
    std::memcpy(out, tmp, 4);
    return true;
}

} // namespace devlib
