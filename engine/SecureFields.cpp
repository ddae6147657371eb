#include "engine/SecureFields.h"

#include "engine/HttpClient.h"
#include "engine/SecretWipe.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <cstdio>
#include <memory>

namespace
{
// A failed library call's return code goes to standard output (never a key, secret, IV or
// text); success is the normal case and stays quiet.
void Trace(const char* call, int code)
{
    if (code == 1)
        return;
    std::printf("%s %d\n", call, code);
    std::fflush(stdout);
}

struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(unsigned char c)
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

bool ReadRawKeys(EVP_PKEY* key, SecureFields::X25519KeyPair& pair)
{
    size_t privLength = pair.priv.size();
    size_t pubLength = pair.pub.size();
    const int privOk = EVP_PKEY_get_raw_private_key(key, pair.priv.data(), &privLength);
    const int pubOk = EVP_PKEY_get_raw_public_key(key, pair.pub.data(), &pubLength);
    return privOk == 1 && pubOk == 1 && privLength == pair.priv.size() && pubLength == pair.pub.size();
}
} // namespace

std::string Base64Encode(const void* data, size_t length)
{
    if (data == nullptr)
    {
        std::printf("Wrong buffer\n");
        return std::string();
    }
    const auto* in = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    if (length - i == 1)
    {
        const uint32_t v = uint32_t(in[i]) << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += "==";
    }
    else if (length - i == 2)
    {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::string Base64Encode(const std::string& bytes)
{
    return Base64Encode(bytes.data(), bytes.size());
}

std::string Base64Decode(const char* text, size_t length)
{
    if (text == nullptr)
    {
        std::printf("Wrong src\n");
        return std::string();
    }
    std::string out;
    out.reserve(length / 4 * 3 + 2);
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const int v = Sextet(static_cast<unsigned char>(text[i]));
        if (v < 0)
            break;
        bits = bits << 6 | uint32_t(v);
        if (++count == 4)
        {
            out += char(bits >> 16 & 0xFF);
            out += char(bits >> 8 & 0xFF);
            out += char(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // A group cut short by the end or by the padding: two characters carry one byte, three two.
    if (count == 2)
        out += char(bits >> 4 & 0xFF);
    else if (count == 3)
    {
        out += char(bits >> 10 & 0xFF);
        out += char(bits >> 2 & 0xFF);
    }
    return out;
}

std::string Base64Decode(const std::string& text)
{
    return Base64Decode(text.data(), text.size());
}

namespace SecureFields
{

bool ToLatin1Exact(const QString& text, std::string& latin1)
{
    latin1.clear();
    latin1.reserve(size_t(text.size()));
    for (const QChar c : text)
    {
        if (c.unicode() > 0xFF)
        {
            WipeSecret(latin1);
            return false;
        }
        latin1 += char(c.unicode());
    }
    return true;
}

bool Pbkdf2Sha256(const std::string& password, const uint8_t* salt, size_t saltLength, int iterations,
                  uint8_t* out, size_t outLength)
{
    if (iterations < 1 || out == nullptr || outLength == 0 || (salt == nullptr && saltLength > 0))
        return false;
    const int rc = PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(saltLength), iterations,
                                     EVP_sha256(), int(outLength), out);
    Trace("PKCS5_PBKDF2_HMAC", rc);
    if (rc != 1)
    {
        WipeSecret(out, outLength);
        return false;
    }
    return true;
}

bool HkdfExpandSha256(const uint8_t* prk, size_t prkLength, const std::string& info, uint8_t* out,
                      size_t outLength)
{
    if (prk == nullptr || prkLength == 0 || out == nullptr || outLength == 0)
        return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    if (!ctx)
        return false;
    size_t length = outLength;
    const int rc =
        EVP_PKEY_derive_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) == 1 &&
                EVP_PKEY_CTX_set_hkdf_mode(ctx.get(), EVP_PKEY_HKDEF_MODE_EXPAND_ONLY) == 1 &&
                EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), prk, int(prkLength)) == 1 &&
                EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(info.data()),
                                            int(info.size())) == 1 &&
                EVP_PKEY_derive(ctx.get(), out, &length) == 1
            ? 1
            : 0;
    Trace("EVP_PKEY_derive(HKDF)", rc);
    if (rc != 1 || length != outLength)
    {
        WipeSecret(out, outLength);
        return false;
    }
    return true;
}

X25519KeyPair::~X25519KeyPair()
{
    WipeSecret(priv.data(), priv.size());
}

