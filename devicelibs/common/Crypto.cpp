/*
 * Wraps OpenSSL for random bytes, X25519 key agreement, key derivation, HMAC, SHA-256, AES-256-GCM
 * and hex text. Results come back as a success flag with an output buffer, and most functions wipe
 * or zero that buffer on failure so that half-made keys or text are not used. OpenSSL handles sit
 * in owning pointers, which free them on every return path. Secrets held by callers can be
 * registered with ScopedWipe, which clears them at scope end.
 */
#include "Crypto.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <memory>

namespace devlib
{

bool RandomBytes(uint8_t* out, size_t size)
{
    return RAND_bytes(out, int(size)) == 1;
}

// An empty result means failure, so callers asking for a non-zero size must check for it.
Bytes RandomBytes(size_t size)
{
    Bytes b(size);
    if (!RandomBytes(b.data(), size))
        b.clear();
    return b;
}

bool X25519Generate(X25519KeyPair& pair)
{
    OpenSslPtr<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    if (!key)
        return false;
    // Both lengths work in two directions: buffer size going in, bytes written coming out.
    size_t privLen = 32, pubLen = 32;
    const bool ok = EVP_PKEY_get_raw_private_key(key.get(), pair.priv.data(), &privLen) == 1 &&
                    EVP_PKEY_get_raw_public_key(key.get(), pair.pub.data(), &pubLen) == 1 && privLen == 32 &&
                    pubLen == 32;
    if (!ok)
        SecureWipe(pair.priv.data(), pair.priv.size());
    return ok;
}

bool X25519Derive(const std::array<uint8_t, 32>& priv, const uint8_t* peerPub, size_t peerLen,
                  std::array<uint8_t, 32>& secret)
{
    if (!peerPub || peerLen != 32)
        return false;
    OpenSslPtr<EVP_PKEY> mine(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), 32));
    OpenSslPtr<EVP_PKEY> peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPub, 32));
    // The pointers may be null here; the chain below tests ctx and peer before using them.
    OpenSslPtr<EVP_PKEY_CTX> ctx(mine ? EVP_PKEY_CTX_new(mine.get(), nullptr) : nullptr);
    size_t len = 32;
    bool ok = ctx && peer && EVP_PKEY_derive_init(ctx.get()) == 1 &&
              EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1 &&
              EVP_PKEY_derive(ctx.get(), secret.data(), &len) == 1 && len == 32;
    if (ok)
    {
        // An all-zero secret means a low-order peer key.
        uint8_t acc = 0;
        // Combines all 32 bytes without an early exit, so the time taken does not depend on the
        // secret.
        for (uint8_t b : secret)
            acc |= b;
        ok = acc != 0;
    }
    if (!ok)
        SecureWipe(secret.data(), secret.size());
    return ok;
}

bool HkdfSha256(const uint8_t* ikm, size_t ikmLen, const uint8_t* salt, size_t saltLen,
                const std::string& info, uint8_t* out, size_t outLen)
{
    OpenSslPtr<EVP_KDF> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    OpenSslPtr<EVP_KDF_CTX> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx)
        return false;
    char digest[] = "SHA256";
    // Room for digest, key, salt, info and the end marker; without a salt only four slots are
    // used.
    OSSL_PARAM params[5];
    int n = 0;
    // Length 0 makes OpenSSL measure the string itself.
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(ikm), ikmLen);
    // An empty salt is left out, and HKDF then uses its default of zero bytes.
    if (saltLen)
        params[n++] =
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt), saltLen);
    params[n++] =
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size());
    params[n] = OSSL_PARAM_construct_end();
    const bool ok = EVP_KDF_derive(ctx.get(), out, outLen, params) == 1;
    if (!ok)
        SecureWipe(out, outLen);
    return ok;
}

bool Pbkdf2Sha256(const std::string& password, const uint8_t* salt, size_t saltLen, uint32_t iterations,
                  uint8_t* out, size_t outLen)
{
    // OpenSSL takes the count as an int, so larger values are refused before the cast.
    if (iterations == 0 || iterations > uint32_t(INT_MAX))
        return false;
    const bool ok = PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(saltLen),
                                      int(iterations), EVP_sha256(), int(outLen), out) == 1;
    if (!ok)
        SecureWipe(out, outLen);
    return ok;
}

