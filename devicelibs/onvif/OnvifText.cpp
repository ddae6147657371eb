#include "OnvifText.h"

#include <cstring>

namespace onvif
{

namespace
{

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence at text[i], 0 when it is not one.
size_t SequenceLength(const std::string& text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // surrogates
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        n = 4;
        if (c == 0xF0)
            lo = 0x90; // overlong
        else if (c == 0xF4)
            hi = 0x8F; // above U+10FFFF
    }
    else
        return 0;
    if (i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
    {
        const unsigned char b = static_cast<unsigned char>(text[i + k]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
            return 0;
    }
    return n;
}

} // namespace

std::string ValidUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const size_t n = SequenceLength(text, i);
        if (n == 0)
        {
            out += kReplacement;
            ++i;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

void CopyUtf8Field(char* field, size_t width, const std::string& text)
{
    if (width == 0)
        return;
    std::memset(field, 0, width);
    size_t cut = 0;
    for (size_t i = 0; i < text.size();)
    {
        size_t n = SequenceLength(text, i);
        if (n == 0 || text[i] == '\0')
            break; // the caller passes valid text; stop rather than copy something else
        if (i + n > width - 1)
            break;
        i += n;
        cut = i;
    }
    std::memcpy(field, text.data(), cut);
}

} // namespace onvif
