// The session's secure channel: X25519 key exchange, HKDF-SHA256 keys per direction,
// AES-256-GCM frames with the header as associated data and a strictly rising sequence.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Crypto.h"
#include "Frame.h"

namespace zovad
{

constexpr uint32_t kProtocolVersion = 1;
// The device announces the key-derivation count of the password proofs. Below the floor a proof
// captured by an impostor device (or a man in the middle of the unauthenticated key exchange)
// could be brute-forced offline in moments, so the login and the network change refuse it; above
// the ceiling a login would keep the library busy for seconds.
constexpr uint32_t kMinIterations = 10000;
constexpr uint32_t kMaxIterations = 1000000;

class Channel
{
public:
    // isClient picks which derived key is ours for sending.
    bool derive(bool isClient, const std::array<uint8_t, 32>& ourPriv, const uint8_t* peerPub, size_t peerLen,
                const uint8_t* clientNonce, const uint8_t* deviceNonce,
                const std::vector<uint8_t>& helloPayload, const std::vector<uint8_t>& replyPayload);
    bool ready() const { return m_ready; }
    const std::array<uint8_t, 32>& transcript() const { return m_transcript; }

    // Whole encrypted frame ready to send.
    std::vector<uint8_t> seal(uint16_t type, uint32_t status, const std::vector<uint8_t>& payload);
    // Opens the payload of a received frame; false for a bad tag, flag or sequence.
    bool open(const FrameHeader& h, const uint8_t rawHeader[kHeaderSize], const std::vector<uint8_t>& body,
              std::vector<uint8_t>& payload);

    ~Channel();

private:
    static void makeIv(const uint8_t base[12], uint32_t seq, uint8_t iv[12]);

    bool m_ready = false;
    uint8_t m_sendKey[32]{}, m_recvKey[32]{};
    uint8_t m_sendIv[12]{}, m_recvIv[12]{};
    uint32_t m_sendSeq = 0, m_recvSeq = 0;
    std::array<uint8_t, 32> m_transcript{};
};

// PBKDF2 of the password with the device's salt: the only form in which a password is used.
// Each returns false (and no key or proof) when the crypto library fails.
bool PasswordKey(const std::string& password, const uint8_t* salt, size_t saltLen, uint32_t iterations,
                 std::array<uint8_t, 32>& key);
// Login proof bound to the channel transcript and the user name.
bool LoginProof(const std::array<uint8_t, 32>& passwordKey, const std::array<uint8_t, 32>& transcript,
                const std::string& user, std::array<uint8_t, 32>& proof);
// Network-change proof bound to both nonces and the MAC.
bool SetNetProof(const std::array<uint8_t, 32>& passwordKey, const uint8_t* clientNonce,
                 const uint8_t* deviceNonce, const std::string& mac, const std::string& user,
                 std::array<uint8_t, 32>& proof);

} // namespace zovad