bool GenerateKeyPair(X25519KeyPair& pair)
{
    // The raw keys of X25519 are always 32 bytes; the bound only keeps a broken library from
    // looping for ever.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
        EVP_PKEY* raw = nullptr;
        const int rc = ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &raw) == 1;
        Pkey key(raw);
        Trace("EVP_PKEY_keygen(X25519)", rc);
        if (rc == 1 && ReadRawKeys(key.get(), pair))
            return true;
    }
    WipeSecret(pair.priv.data(), pair.priv.size());
    return false;
}

bool KeyPairFromPrivate(const uint8_t* priv, size_t length, X25519KeyPair& pair)
{
    if (priv == nullptr || length != kX25519KeyBytes)
        return false;
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv, length));
    return key && ReadRawKeys(key.get(), pair);
}

bool X25519Shared(const X25519KeyPair& own, const uint8_t* peer, size_t peerLength,
                  std::array<uint8_t, kX25519KeyBytes>& secret)
{
    if (peer == nullptr || peerLength != kX25519KeyBytes)
        return false;
    Pkey ownKey(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, own.priv.data(), own.priv.size()));
    Pkey peerKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer, peerLength));
    if (!ownKey || !peerKey)
        return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new(ownKey.get(), nullptr));
    size_t length = secret.size();
    // OpenSSL refuses a peer key of low order (an all-zero secret).
    const int rc = ctx && EVP_PKEY_derive_init(ctx.get()) == 1 &&
                           EVP_PKEY_derive_set_peer(ctx.get(), peerKey.get()) == 1 &&
                           EVP_PKEY_derive(ctx.get(), secret.data(), &length) == 1
                       ? 1
                       : 0;
    Trace("EVP_PKEY_derive(X25519)", rc);
    if (rc != 1 || length != secret.size())
    {
        WipeSecret(secret.data(), secret.size());
        return false;
    }
    return true;
}

bool AesGcmSeal(const uint8_t* key, const uint8_t* iv, const std::string& plain, std::string& cipherText,
                std::array<uint8_t, kGcmTagBytes>& tag)
{
    cipherText.clear();
    if (key == nullptr || iv == nullptr)
        return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    std::string out(plain.size() + 16, '\0');
    int length = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(&out[0]);
    const int rc =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kGcmIvBytes), nullptr) == 1 &&
                EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, iv) == 1 &&
                EVP_EncryptUpdate(ctx.get(), o, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                                  int(plain.size())) == 1 &&
                EVP_EncryptFinal_ex(ctx.get(), o + length, &tail) == 1 &&
                EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(tag.size()), tag.data()) == 1
            ? 1
            : 0;
    Trace("EVP_Encrypt(AES-256-GCM)", rc);
    if (rc != 1 || size_t(length + tail) != plain.size())
        return false;
    out.resize(size_t(length + tail));
    cipherText.swap(out);
    return true;
}

bool MakeSecondaryAuthCipher(const std::string& passwordLatin1, const std::string& saltBase64, int iterations,
                             std::string& cipher)
{
    cipher.clear();
    if (iterations < 1 || iterations > kMaxIterations)
        return false;
    const std::string salt = Base64Decode(saltBase64);
    if (salt.empty() || salt.size() > kMaxSaltBytes)
        return false;
    std::array<uint8_t, kMaxSaltBytes> derived{};
    ScopedSecretWipe wipe;
    wipe.Add(derived.data(), derived.size());
    if (!Pbkdf2Sha256(passwordLatin1, reinterpret_cast<const uint8_t*>(salt.data()), salt.size(), iterations,
                      derived.data(), salt.size()))
        return false;
    cipher = Base64Encode(derived.data(), salt.size());
    return true;
}

