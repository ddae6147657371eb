#pragma once
// Hashing, Base64 and randomness for the UsernameToken and message ids (OpenSSL EVP).

#include <cstdint>
#include <string>
#include <vector>

namespace onvif
{

// Empty when the hash cannot be computed.
std::vector<uint8_t> Sha1(const std::string& data);
std::string Base64Encode(const uint8_t* data, size_t size);
inline std::string Base64Encode(const std::vector<uint8_t>& data)
{
    return Base64Encode(data.data(), data.size());
}
// False for text that is not canonical Base64 (whitespace is not accepted either).
bool Base64Decode(const std::string& text, std::vector<uint8_t>& out);
// Cryptographically random bytes; false when the generator fails.
bool RandomBytes(uint8_t* out, size_t size);
// "urn:uuid:" + a random (version 4) UUID.
std::string NewMessageId();
// Base64(SHA1(nonce + created + password)) of the UsernameToken profile; empty when hashing fails.
std::string PasswordDigest(const std::vector<uint8_t>& nonce, const std::string& created,
                           const std::string& password);

} // namespace onvif
