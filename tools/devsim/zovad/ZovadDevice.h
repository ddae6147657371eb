// Per-device private-protocol logic of the simulator: keys, the information block and the
// parameter store (kept in the device's "ops" map as hex so tests can read it back).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Crypto.h"
#include "SimDevice.h"

namespace devsim
{

struct ZovadKeys
{
    devlib::X25519KeyPair pair; // long-term key for the network change
    std::array<uint8_t, 16> salt{};
    uint32_t iterations = 10000; // DEVSIM_ZOVAD_ITER overrides
    std::string keyFor;          // password the cached key belongs to
    uint32_t keyIterations = 0;  // and its count
    std::array<uint8_t, 32> passwordKey{};
    std::array<uint8_t, 16> pendingNonce{}; // device nonce of the last key request
    std::array<uint8_t, 16> pendingFor{};   // client nonce it answered
    bool havePending = false;
    std::array<uint8_t, 16> lastClientNonce{};
    uint32_t lastResult = 0;
    bool haveLast = false;
};

class ZovadDevice
{
public:
    explicit ZovadDevice(std::shared_ptr<SimDevice> device);

    SimDevice& sim() { return *m_device; }
    const std::shared_ptr<SimDevice>& simPtr() const { return m_device; }

    // The PBKDF2 key of the current password (cached).
    std::array<uint8_t, 32> passwordKey();
    std::array<uint8_t, 16> salt() const { return m_keys.salt; }
    uint32_t iterations() const;
    std::mutex& keyMutex() { return m_mutex; }
    ZovadKeys& keys() { return m_keys; }

    std::vector<uint8_t> infoBlock() const;
    // Parameter store. Single blocks, or header + items.
    bool query(int32_t type, std::vector<uint8_t>& header, std::vector<std::vector<uint8_t>>& items,
               std::vector<uint8_t>& block);
    // Returns a reply status (0 ok).
    uint32_t set(int32_t type, const std::vector<std::vector<uint8_t>>& items,
                 const std::vector<uint8_t>& block);

    std::string exportParams();
    bool importParams(const std::vector<uint8_t>& data);

private:
    std::vector<uint8_t> stored(const std::string& key) const;
    void store(const std::string& key, const std::vector<uint8_t>& bytes);
    std::vector<std::vector<uint8_t>> defaultItems(int32_t type) const;

    std::shared_ptr<SimDevice> m_device;
    std::mutex m_mutex;
    ZovadKeys m_keys;
};

} // namespace devsim
