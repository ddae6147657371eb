// What the multi-device side answers for one device: its search record, and the outcome of an
// activation or network update frame. No sockets here.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "SimCrypto.h"

class SimDevice;
class SimFleet;

class SimMultidevDevice
{
public:
    explicit SimMultidevDevice(std::shared_ptr<SimDevice> device);

    const std::shared_ptr<SimDevice>& device() const { return m_device; }
    std::string publicKeyB64() const { return simcrypto::B64Encode(m_keys.pub); }

    // The "device" member of a search or probe reply.
    Json::Value record(bool wrongKinds) const;
    // Whether the device answers a search with this filter.
    bool matchesSearch(const Json::Value& frame) const;
    // The result text of an activation or update frame; a repeated frame of one task gets the
    // same result again. An update that succeeds applies the settings and may move the device.
    std::string activate(const Json::Value& frame);
    std::string update(const Json::Value& frame, SimFleet& fleet);

private:
    bool open(const Json::Value& frame, const char* cmd, Json::Value& secrets) const;
    std::string cached(const std::string& task) const;

    std::shared_ptr<SimDevice> m_device;
    simcrypto::KeyPair m_keys;
    std::map<std::string, std::string> m_results; // task -> result
};