bool HmacSha256(const uint8_t* key, size_t keyLen, const uint8_t* data, size_t dataLen,
                std::array<uint8_t, 32>& out)
{
    out.fill(0);
    size_t len = 0;
    OpenSslPtr<EVP_MAC> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    OpenSslPtr<EVP_MAC_CTX> ctx(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    if (!ctx)
        return false;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    // The length is checked as well, so success means that all 32 bytes were written.
    const bool ok = EVP_MAC_init(ctx.get(), key, keyLen, params) == 1 &&
                    EVP_MAC_update(ctx.get(), data, dataLen) == 1 &&
                    EVP_MAC_final(ctx.get(), out.data(), &len, out.size()) == 1 && len == out.size();
    if (!ok)
        out.fill(0);
    return ok;
}

bool Sha256(const uint8_t* data, size_t size, std::array<uint8_t, 32>& out)
{
    Sha256Stream s;
    // The result can be ignored here: a failure is remembered in the stream and reported by
    // finish().
    s.update(data, size);
    return s.finish(out);
}

// The same iv must not be used twice with one key, or GCM loses its protection.
bool AesGcmSeal(const uint8_t key[32], const uint8_t iv[12], const uint8_t* aad, size_t aadLen,
                const uint8_t* plain, size_t plainLen, Bytes& out)
{
    // Clearing first means that the plain input must not point into out.
    out.clear();
    OpenSslPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || plainLen > size_t(INT_MAX) || aadLen > size_t(INT_MAX))
        return false;
    // The ciphertext is followed by the 16-byte tag: 20 plain bytes give 36, with the tag at
    // offset 20.
    out.assign(plainLen + 16, 0);
    int len = 0;
    // The order is fixed by GCM: extra data goes in first, with a null output, then the text, and
    // the tag exists only after the final call.
    const bool ok =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
        (aadLen == 0 || EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad, int(aadLen)) == 1) &&
        (plainLen == 0 || EVP_EncryptUpdate(ctx.get(), out.data(), &len, plain, int(plainLen)) == 1) &&
        EVP_EncryptFinal_ex(ctx.get(), out.data() + plainLen, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, out.data() + plainLen) == 1;
    if (!ok)
    {
        SecureWipe(out.data(), out.size());
        out.clear();
    }
    return ok;
}

bool AesGcmOpen(const uint8_t key[32], const uint8_t iv[12], const uint8_t* aad, size_t aadLen,
                const uint8_t* sealed, size_t sealedLen, Bytes& out)
{
    out.clear();
    // The lower bound comes first because the subtraction would wrap around for shorter input.
    // Exactly 16 bytes is valid and means an empty text.
    if (sealedLen < 16 || sealedLen - 16 > size_t(INT_MAX) || aadLen > size_t(INT_MAX))
        return false;
    const size_t plainLen = sealedLen - 16;
    OpenSslPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    out.assign(plainLen, 0);
    int len = 0;
    uint8_t tag[16];
    std::memcpy(tag, sealed + plainLen, 16);
    // The expected tag must be set before the final call, which compares it. Until that call
    // succeeds the decrypted bytes are unverified.
    const bool ok =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
        (aadLen == 0 || EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad, int(aadLen)) == 1) &&
        (plainLen == 0 || EVP_DecryptUpdate(ctx.get(), out.data(), &len, sealed, int(plainLen)) == 1) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out.data() + plainLen, &len) == 1;
    if (!ok)
    {
        // Wipes text whose tag did not match, so the caller never receives it.
        SecureWipe(out.data(), out.size());
        out.clear();
    }
    return ok;
}

bool SecureEqual(const uint8_t* a, const uint8_t* b, size_t size)
{
    // The comparison takes the same time wherever the bytes differ, which matters for tags and
    // keys. Both buffers must hold size bytes.
    return CRYPTO_memcmp(a, b, size) == 0;
}

