#include "engine/Ipv4.h"

#include <cstdio>
#include <cstring>

namespace
{

// Longer texts are never addresses (and are not worth parsing).
constexpr int kMaxAddressText = 255;

// The loop runs one step past the text and supplies a dot there, so the last part is closed by the
// same branch as the others.
template <typename CharAt> bool ParseDotted(int length, CharAt charAt, quint32& address)
{
    if (length <= 0 || length > kMaxAddressText)
        return false;
    quint32 result = 0;
    int part = 0;
    int digits = 0;
    int value = 0;
    for (int i = 0; i <= length; ++i)
    {
        const int c = i < length ? charAt(i) : '.';
        if (c >= '0' && c <= '9')
        {
            // A lone "0" passes, but in "01" the second digit finds one digit read and value 0.
            if (digits == 1 && value == 0)
                return false; // leading zero
            value = value * 10 + (c - '0');
            if (value > 255 || ++digits > 3)
                return false;
        }
        else if (c == '.')
        {
            // Refuses an empty part, as in "1..2", and a fifth part.
            if (digits == 0 || part == 4)
                return false;
            result = (result << 8) | quint32(value);
            ++part;
            digits = 0;
            value = 0;
        }
        else
        {
            return false;
        }
    }
    if (part != 4)
        return false;
    address = result;
    return true;
}

} // namespace

bool ParseIPv4(const QString& text, quint32& address)
{
    const QChar* data = text.constData();
    return ParseDotted(
        text.size(), [data](int i) { return int(data[i].unicode()); }, address);
}

bool ParseIPv4(const char* text, int length, quint32& address)
{
    if (!text)
        return false;
    return ParseDotted(
        length, [text](int i) { return int(static_cast<unsigned char>(text[i])); }, address);
}

int ParseIPv4(const char* text, uint8_t out[4])
{
    if (!text || !out)
        return 0;
    // Looks at no more than 256 bytes; a longer text yields 256 and fails the length test.
    const size_t length = strnlen(text, kMaxAddressText + 1);
    quint32 address = 0;
    if (!ParseIPv4(text, int(length), address))
        return 0;
    out[0] = uint8_t(address >> 24);
    out[1] = uint8_t(address >> 16);
    out[2] = uint8_t(address >> 8);
    out[3] = uint8_t(address);
    return 1;
}

char* FormatIpv4(const uint8_t address[4], char* buffer, size_t size)
{
    if (!address || !buffer)
        return nullptr;
    char work[16];
    const int length = std::snprintf(work, sizeof work, "%u.%u.%u.%u", unsigned(address[0]),
                                     unsigned(address[1]), unsigned(address[2]), unsigned(address[3]));
    // Equality fails too, since the terminator needs a byte: 15 characters need a size of 16.
    if (length < 0 || size_t(length) >= size)
        return nullptr;
    std::memcpy(buffer, work, size_t(length) + 1);
    return buffer;
}

QString FormatIpv4(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool IsContiguousNetMask(quint32 mask)
{
    if (mask == 0 || mask == 0xFFFFFFFFu)
        return false;
    const quint32 hosts = ~mask;
    return (hosts & (hosts + 1)) == 0;
}

bool IsHostAddress(quint32 address, quint32 mask)
{
    if (address == 0 || !IsContiguousNetMask(mask))
        return false;
    const quint32 host = address & ~mask;
    const quint32 last = address & 0xFF;
    return host != 0 && host != ~mask && last != 0 && last != 0xFF;
}

bool NextIPv4(quint32 current, quint32 mask, quint32& next)
{
    if (!IsContiguousNetMask(mask))
        return false;
    const quint32 subnet = current & mask;
    quint32 candidate = current;
    // At most two skips (.255 then .0) before a usable address or the subnet's end.
    for (int step = 0; step < 3; ++step)
    {
        if (candidate == 0xFFFFFFFFu)
            return false;
        ++candidate;
        if ((candidate & mask) != subnet)
            return false;
        if (IsHostAddress(candidate, mask))
        {
            next = candidate;
            return true;
        }
    }
    return false;
}
