// Crypto helpers on OpenSSL 3 EVP: X25519, HKDF-SHA256, AES-256-GCM, PBKDF2, HMAC, SHA-256.
// Every helper reports a failing library call: a failed MAC or digest is never handed on as an
// all-zero value that a peer could be made to accept.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devlib
{

using Bytes = std::vector<uint8_t>;

bool RandomBytes(uint8_t* out, size_t size);
Bytes RandomBytes(size_t size);

// X25519 key pair: raw 32-byte keys.
struct X25519KeyPair
{
    std::array<uint8_t, 32> priv{};
    std::array<uint8_t, 32> pub{};
};
bool X25519Generate(X25519KeyPair& pair);
// Shared secret of our private key and the peer's public key; false for a bad peer key.
bool X25519Derive(const std::array<uint8_t, 32>& priv, const uint8_t* peerPub, size_t peerLen,
                  std::array<uint8_t, 32>& secret);

bool HkdfSha256(const uint8_t* ikm, size_t ikmLen, const uint8_t* salt, size_t saltLen,
                const std::string& info, uint8_t* out, size_t outLen);
bool Pbkdf2Sha256(const std::string& password, const uint8_t* salt, size_t saltLen, uint32_t iterations,
                  uint8_t* out, size_t outLen);
// out is zero on failure.
bool HmacSha256(const uint8_t* key, size_t keyLen, const uint8_t* data, size_t dataLen,
                std::array<uint8_t, 32>& out);
bool Sha256(const uint8_t* data, size_t size, std::array<uint8_t, 32>& out);

// AES-256-GCM with a 12-byte IV; the 16-byte tag follows the cipher text.
bool AesGcmSeal(const uint8_t key[32], const uint8_t iv[12], const uint8_t* aad, size_t aadLen,
                const uint8_t* plain, size_t plainLen, Bytes& out);
bool AesGcmOpen(const uint8_t key[32], const uint8_t iv[12], const uint8_t* aad, size_t aadLen,
                const uint8_t* sealed, size_t sealedLen, Bytes& out);

// Constant-time comparison.
bool SecureEqual(const uint8_t* a, const uint8_t* b, size_t size);
void SecureWipe(void* p, size_t size);
void SecureWipe(std::string& s);

// Wipes every secret named to it when the scope ends, on every return path.
class ScopedWipe
{
public:
    ScopedWipe() = default;
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;
    ~ScopedWipe();
    ScopedWipe& add(void* p, size_t size);
    ScopedWipe& add(std::string& s);
    template <size_t N> ScopedWipe& add(std::array<uint8_t, N>& a) { return add(a.data(), N); }

private:
    struct Area
    {
        void* p;
        size_t size;
        std::string* text;
    };
    std::vector<Area> m_areas;
};

// Owners of OpenSSL objects.
struct OpenSslFree
{
    void operator()(EVP_PKEY* p) const;
    void operator()(EVP_PKEY_CTX* p) const;
    void operator()(EVP_KDF* p) const;
    void operator()(EVP_KDF_CTX* p) const;
    void operator()(EVP_MAC* p) const;
    void operator()(EVP_MAC_CTX* p) const;
    void operator()(EVP_CIPHER_CTX* p) const;
    void operator()(EVP_MD_CTX* p) const;
    void operator()(X509* p) const;
    void operator()(X509_STORE* p) const;
    void operator()(BIO* p) const;
};
template <typename T> using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// Incremental SHA-256 (firmware streamed in chunks). A failure at any step makes finish() fail.
class Sha256Stream
{
public:
    Sha256Stream();
    bool update(const uint8_t* data, size_t size);
    // out is zero on failure.
    bool finish(std::array<uint8_t, 32>& out);

private:
    OpenSslPtr<EVP_MD_CTX> m_ctx;
    bool m_ok = false;
};

std::string ToHex(const uint8_t* data, size_t size);
bool FromHex(const std::string& hex, Bytes& out);

} // namespace devlib
