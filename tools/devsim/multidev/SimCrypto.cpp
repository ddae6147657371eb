/*
 * Provides the encoding, key derivation and decryption the simulated devices need, with
 * std::string used as a container for raw bytes. Both Open functions follow the same path:
 * X25519Shared() makes the shared secret, HkdfDerive() turns it into key and IV, and GcmOpen()
 * decrypts and checks the tag. They differ in the HKDF mode and in how the box is laid out.
 * Failures come back as false or as an empty result, not as exceptions of their own.
 */
#include "SimCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace simcrypto
{
namespace
{

// The position of a character is its 6-bit value, used by encoder and decoder alike.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Wraps an OpenSSL free function as a unique_ptr deleter, so every early return below releases its
// objects.
template <class T, void (*F)(T*)> struct Deleter
{
    void operator()(T* p) const { F(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using Kdf = std::unique_ptr<EVP_KDF, Deleter<EVP_KDF, EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, Deleter<EVP_KDF_CTX, EVP_KDF_CTX_free>>;

const unsigned char* U(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// mode selects extract-and-expand or expand alone. A null salt leaves the parameter out, which
// differs from passing an empty one.
bool HkdfDerive(const char* mode, const std::string& key, const std::string* salt, const std::string& info,
                size_t length, std::string& out)
{
    Kdf kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    KdfCtx ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx)
        return false;
    char digest[] = "SHA256";
    // Six slots are exactly enough: mode, digest, key, salt, info and the end marker. Another
    // parameter needs a larger array.
    OSSL_PARAM params[6];
    int n = 0;
    // Length 0 lets OpenSSL take the length of the C string. The const_casts are needed because
    // OSSL_PARAM has no const pointers; the derivation only reads these inputs.
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_MODE, const_cast<char*>(mode), 0);
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] =
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(key.data()), key.size());
    if (salt)
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt->data()),
                                                        salt->size());
    params[n++] =
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size());
    params[n] = OSSL_PARAM_construct_end();
    out.assign(length, '\0');
    return EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), length, params) == 1;
}

// Expects a 32-byte key and a 16-byte tag. plain is filled before the tag is checked, so its
// content counts only when the result is true.
bool GcmOpen(const std::string& key, const std::string& iv, const std::string& aad, const std::string& ct,
             const std::string& tag, std::string& plain)
{
    CipherCtx c(EVP_CIPHER_CTX_new());
    int len = 0;
    plain.assign(ct.size(), '\0');
    // The cipher is set first without key or IV, because the IV length must be known before the IV
    // is passed.
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(c.get(), nullptr, nullptr, U(key), U(iv)) != 1)
        return false;
    // A null output marks the input as additional data, which must go in before any ciphertext.
    if (!aad.empty() && EVP_DecryptUpdate(c.get(), nullptr, &len, U(aad), int(aad.size())) != 1)
        return false;
    if (!ct.empty() && EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(&plain[0]), &len, U(ct),
                                         int(ct.size())) != 1)
        return false;
    // The ctrl call takes a non-const pointer, hence the copy.
    std::string t = tag;
    if (EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, 16, &t[0]) != 1)
        return false;
    unsigned char end[16];
    // GCM has no output left at this point; the call only verifies the tag.
    return EVP_DecryptFinal_ex(c.get(), end, &len) == 1;
}

} // namespace

std::string B64Encode(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    const auto* p = U(bytes);
    for (; i + 3 <= bytes.size(); i += 3)
    {
        // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" gives 19, 22, 5, 46, which
        // is "TWFu".
        unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], kB64[v & 63]};
    }
    const size_t rest = bytes.size() - i;
    // One byte left gives two characters and two pads, two bytes give three and one: "M" becomes
    // "TQ==" and "Ma" becomes "TWE=".
    if (rest == 1)
    {
        unsigned v = p[i] << 16;
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], '=', '='};
    }
    else if (rest == 2)
    {
        unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], '='};
    }
    return out;
}

// Empty text decodes to empty bytes and succeeds. On failure bytes may hold the groups decoded so
// far.
bool B64Decode(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4)
        return false;
    auto val = [](char c) -> int
    {
        // Searching 64 characters leaves out the terminating zero of the table.
        const char* f = static_cast<const char*>(memchr(kB64, c, 64));
        return c && f ? int(f - kB64) : -1;
    };
    for (size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        // Padding counts only at the end of the last group. Anywhere else '=' is looked up like a
        // character, gives -1 and fails, as in "TQ=a".
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        int v[4] = {val(text[i]), val(text[i + 1]), pad >= 2 ? 0 : val(text[i + 2]),
                    pad >= 1 ? 0 : val(text[i + 3])};
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0)
            return false;
        // For "TQ==" the values 19, 16, 0, 0 give 77 << 16, and with pad 2 only the top byte, "M",
        // is kept.
        const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        bytes += char(n >> 16);
        if (pad < 2)
            bytes += char((n >> 8) & 255);
        if (pad < 1)
            bytes += char(n & 255);
    }
    return true;
}

