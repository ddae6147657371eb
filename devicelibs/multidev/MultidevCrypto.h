#pragma once
// Crypto of the multi-device protocols (OpenSSL 3 EVP): the login proof and the sealed box that
// carries secrets to one device's X25519 key.

#include <cstddef>
#include <cstdint>
#include <string>

namespace multidev
{

std::string Base64Encode(const void* data, size_t size);
inline std::string Base64Encode(const std::string& bytes)
{
    return Base64Encode(bytes.data(), bytes.size());
}
// False for anything but canonical padded Base64 (no whitespace).
bool Base64Decode(const std::string& text, std::string& out);

bool RandomBytes(void* out, size_t size);
std::string RandomHex(size_t bytes);

// PBKDF2-HMAC-SHA256; false for iterations < 1 or a failing library call.
bool Pbkdf2Sha256(const std::string& password, const std::string& salt, int iterations, size_t length,
                  std::string& out);
std::string HmacSha256(const std::string& key, const std::string& data);

// proof = HMAC-SHA256(PBKDF2-HMAC-SHA256(password, salt, iterations, 32),
//                     "login" 0x00 user 0x00 nonce 0x00 seq)
bool LoginProof(const std::string& password, const std::string& user, const std::string& salt, int iterations,
                const std::string& nonce, int64_t seq, std::string& proof);

struct SealedBox
{
    std::string peerKey; // our ephemeral X25519 public key, 32 bytes
    std::string box;     // AES-256-GCM ciphertext followed by the 16-byte tag
};

// Seals plain to the device's raw 32-byte X25519 public key: ephemeral X25519, HKDF-SHA256
// (salt = peer key || device key, info "multidev seal v1") to a 32-byte key and 12-byte IV,
// AES-256-GCM with aad. False for a key that is not 32 bytes or a low-order key.
bool SealToDevice(const std::string& deviceKey, const std::string& aad, const std::string& plain,
                  SealedBox& out);

// Wipes a secret held in a string.
void Wipe(std::string& secret);

} // namespace multidev
