#include "OnvifCrypto.h"

#include "Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>

namespace onvif
{

std::vector<uint8_t> Sha1(const std::string& data)
{
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha1(), nullptr) != 1)
        return {};
    out.resize(len);
    return out;
}

std::string Base64Encode(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    // The extra byte holds the terminating null that EVP_EncodeBlock writes: 5 input bytes need 4
    // * 2 + 1 = 9, and the text is then cut to 8.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

bool Base64Decode(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    if (text.empty())
        return true;
    if (text.size() % 4 != 0 || text.size() > (1u << 20))
        return false;
    for (char c : text)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/' || c == '=';
        if (!ok)
            return false;
    }
    std::vector<uint8_t> buf(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(buf.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return false;
    size_t len = static_cast<size_t>(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    if (text[text.size() - 1] == '=')
        --len;
    if (text[text.size() - 2] == '=')
        --len;
    buf.resize(len);
    out.swap(buf);
    return true;
}

bool RandomBytes(uint8_t* out, size_t size)
{
    return RAND_bytes(out, static_cast<int>(size)) == 1;
}

std::string NewMessageId()
{
    uint8_t b[16] = {};
    if (!RandomBytes(b, sizeof b))
        return {};
    // Sets the version and variant bits and leaves the rest random: 0xAB becomes 0x4B here, and
    // 0xFF becomes 0xBF in the next line.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    char text[64];
    std::snprintf(text, sizeof text,
                  "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string PasswordDigest(const std::vector<uint8_t>& nonce, const std::string& created,
                           const std::string& password)
{
    // The concatenation holds the password: wiped on every way out, before its memory is freed.
    std::string input;
    devlib::ScopedWipe wipe;
    wipe.add(input);
    input.reserve(nonce.size() + created.size() + password.size());
    input.assign(nonce.begin(), nonce.end());
    input += created;
    input += password;
    return Base64Encode(Sha1(input));
}

} // namespace onvif