// Returns an empty string when the generator fails, so callers can detect it by the size.
std::string Random(size_t bytes)
{
    std::string out(bytes, '\0');
    if (bytes && RAND_bytes(reinterpret_cast<unsigned char*>(&out[0]), int(bytes)) != 1)
        out.clear();
    return out;
}

bool Pbkdf2(const std::string& password, const std::string& salt, int iterations, size_t length,
            std::string& out)
{
    out.assign(length, '\0');
    // Zero length and non-positive iteration counts are refused before OpenSSL is called.
    return iterations > 0 && length > 0 &&
           PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), U(salt), int(salt.size()), iterations,
                             EVP_sha256(), int(length), reinterpret_cast<unsigned char*>(&out[0])) == 1;
}

// The result is the raw 32-byte MAC, not hex, or empty on failure.
std::string Hmac(const std::string& key, const std::string& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), U(data), data.size(), mac, &len))
        return {};
    return std::string(reinterpret_cast<char*>(mac), len);
}

bool Equal(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// On failure both strings of the pair are empty.
KeyPair X25519Generate()
{
    KeyPair kp;
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    if (!key)
        return kp;
    size_t n = 32;
    kp.priv.assign(32, '\0');
    kp.pub.assign(32, '\0');
    if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(&kp.priv[0]), &n) != 1 ||
        n != 32)
        return {};
    // n is the buffer size going in and the written size coming out, so it is set again before the
    // second call.
    n = 32;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(&kp.pub[0]), &n) != 1 ||
        n != 32)
        return {};
    return kp;
}

bool X25519Shared(const std::string& priv, const std::string& peerPub, std::string& shared)
{
    if (priv.size() != 32 || peerPub.size() != 32)
        return false;
    Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, U(priv), 32));
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, U(peerPub), 32));
    PkeyCtx ctx(own ? EVP_PKEY_CTX_new(own.get(), nullptr) : nullptr);
    shared.assign(32, '\0');
    size_t n = 32;
    // Each step runs only if the one before succeeded, so a key OpenSSL rejected is never used.
    return ctx && peer && EVP_PKEY_derive_init(ctx.get()) == 1 &&
           EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1 &&
           EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(&shared[0]), &n) == 1 && n == 32;
}

bool OpenSealed(const KeyPair& own, const std::string& peerKey, const std::string& aad,
                const std::string& box, std::string& plain)
{
    std::string shared, okm;
    if (box.size() < 16 || !X25519Shared(own.priv, peerKey, shared))
        return false;
    // The order is fixed, sender's key first; swapping them would derive another key and the tag
    // check would fail.
    const std::string salt = peerKey + own.pub;
    // 44 bytes are the 32-byte AES key followed by the 12-byte IV.
    const bool ok = HkdfDerive("EXTRACT_AND_EXPAND", shared, &salt, "multidev seal v1", 44, okm);
    // Wiped before ok is tested, so the secret is cleared on both paths.
    OPENSSL_cleanse(&shared[0], shared.size());
    if (!ok)
        return false;
    // The last 16 bytes are the tag: a 60-byte box holds 44 bytes of ciphertext, and one of
    // exactly 16 holds an empty text.
    return GcmOpen(okm.substr(0, 32), okm.substr(32, 12), aad, box.substr(0, box.size() - 16),
                   box.substr(box.size() - 16), plain);
}

bool OpenEncPassword(const std::string& devicePriv, const std::string& peerPub, const std::string& blob,
                     std::string& plain)
{
    std::string shared, key, iv;
    // 28 is the IV plus the tag. Only the first 32 bytes of peerPub are used, and a shorter key
    // fails in X25519Shared().
    if (blob.size() < 28 || !X25519Shared(devicePriv, peerPub.substr(0, 32), shared))
        return false;
    if (!HkdfDerive("EXPAND_ONLY", shared, nullptr, "expand key", 32, key) ||
        !HkdfDerive("EXPAND_ONLY", shared, nullptr, "expand keyexpand iv", 12, iv))
        return false;
    const size_t ctLen = blob.size() - 28;
    // The IV is derived, not taken from the blob; the copy there must match, so differing keys are
    // noticed before decryption. In a 40-byte blob the ciphertext is bytes 0 to 11, the IV 12 to
    // 23 and the tag 24 to 39.
    if (blob.compare(ctLen, 12, iv) != 0)
        return false;
    return GcmOpen(key, iv, std::string(), blob.substr(0, ctLen), blob.substr(ctLen + 12), plain);
}

} // namespace simcrypto