bool EncryptWithKeyPair(const X25519KeyPair& own, const std::string& plainLatin1,
                        const std::string& devicePublicKeyBase64, std::string& ownPublicKey,
                        std::string& cipher)
{
    ownPublicKey.clear();
    cipher.clear();
    if (plainLatin1.empty() || plainLatin1.size() > kMaxPlainBytes)
        return false;
    const std::string peer = Base64Decode(devicePublicKeyBase64);
    std::array<uint8_t, kX25519KeyBytes> secret{};
    std::array<uint8_t, 32> key{};
    std::array<uint8_t, kGcmIvBytes> iv{};
    std::array<uint8_t, kGcmTagBytes> tag{};
    std::string sealed;
    ScopedSecretWipe wipe;
    wipe.Add(secret.data(), secret.size()).Add(key.data(), key.size()).Add(sealed);
    if (!X25519Shared(own, reinterpret_cast<const uint8_t*>(peer.data()), peer.size(), secret))
        return false;
    // The IV's info is the key's info with "expand iv" behind it, as the devices derive it.
    if (!HkdfExpandSha256(secret.data(), secret.size(), "expand key", key.data(), key.size()) ||
        !HkdfExpandSha256(secret.data(), secret.size(), "expand keyexpand iv", iv.data(), iv.size()))
        return false;
    if (!AesGcmSeal(key.data(), iv.data(), plainLatin1, sealed, tag))
        return false;
    sealed.append(reinterpret_cast<const char*>(iv.data()), iv.size());
    sealed.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    cipher = Base64Encode(sealed);
    ownPublicKey = Base64Encode(own.pub.data(), own.pub.size());
    return true;
}

bool EncryptForDevice(const std::string& plainLatin1, const std::string& devicePublicKeyBase64,
                      std::string& ownPublicKey, std::string& cipher)
{
    X25519KeyPair own;
    if (!GenerateKeyPair(own))
    {
        ownPublicKey.clear();
        cipher.clear();
        return false;
    }
    return EncryptWithKeyPair(own, plainLatin1, devicePublicKeyBase64, ownPublicKey, cipher);
}

bool ReadSaltReply(const JsonReply& reply, bool withPublicKey, SaltReply& out)
{
    out = SaltReply();
    const JsonField list = reply["data"]["Key_lists"];
    const bool enough = list.Size() >= (withPublicKey ? 2 : 1);
    out.salt = list[0]["key"].Text();
    out.iterations = list[0]["iter"].Int();
    out.seq = list[0]["seq"].Int64();
    if (withPublicKey)
    {
        out.publicKey = list[1]["key"].Text();
        out.keySeq = list[1]["seq"].Int64();
    }
    // Asked after the reads: a value of the wrong kind has made the reply unreadable.
    if (!reply.Readable() || !enough)
    {
        out = SaltReply();
        return false;
    }
    return true;
}

bool RequestSalt(HttpClient& client, const DeviceWebTarget& target, bool withPublicKey, SaltReply& out)
{
    const DeviceHttpReply reply = DeviceHttp::Post(
        client, target, kTransKeyPath, withPublicKey ? kSaltAndKeyBody : kSaltBody, ReplyCheck::Json);
    if (!reply.Ok())
    {
        out = SaltReply();
        return false;
    }
    return ReadSaltReply(reply.Reply(), withPublicKey, out);
}

bool RequestSalt(const DeviceWebTarget& target, bool withPublicKey, SaltReply& out)
{
    HttpClient client;
    return RequestSalt(client, target, withPublicKey, out);
}

Json::Value SecondaryAuthMember(const std::string& cipher, int64_t seq)
{
    Json::Value member(Json::objectValue);
    member["cipher"] = cipher;
    member["seq"] = Json::Int64(seq);
    return member;
}

Json::Value EncPasswordMember(int64_t seq, const std::string& cipher, const std::string& ownPublicKey)
{
    Json::Value member(Json::objectValue);
    member["seq"] = Json::Int64(seq);
    member["cipher"] = "0" + cipher;
    member["peer_key"] = "0" + ownPublicKey;
    return member;
}

namespace
{
bool AuthFromSalt(bool got, const SaltReply& salt, const std::string& passwordLatin1, Json::Value& member)
{
    member = Json::Value();
    std::string cipher;
    if (!got || !MakeSecondaryAuthCipher(passwordLatin1, salt.salt, salt.iterations, cipher))
        return false;
    member = SecondaryAuthMember(cipher, salt.seq);
    return true;
}
} // namespace

bool MakeSecondaryAuth(HttpClient& client, const DeviceWebTarget& target, const std::string& passwordLatin1,
                       Json::Value& member)
{
    SaltReply salt;
    const bool got = RequestSalt(client, target, false, salt);
    return AuthFromSalt(got, salt, passwordLatin1, member);
}

bool MakeSecondaryAuth(const DeviceWebTarget& target, const std::string& passwordLatin1, Json::Value& member)
{
    SaltReply salt;
    const bool got = RequestSalt(target, false, salt);
    return AuthFromSalt(got, salt, passwordLatin1, member);
}

} // namespace SecureFields
