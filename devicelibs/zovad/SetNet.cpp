#include "SetNet.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include "BoundedText.h"
#include "ByteOrder.h"
#include "Channel.h"
#include "Crypto.h"
#include "Frame.h"
#include "Messages.h"
#include "Timings.h"
#include "Tlv.h"

namespace zovad
{

namespace
{

uint32_t Be(const uint8_t a[4])
{
    return (uint32_t(a[0]) << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
}

bool ContiguousMask(uint32_t m)
{
    return m != 0 && ((~m + 1) & ~m) == 0;
}

} // namespace

bool ValidNetworkChange(const NewDevInfoRecord& rec)
{
    if (devlib::ReadField(rec.mac, sizeof rec.mac).empty())
        return false;
    if (rec.mediaPort < 0 || rec.mediaPort > 65535 || rec.webPort < 0 || rec.webPort > 65535)
        return false;
    if (rec.netMode == 0)
        return true; // DHCP: the addresses are not used
    uint32_t ip = Be(rec.newIp), mask = Be(rec.netmask), gw = Be(rec.gateway);
    if (!ContiguousMask(mask) || ip == 0 || (ip >> 24) == 0 || (ip >> 28) >= 14)
        return false;
    if (mask != 0xFFFFFFFFu && mask != 0xFFFFFFFEu)
    {
        uint32_t host = ip & ~mask;
        if (host == 0 || host == ~mask)
            return false; // network or broadcast address
    }
    if (gw != 0 && (gw == ip || (gw & mask) != (ip & mask)))
        return false;
    return true;
}

int ChangeNetwork(Library& lib, const NewDevInfoRecord& rec)
{
    if (!ValidNetworkChange(rec))
        return 0;
    const std::string mac = devlib::ReadField(rec.mac, sizeof rec.mac);
    std::string user = devlib::ReadField(rec.user, sizeof rec.user - 1);
    std::string password = devlib::ReadField(rec.password, sizeof rec.password - 1);
    // Every secret of this exchange is wiped on every way out.
    devlib::ScopedWipe wipe;
    wipe.add(password);

    asio::io_context io;
    asio::ip::udp::socket sock(io);
    asio::error_code ec;
    sock.open(asio::ip::udp::v4(), ec);
    sock.set_option(asio::socket_base::broadcast(true), ec);
    sock.bind({asio::ip::address_v4::any(), 0}, ec);
    if (ec)
        return 0;
    const Settings& settings = lib.settings();
    std::vector<asio::ip::udp::endpoint> targets;
    uint32_t cur = Be(rec.curIp);
    if (cur)
        targets.emplace_back(asio::ip::address_v4(cur), settings.port);
    for (const auto& t : LanTargets(settings))
        if (!t.multicast)
            targets.emplace_back(asio::ip::address_v4(t.address), t.port);

    devlib::X25519KeyPair keys;
    wipe.add(keys.priv);
    uint8_t nonce[16];
    if (!devlib::X25519Generate(keys) || !devlib::RandomBytes(nonce, sizeof nonce))
        return 0;
    FrameHeader h;
    h.type = kKeyRequest;
    TlvWriter kw;
    kw.str(tMac, mac).bytes(tNonce, nonce, 16).bytes(tPubKey, keys.pub.data(), 32);
    auto keyRequest = EncodeFrame(h, kw.data());

    auto sendAll = [&](const std::vector<uint8_t>& frame, const asio::ip::udp::endpoint* first)
    {
        if (first)
            sock.send_to(asio::buffer(frame), *first, 0, ec);
        for (const auto& t : targets)
            sock.send_to(asio::buffer(frame), t, 0, ec);
    };
    // Waits for a frame of the given type that names our MAC and nonce.
    uint8_t buf[4096];
    asio::ip::udp::endpoint from;
    auto wait = [&](uint16_t type, int ms, FrameHeader& rh, std::vector<uint8_t>& payload)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;)
        {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now())
                               .count());
            if (left <= 0)
                return false;
            pollfd p{sock.native_handle(), POLLIN, 0};
            if (::poll(&p, 1, left) <= 0)
                continue;
            size_t n = sock.receive_from(asio::buffer(buf), from, 0, ec);
            if (ec || !DecodeFrame(buf, n, rh, payload) || rh.type != type)
                continue;
            TlvReader r;
            std::string m;
            const uint8_t* nn = nullptr;
            size_t nl = 0;
            if (r.parse(payload) && r.str(tMac, m, 31) && m == mac && r.bytes(tNonce, nn, nl) && nl == 16 &&
                std::memcmp(nn, nonce, 16) == 0)
                return true;
        }
    };

    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&]
    {
        return int(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
    };
    FrameHeader rh;
    std::vector<uint8_t> payload;
    bool haveKey = false;
    while (!haveKey && elapsed() < kKeyRequestWindowMs)
    {
        sendAll(keyRequest, nullptr);
        haveKey = wait(kKeyReply, kKeyRequestRetryMs, rh, payload);
    }
    if (!haveKey)
        return 0;
    asio::ip::udp::endpoint device = from;
    TlvReader kr;
    const uint8_t *devPub = nullptr, *devNonce = nullptr, *salt = nullptr;
    size_t pubLen = 0, dnLen = 0, saltLen = 0;
    uint32_t iterations = 0;
    if (!kr.parse(payload) || !kr.bytes(tPubKey, devPub, pubLen) || !kr.bytes(tDevNonce, devNonce, dnLen) ||
        dnLen != 16 || !kr.bytes(tSalt, salt, saltLen) || saltLen < 16 || saltLen > 64 ||
        !kr.u32(tIter, iterations) || iterations < kMinIterations || iterations > kMaxIterations)
        return 0;
    uint8_t devNonceCopy[16];
    std::memcpy(devNonceCopy, devNonce, 16);
    std::array<uint8_t, 32> secret{}, pwKey{}, proof{};
    uint8_t okm[44];
    wipe.add(secret).add(pwKey).add(proof).add(okm, sizeof okm);
    uint8_t hkdfSalt[32];
    std::memcpy(hkdfSalt, nonce, 16);
    std::memcpy(hkdfSalt + 16, devNonceCopy, 16);
    if (!devlib::X25519Derive(keys.priv, devPub, pubLen, secret) ||
        !devlib::HkdfSha256(secret.data(), 32, hkdfSalt, 32, "zovad setnet v1", okm, sizeof okm) ||
        !PasswordKey(password, salt, saltLen, iterations, pwKey) ||
        !SetNetProof(pwKey, nonce, devNonceCopy, mac, user, proof))
        return 0;

    TlvWriter inner;
    inner.str(tUser, user)
        .bytes(tProof, proof.data(), 32)
        .bytes(tCurIp, rec.curIp, 4)
        .bytes(tNewIp, rec.newIp, 4)
        .bytes(tNewMask, rec.netmask, 4)
        .bytes(tNewGateway, rec.gateway, 4)
        .bytes(tNewDns1, rec.dns1, 4)
        .bytes(tNewDns2, rec.dns2, 4)
        .u32(tMediaPort, uint32_t(rec.mediaPort))
        .u32(tWebPort, uint32_t(rec.webPort))
        .u8(tNetMode, rec.netMode)
        .u32(tLibValue, uint32_t(rec.libValue))
        .u64(tDevTypeCode, uint64_t(rec.devTypeCode));
    devlib::Bytes sealed;
    if (!devlib::AesGcmSeal(okm, okm + 32, reinterpret_cast<const uint8_t*>(mac.data()), mac.size(),
                            inner.data().data(), inner.data().size(), sealed))
        return 0;
    FrameHeader sh;
    sh.type = kSetNet;
    TlvWriter sw;
    sw.str(tMac, mac)
        .bytes(tNonce, nonce, 16)
        .bytes(tDevNonce, devNonceCopy, 16)
        .bytes(tPubKey, keys.pub.data(), 32)
        .bytes(tSealed, sealed.data(), sealed.size());
    auto setFrame = EncodeFrame(sh, sw.data());
    // The device derives the password key before it answers, which takes a slow device a while:
    // its window starts with the first sealed change, not with the key request.
    start = std::chrono::steady_clock::now();
    while (elapsed() < kSetNetWindowMs)
    {
        sendAll(setFrame, &device);
        if (wait(kSetNetReply, kSetNetRetryMs, rh, payload))
        {
            Trace("network change %s: status %u", "by MAC", rh.status);
            return rh.status == 0 ? 1 : 0;
        }
    }
    return 0;
}

} // namespace zovad
