#include "Channel.h"

#include <cstring>

namespace zovad
{

Channel::~Channel()
{
    devlib::SecureWipe(m_sendKey, sizeof m_sendKey);
    devlib::SecureWipe(m_recvKey, sizeof m_recvKey);
}

bool Channel::derive(bool isClient, const std::array<uint8_t, 32>& ourPriv, const uint8_t* peerPub,
                     size_t peerLen, const uint8_t* clientNonce, const uint8_t* deviceNonce,
                     const std::vector<uint8_t>& helloPayload, const std::vector<uint8_t>& replyPayload)
{
    std::array<uint8_t, 32> secret{};
    if (!devlib::X25519Derive(ourPriv, peerPub, peerLen, secret))
        return false;
    uint8_t salt[32];
    std::memcpy(salt, clientNonce, 16);
    std::memcpy(salt + 16, deviceNonce, 16);
    uint8_t okm[88];
    bool ok = devlib::HkdfSha256(secret.data(), secret.size(), salt, sizeof salt, "zovad session v1", okm,
                                 sizeof okm);
    devlib::SecureWipe(secret.data(), secret.size());
    if (!ok)
        return false;
    const uint8_t* c2sKey = okm;
    const uint8_t* s2cKey = okm + 32;
    const uint8_t* c2sIv = okm + 64;
    const uint8_t* s2cIv = okm + 76;
    std::memcpy(m_sendKey, isClient ? c2sKey : s2cKey, 32);
    std::memcpy(m_recvKey, isClient ? s2cKey : c2sKey, 32);
    std::memcpy(m_sendIv, isClient ? c2sIv : s2cIv, 12);
    std::memcpy(m_recvIv, isClient ? s2cIv : c2sIv, 12);
    devlib::SecureWipe(okm, sizeof okm);
    devlib::Sha256Stream t;
    t.update(helloPayload.data(), helloPayload.size());
    t.update(replyPayload.data(), replyPayload.size());
    if (!t.finish(m_transcript))
    {
        devlib::SecureWipe(m_sendKey, sizeof m_sendKey);
        devlib::SecureWipe(m_recvKey, sizeof m_recvKey);
        return false;
    }
    m_sendSeq = m_recvSeq = 0;
    m_ready = true;
    return true;
}

// XORs the sequence number, big-endian, into the last four bytes. For seq 258 (0x0102) iv[10] is
// changed by 1 and iv[11] by 2. GCM needs a different IV for each frame under one key, and a
// different seq provides it.
void Channel::makeIv(const uint8_t base[12], uint32_t seq, uint8_t iv[12])
{
    std::memcpy(iv, base, 12);
    iv[8] ^= uint8_t(seq >> 24);
    iv[9] ^= uint8_t(seq >> 16);
    iv[10] ^= uint8_t(seq >> 8);
    iv[11] ^= uint8_t(seq);
}

// Returns header plus sealed body, or an empty vector when encryption fails. The counter is raised
// before use, so the first frame has number 1, which is what open expects after derive.
std::vector<uint8_t> Channel::seal(uint16_t type, uint32_t status, const std::vector<uint8_t>& payload)
{
    FrameHeader h;
    h.type = type;
    h.flags = kFlagEncrypted;
    h.seq = ++m_sendSeq;
    h.status = status;
    // The 16 extra bytes are the GCM tag, so a payload of 100 gives length 116. The length must be
    // final before the header is encoded, because the encoded header is authenticated along with
    // the payload.
    h.length = uint32_t(payload.size() + 16);
    std::vector<uint8_t> out(kHeaderSize);
    EncodeHeader(h, out.data());
    uint8_t iv[12];
    makeIv(m_sendIv, h.seq, iv);
    devlib::Bytes sealed;
    if (!devlib::AesGcmSeal(m_sendKey, iv, out.data(), kHeaderSize, payload.data(), payload.size(), sealed))
        return {};
    out.insert(out.end(), sealed.begin(), sealed.end());
    return out;
}

// Only the next number in order is accepted, so repeated, skipped or reordered frames fail.
// rawHeader must be the bytes as received, as the tag covers them.
bool Channel::open(const FrameHeader& h, const uint8_t rawHeader[kHeaderSize],
                   const std::vector<uint8_t>& body, std::vector<uint8_t>& payload)
{
    if (!m_ready || !(h.flags & kFlagEncrypted) || h.seq != m_recvSeq + 1 || body.size() != h.length)
        return false;
    uint8_t iv[12];
    makeIv(m_recvIv, h.seq, iv);
    devlib::Bytes plain;
    if (!devlib::AesGcmOpen(m_recvKey, iv, rawHeader, kHeaderSize, body.data(), body.size(), plain))
        return false;
    // The counter moves only after the tag has been verified; otherwise a forged frame could make
    // the next genuine one fail.
    m_recvSeq = h.seq;
    payload = std::move(plain);
    return true;
}

bool PasswordKey(const std::string& password, const uint8_t* salt, size_t saltLen, uint32_t iterations,
                 std::array<uint8_t, 32>& key)
{
    return devlib::Pbkdf2Sha256(password, salt, saltLen, iterations, key.data(), key.size());
}

bool LoginProof(const std::array<uint8_t, 32>& passwordKey, const std::array<uint8_t, 32>& transcript,
                const std::string& user, std::array<uint8_t, 32>& proof)
{
    std::vector<uint8_t> msg;
    const char label[] = "zovad login";
    msg.insert(msg.end(), label, label + sizeof label - 1);
    msg.insert(msg.end(), transcript.begin(), transcript.end());
    msg.insert(msg.end(), user.begin(), user.end());
    return devlib::HmacSha256(passwordKey.data(), passwordKey.size(), msg.data(), msg.size(), proof);
}

bool SetNetProof(const std::array<uint8_t, 32>& passwordKey, const uint8_t* clientNonce,
                 const uint8_t* deviceNonce, const std::string& mac, const std::string& user,
                 std::array<uint8_t, 32>& proof)
{
    std::vector<uint8_t> msg;
    const char label[] = "zovad setnet";
    msg.insert(msg.end(), label, label + sizeof label - 1);
    msg.insert(msg.end(), clientNonce, clientNonce + 16);
    msg.insert(msg.end(), deviceNonce, deviceNonce + 16);
    msg.insert(msg.end(), mac.begin(), mac.end());
    msg.push_back(0);
    msg.insert(msg.end(), user.begin(), user.end());
    return devlib::HmacSha256(passwordKey.data(), passwordKey.size(), msg.data(), msg.size(), proof);
}

} // namespace zovad
