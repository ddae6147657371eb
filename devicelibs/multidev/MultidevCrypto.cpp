#include "MultidevCrypto.h"

#include "Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace multidev
{
namespace
{

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool Hkdf(const std::string& ikm, const std::string& salt, const std::string& info, unsigned char* out,
          size_t length)
{
    devlib::OpenSslPtr<EVP_KDF> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return false;
    devlib::OpenSslPtr<EVP_KDF_CTX> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return false;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(ikm.data()), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
        OSSL_PARAM_construct_end()};
    return EVP_KDF_derive(ctx.get(), out, length, params) == 1;
}

} // namespace

std::string Base64Encode(const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < size; i += 3)
    {
        const uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == size)
    {
        const uint32_t v = p[i] << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == size)
    {
        const uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool Base64Decode(const std::string& text, std::string& out)
{
    out.clear();
    if (text.size() % 4 != 0)
        return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k)
        {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if (c == '=' && last && k >= 2)
            {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0)
                return false; // data after padding
            v[k] = Base64Value(c);
            if (v[k] < 0)
                return false;
        }
        const uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        // Canonical form only: the bits dropped by padding must be zero.
        if ((pad == 1 && (n & 0xFF)) || (pad == 2 && (n & 0xFFFF)))
            return false;
        out += static_cast<char>(n >> 16);
        if (pad < 2)
            out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(n & 0xFF);
    }
    return true;
}

bool RandomBytes(void* out, size_t size)
{
    return RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) == 1;
}

std::string RandomHex(size_t bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string raw(bytes, '\0');
    if (!RandomBytes(&raw[0], bytes))
        return std::string();
    std::string out;
    for (unsigned char c : raw)
    {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

bool Pbkdf2Sha256(const std::string& password, const std::string& salt, int iterations, size_t length,
                  std::string& out)
{
    out.assign(length, '\0');
    if (iterations < 1 || length == 0)
        return false;
    const int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.data()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     static_cast<int>(length), reinterpret_cast<unsigned char*>(&out[0]));
    if (ok != 1)
    {
        Wipe(out);
        out.clear();
        return false;
    }
    return true;
}

std::string HmacSha256(const std::string& key, const std::string& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &len))
        return std::string();
    return std::string(reinterpret_cast<char*>(mac), len);
}

bool LoginProof(const std::string& password, const std::string& user, const std::string& salt, int iterations,
                const std::string& nonce, int64_t seq, std::string& proof)
{
    std::string verifier;
    if (!Pbkdf2Sha256(password, salt, iterations, 32, verifier))
        return false;
    std::string message = "login";
    // The zero bytes mark where a field ends, so user "ab" with nonce "c" and user "a" with nonce
    // "bc" give different messages. They are added as a char, because appending the literal "\0"
    // would add nothing.
    message += '\0';
    message += user;
    message += '\0';
    message += nonce;
    message += '\0';
    message += std::to_string(seq);
    proof = HmacSha256(verifier, message);
    Wipe(verifier);
    // HmacSha256 returns an empty string on failure, which this length check turns into false.
    return proof.size() == 32;
}

bool SealToDevice(const std::string& deviceKey, const std::string& aad, const std::string& plain,
                  SealedBox& out)
{
    out = SealedBox();
    if (deviceKey.size() != 32)
        return false;
    devlib::OpenSslPtr<EVP_PKEY> own(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    devlib::OpenSslPtr<EVP_PKEY> peer(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_X25519, nullptr, reinterpret_cast<const unsigned char*>(deviceKey.data()),
        deviceKey.size()));
    if (!own || !peer)
        return false;
    unsigned char ownPublic[32];
    size_t ownLen = sizeof ownPublic;
    if (EVP_PKEY_get_raw_public_key(own.get(), ownPublic, &ownLen) != 1 || ownLen != 32)
        return false;

    devlib::OpenSslPtr<EVP_PKEY_CTX> dctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    std::string shared(32, '\0');
    size_t sharedLen = shared.size();
    // The derive refuses an all-zero result, so a low-order device key fails here.
    if (!dctx || EVP_PKEY_derive_init(dctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer(dctx.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(dctx.get(), reinterpret_cast<unsigned char*>(&shared[0]), &sharedLen) != 1 ||
        sharedLen != 32)
        return false;

    const std::string peerKey(reinterpret_cast<char*>(ownPublic), 32);
    unsigned char okm[44];
    const bool derived = Hkdf(shared, peerKey + deviceKey, "multidev seal v1", okm, sizeof okm);
    Wipe(shared);
    if (!derived)
        return false;

    devlib::OpenSslPtr<EVP_CIPHER_CTX> c(EVP_CIPHER_CTX_new());
    std::string box(plain.size() + 16, '\0');
    int len = 0;
    int total = 0;
    bool ok = c && EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.get(), nullptr, nullptr, okm, okm + 32) == 1 &&
              EVP_EncryptUpdate(c.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1;
    if (ok)
    {
        ok = EVP_EncryptUpdate(c.get(), reinterpret_cast<unsigned char*>(&box[0]), &len,
                               reinterpret_cast<const unsigned char*>(plain.data()),
                               static_cast<int>(plain.size())) == 1;
        total = len;
    }
    if (ok)
    {
        ok = EVP_EncryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(&box[0]) + total, &len) == 1;
        total += len;
    }
    if (ok)
        ok = EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, 16, &box[total]) == 1;
    OPENSSL_cleanse(okm, sizeof okm);
    if (!ok || static_cast<size_t>(total) != plain.size())
        return false;
    out.peerKey = peerKey;
    out.box = std::move(box);
    return true;
}

// OPENSSL_cleanse is used because a plain fill of a string that is not read again could be
// optimised away. The length stays the same, and copies held elsewhere are not reached.
void Wipe(std::string& secret)
{
    if (!secret.empty())
        OPENSSL_cleanse(&secret[0], secret.size());
}

} // namespace multidev
