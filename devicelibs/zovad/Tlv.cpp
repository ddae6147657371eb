#include "Tlv.h"

#include <cstring>

#include "ByteOrder.h"

namespace zovad
{

// Values over 65535 bytes are cut without notice, because the length field has 16 bits. An empty
// value still writes its three header bytes. For example, u16 with 0x1234 appends the tag, 02 00,
// then 34 12.
TlvWriter& TlvWriter::bytes(uint8_t tag, const void* data, size_t size)
{
    if (size > 0xFFFF)
        size = 0xFFFF;
    size_t at = m_data.size();
    m_data.resize(at + 3 + size);
    m_data[at] = tag;
    devlib::PutLe16(&m_data[at + 1], uint16_t(size));
    if (size)
        std::memcpy(&m_data[at + 3], data, size);
    return *this;
}

TlvWriter& TlvWriter::str(uint8_t tag, const std::string& s)
{
    return bytes(tag, s.data(), s.size());
}

TlvWriter& TlvWriter::u8(uint8_t tag, uint8_t v)
{
    return bytes(tag, &v, 1);
}

TlvWriter& TlvWriter::u16(uint8_t tag, uint16_t v)
{
    uint8_t b[2];
    devlib::PutLe16(b, v);
    return bytes(tag, b, 2);
}

TlvWriter& TlvWriter::u32(uint8_t tag, uint32_t v)
{
    uint8_t b[4];
    devlib::PutLe32(b, v);
    return bytes(tag, b, 4);
}

TlvWriter& TlvWriter::u64(uint8_t tag, uint64_t v)
{
    uint8_t b[8];
    devlib::PutLe64(b, v);
    return bytes(tag, b, 8);
}

bool TlvReader::parse(const uint8_t* data, size_t size)
{
    m_items.clear();
    size_t pos = 0;
    while (pos < size)
    {
        if (size - pos < 3)
            return false;
        uint8_t tag = data[pos];
        size_t len = devlib::GetLe16(data + pos + 1);
        pos += 3;
        if (size - pos < len)
            return false;
        m_items.push_back({tag, data + pos, len});
        pos += len;
    }
    return true;
}

bool TlvReader::has(uint8_t tag) const
{
    for (const auto& i : m_items)
        if (i.tag == tag)
            return true;
    return false;
}

bool TlvReader::bytes(uint8_t tag, const uint8_t*& data, size_t& size) const
{
    for (const auto& i : m_items)
        if (i.tag == tag)
        {
            data = i.data;
            size = i.size;
            return true;
        }
    return false;
}

std::vector<std::pair<const uint8_t*, size_t>> TlvReader::all(uint8_t tag) const
{
    std::vector<std::pair<const uint8_t*, size_t>> out;
    for (const auto& i : m_items)
        if (i.tag == tag)
            out.emplace_back(i.data, i.size);
    return out;
}

bool TlvReader::u8(uint8_t tag, uint8_t& v) const
{
    const uint8_t* d;
    size_t n;
    if (!bytes(tag, d, n) || n != 1)
        return false;
    v = d[0];
    return true;
}

bool TlvReader::u16(uint8_t tag, uint16_t& v) const
{
    const uint8_t* d;
    size_t n;
    if (!bytes(tag, d, n) || n != 2)
        return false;
    v = devlib::GetLe16(d);
    return true;
}

// Only the first element with the tag is tried, so a wrong width there fails even if a later one
// would fit.
bool TlvReader::u32(uint8_t tag, uint32_t& v) const
{
    const uint8_t* d;
    size_t n;
    if (!bytes(tag, d, n) || n != 4)
        return false;
    v = devlib::GetLe32(d);
    return true;
}

bool TlvReader::u64(uint8_t tag, uint64_t& v) const
{
    const uint8_t* d;
    size_t n;
    if (!bytes(tag, d, n) || n != 8)
        return false;
    v = devlib::GetLe64(d);
    return true;
}

// Text longer than maxLen is shortened and still returns true, so a caller cannot tell that it was
// cut.
bool TlvReader::str(uint8_t tag, std::string& s, size_t maxLen) const
{
    const uint8_t* d;
    size_t n;
    if (!bytes(tag, d, n))
        return false;
    const void* nul = std::memchr(d, 0, n);
    if (nul)
        n = size_t(static_cast<const uint8_t*>(nul) - d);
    if (n > maxLen)
        n = maxLen;
    s.assign(reinterpret_cast<const char*>(d), n);
    return true;
}

} // namespace zovad