void SecureWipe(void* p, size_t size)
{
    // Unlike a plain memset before a buffer is freed, this call is not removed by the optimiser.
    if (p && size)
        OPENSSL_cleanse(p, size);
}

void SecureWipe(std::string& s)
{
    // Wipes before clear(), which only resets the length and may leave the characters in memory.
    if (!s.empty())
        OPENSSL_cleanse(&s[0], s.size());
    s.clear();
}

ScopedWipe::~ScopedWipe()
{
    // The areas are held by pointer, so they must outlive this object; declare it after them.
    for (auto& a : m_areas)
    {
        if (a.text)
            SecureWipe(*a.text);
        else
            SecureWipe(a.p, a.size);
    }
}

ScopedWipe& ScopedWipe::add(void* p, size_t size)
{
    // Address and size are fixed now, so a buffer that is reallocated later is not followed.
    m_areas.push_back({p, size, nullptr});
    return *this;
}

ScopedWipe& ScopedWipe::add(std::string& s)
{
    // Keeps the string itself and not its characters, so the contents at scope end are wiped even
    // if it has grown since.
    m_areas.push_back({nullptr, 0, &s});
    return *this;
}

// One overload per handle type: the pointer's type picks the matching OpenSSL free function.
void OpenSslFree::operator()(EVP_PKEY* p) const
{
    EVP_PKEY_free(p);
}
void OpenSslFree::operator()(EVP_PKEY_CTX* p) const
{
    EVP_PKEY_CTX_free(p);
}
void OpenSslFree::operator()(EVP_KDF* p) const
{
    EVP_KDF_free(p);
}
void OpenSslFree::operator()(EVP_KDF_CTX* p) const
{
    EVP_KDF_CTX_free(p);
}
void OpenSslFree::operator()(EVP_MAC* p) const
{
    EVP_MAC_free(p);
}
void OpenSslFree::operator()(EVP_MAC_CTX* p) const
{
    EVP_MAC_CTX_free(p);
}
void OpenSslFree::operator()(EVP_CIPHER_CTX* p) const
{
    EVP_CIPHER_CTX_free(p);
}
void OpenSslFree::operator()(EVP_MD_CTX* p) const
{
    EVP_MD_CTX_free(p);
}
void OpenSslFree::operator()(X509* p) const
{
    X509_free(p);
}
void OpenSslFree::operator()(X509_STORE* p) const
{
    X509_STORE_free(p);
}
void OpenSslFree::operator()(BIO* p) const
{
    // Frees a single BIO, not a chain linked to it.
    BIO_free(p);
}

Sha256Stream::Sha256Stream() : m_ctx(EVP_MD_CTX_new())
{
    // A failed allocation or start leaves m_ok false, and the later calls then fail without
    // touching the context.
    m_ok = m_ctx && EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr) == 1;
}

bool Sha256Stream::update(const uint8_t* data, size_t size)
{
    // A failure sticks, since later data would not repair the digest. Empty input is skipped, so
    // data may be null when size is 0.
    if (m_ok && size)
        m_ok = EVP_DigestUpdate(m_ctx.get(), data, size) == 1;
    return m_ok;
}

bool Sha256Stream::finish(std::array<uint8_t, 32>& out)
{
    out.fill(0);
    unsigned int len = 0;
    // Also fails on a second call, because m_ok is cleared below.
    const bool ok = m_ok && EVP_DigestFinal_ex(m_ctx.get(), out.data(), &len) == 1 && len == out.size();
    m_ok = false; // one digest per stream
    if (!ok)
        out.fill(0);
    return ok;
}

std::string ToHex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        // High half first: 0x3f gives '3', then 'f'.
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

bool FromHex(const std::string& hex, Bytes& out)
{
    // An odd length leaves out untouched, while a bad digit further on leaves the bytes decoded so
    // far: "12zz" returns false with 0x12 in out.
    if (hex.size() % 2)
        return false;
    out.clear();
    out.reserve(hex.size() / 2);
    auto val = [](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "3f" gives 3 * 16 + 15 = 63.
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

} // namespace devlib
