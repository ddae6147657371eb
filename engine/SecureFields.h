#pragma once

#include "engine/DeviceHttp.h"

#include <json/value.h>

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class HttpClient;

// Base64 of RFC 4648 (standard alphabet, "=" padding), without line breaks, for any length.
// A null input prints "Wrong buffer" and gives an empty text.
std::string Base64Encode(const void* data, size_t length);
std::string Base64Encode(const std::string& bytes);
// Decoding stops at the first character outside the alphabet (the padding included); a null
// input prints "Wrong src" and gives no bytes.
std::string Base64Decode(const char* text, size_t length);
std::string Base64Decode(const std::string& text);

// The secondary authentication and the new-password encryption of the devices' HTTP interface,
// and the transfer-key (salt) request both start from. Every operation that proves the login
// password again or sends a new password goes through here.
//
// Every function refuses rather than send something undefined: a false return leaves the out
// texts empty, and no caller sends a request with them. Derived keys, shared secrets and private
// keys are wiped before the functions return.
namespace SecureFields
{

// What a device may ask of the key derivation; more would block the worker (or the GUI thread
// of the in-place operations) for minutes, a larger salt is no real salt.
constexpr int kMaxIterations = 10000000;
constexpr size_t kMaxSaltBytes = 64;
// The devices decrypt at most this many password bytes.
constexpr size_t kMaxPlainBytes = 127;
constexpr size_t kX25519KeyBytes = 32;
constexpr size_t kGcmIvBytes = 12;
constexpr size_t kGcmTagBytes = 16;

// The text as Latin-1 bytes; false when a character has no Latin-1 byte (the device would get
// another text than the user typed).
bool ToLatin1Exact(const QString& text, std::string& latin1);

// Base64 of PBKDF2-HMAC-SHA256 (password, Base64Decode(saltBase64), iterations), as long as the
// salt. False for an iteration count outside 1..kMaxIterations, a salt that decodes to nothing
// or to more than kMaxSaltBytes, or a failed derivation.
bool MakeSecondaryAuthCipher(const std::string& passwordLatin1, const std::string& saltBase64, int iterations,
                             std::string& cipher);

// An X25519 key pair, raw keys; the destructor wipes the private key.
struct X25519KeyPair
{
    X25519KeyPair() = default;
    X25519KeyPair(const X25519KeyPair&) = delete;
    X25519KeyPair& operator=(const X25519KeyPair&) = delete;
    ~X25519KeyPair();

    std::array<uint8_t, kX25519KeyBytes> priv{};
    std::array<uint8_t, kX25519KeyBytes> pub{};
};
// A fresh pair (a few attempts, never an endless loop); false when none could be made.
bool GenerateKeyPair(X25519KeyPair& pair);
// The public key of a given private key (the known-answer tests fix the pair).
bool KeyPairFromPrivate(const uint8_t* priv, size_t length, X25519KeyPair& pair);

// ---- primitives on OpenSSL 3 EVP (each pinned by published known answers)
// PBKDF2-HMAC-SHA256 of RFC 8018; false for iterations below 1 or a failed derivation.
bool Pbkdf2Sha256(const std::string& password, const uint8_t* salt, size_t saltLength, int iterations,
                  uint8_t* out, size_t outLength);
// HKDF-Expand of RFC 5869 with SHA-256, the pseudo-random key given (no extract step).
bool HkdfExpandSha256(const uint8_t* prk, size_t prkLength, const std::string& info, uint8_t* out,
                      size_t outLength);
// X25519 of our private key and the peer's raw public key; false for a key of another size or
// one that gives no secret (low order).
bool X25519Shared(const X25519KeyPair& own, const uint8_t* peer, size_t peerLength,
                  std::array<uint8_t, kX25519KeyBytes>& secret);
// AES-256-GCM without additional data; the cipher text is as long as the plain text.
bool AesGcmSeal(const uint8_t* key, const uint8_t* iv, const std::string& plain, std::string& cipherText,
                std::array<uint8_t, kGcmTagBytes>& tag);

// Encrypts the new password to the device's public key with a fresh key pair of ours:
// shared secret = X25519 (own private key, device key); AES key = HKDF-Expand-SHA256 (secret,
// "expand key", 32); IV = HKDF-Expand-SHA256 (secret, "expand key" "expand iv", 12);
// cipher = Base64 (AES-256-GCM cipher text, IV, 16-byte tag); ownPublicKey = Base64 of our raw
// public key. False for an empty password or one above kMaxPlainBytes, a device key that does
// not decode to exactly 32 bytes, a failed key agreement (a low-order key) or a failed
// encryption.
bool EncryptForDevice(const std::string& plainLatin1, const std::string& devicePublicKeyBase64,
                      std::string& ownPublicKey, std::string& cipher);
// The same with a given key pair.
bool EncryptWithKeyPair(const X25519KeyPair& own, const std::string& plainLatin1,
                        const std::string& devicePublicKeyBase64, std::string& ownPublicKey,
                        std::string& cipher);

// ---- transfer keys
constexpr const char* kTransKeyPath = "/API/Maintenance/TransKey/Get";
// The two fixed bodies: the salt only, or the salt and the device's public key.
constexpr const char* kSaltBody = "{\"data\":{\"type\":[\"base_salt\"]}}";
constexpr const char* kSaltAndKeyBody = "{\"data\":{\"type\":[\"base_salt\",\"base_x_public\"]}}";

// "data"."Key_lists" of a transfer-key reply. Each seq may be used once, in the request the
// device issued it for.
struct SaltReply
{
    std::string salt; // Base64
    int iterations = 0;
    int64_t seq = 0;
    std::string publicKey; // Base64, with the public key only
    int64_t keySeq = 0;
};

// Reads a parsed transfer-key reply: false when a value has the wrong kind (a "seq" or "iter"
// sent as a text) or an element asked for is missing. out is empty then.
bool ReadSaltReply(const JsonReply& reply, bool withPublicKey, SaltReply& out);
// Posts the salt request and reads its reply; false also when it did not arrive (HTTP 200 and
// JSON).
bool RequestSalt(HttpClient& client, const DeviceWebTarget& target, bool withPublicKey, SaltReply& out);
bool RequestSalt(const DeviceWebTarget& target, bool withPublicKey, SaltReply& out);

// {"cipher": cipher, "seq": seq}: the member "base_secondary_authentication" inside "data".
Json::Value SecondaryAuthMember(const std::string& cipher, int64_t seq);
// {"seq": seq, "cipher": "0" cipher, "peer_key": "0" ownPublicKey}: the member
// "base_enc_password" inside the account's object.
Json::Value EncPasswordMember(int64_t seq, const std::string& cipher, const std::string& ownPublicKey);

// A fresh salt and the authentication member made from it, for the requests that prove the
// login password (reboot, reset, upgrade, parameter files, login-page sub-pages). False when
// the salt request failed or the derivation was refused; member stays null then.
bool MakeSecondaryAuth(HttpClient& client, const DeviceWebTarget& target, const std::string& passwordLatin1,
                       Json::Value& member);
bool MakeSecondaryAuth(const DeviceWebTarget& target, const std::string& passwordLatin1, Json::Value& member);

} // namespace SecureFields
