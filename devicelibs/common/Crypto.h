// Crypto helpers on OpenSSL 3 EVP: X25519, HKDF-SHA256, AES-256-GCM, PBKDF2, HMAC, SHA-256.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
std::array<uint8_t, 32> HmacSha256(const uint8_t* key, size_t keyLen, const uint8_t* data, size_t dataLen);
std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t size);

// AES-256-GCM with a 12-byte IV; the 16-byte tag follows the cipher text.
bool AesGcmSeal(const uint8_t key[32], const uint8_t iv[12], const uint8_t* aad, size_t aadLen,
                const uint8_t* plain, size_t plainLen, Bytes& out);
bool AesGcmOpen(const uint8_t key[32], const uint8_t iv[12], const uint8_t* aad, size_t aadLen,
                const uint8_t* sealed, size_t sealedLen, Bytes& out);

// Constant-time comparison.
bool SecureEqual(const uint8_t* a, const uint8_t* b, size_t size);
void SecureWipe(void* p, size_t size);
void SecureWipe(std::string& s);

// Incremental SHA-256 (firmware streamed in chunks).
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void update(const uint8_t* data, size_t size);
    std::array<uint8_t, 32> finish();

private:
    void* m_ctx;
};

std::string ToHex(const uint8_t* data, size_t size);
bool FromHex(const std::string& hex, Bytes& out);

} // namespace devlib
