// The simulated devices' side of the crypto (OpenSSL 3 EVP), written apart from the program's and
// the library's so that both are checked against an independent peer.
#pragma once

#include <string>

namespace simcrypto
{

std::string B64Encode(const std::string& bytes);
// Strict: false for anything but padded standard Base64.
bool B64Decode(const std::string& text, std::string& bytes);
std::string Random(size_t bytes);

bool Pbkdf2(const std::string& password, const std::string& salt, int iterations, size_t length,
            std::string& out);
std::string Hmac(const std::string& key, const std::string& data);
bool Equal(const std::string& a, const std::string& b); // constant time for equal lengths

struct KeyPair
{
    std::string priv; // raw 32 bytes
    std::string pub;  // raw 32 bytes
};
KeyPair X25519Generate();
// 32-byte shared secret; false for a bad or low-order peer key.
bool X25519Shared(const std::string& priv, const std::string& peerPub, std::string& shared);

// Opens a box of the multi-device activation and update frames: X25519 with the sender's
// ephemeral key, HKDF-SHA256 (salt = peer key || own public key, info "multidev seal v1") to
// key and IV, AES-256-GCM (ciphertext || tag) with aad.
bool OpenSealed(const KeyPair& own, const std::string& peerKey, const std::string& aad,
                const std::string& box, std::string& plain);

// The new-password encryption of the devices' HTTP interface: HKDF-Expand only (PRK = shared
// secret) with info "expand key" (32 bytes) and "expand keyexpand iv" (12 bytes), AES-256-GCM
// over ciphertext || IV || tag.
bool OpenEncPassword(const std::string& devicePriv, const std::string& peerPub, const std::string& blob,
                     std::string& plain);

} // namespace simcrypto
