// The set of simulated devices of one devsim process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SimDevice.h"

struct SimFleetOptions
{
    int count = 0;                    // generated devices (after those of the fleet file)
    std::string baseIp = "127.0.1.1"; // first generated address
    std::string fleetFile;            // JSON fleet file, optional
    std::string password;             // default password override, optional
    int notActivatedEvery = 0;        // every n-th generated device starts not activated
    uint16_t zovadPort = 35601;       // private-protocol discovery port
};

class SimFleet
{
public:
    // Loads the fleet file and generates the devices; false with an error text on failure.
    bool load(const SimFleetOptions& options, std::string& error);

    const SimFleetOptions& options() const { return m_options; }
    const std::vector<std::shared_ptr<SimDevice>>& devices() const { return m_devices; }
    size_t size() const { return m_devices.size(); }

    std::shared_ptr<SimDevice> findByIp(const std::string& ip) const;
    std::shared_ptr<SimDevice> findByMac(const std::string& mac) const; // case-insensitive
    std::shared_ptr<SimDevice> findByDevId(const std::string& devId) const;
    // ip, mac or dev id
    std::shared_ptr<SimDevice> find(const std::string& key) const;

    // Moves a device to a new address and keeps the index right.
    bool changeIp(const std::shared_ptr<SimDevice>& device, const std::string& newIp, std::string& error);

    Json::Value toJson() const;

    // Events a test sends to a device ("alarm 113", "close"); each side acts on those it knows.
    using EventListener = std::function<void(const std::shared_ptr<SimDevice>&, const std::string&)>;
    void addEventListener(EventListener listener);
    void postEvent(const std::shared_ptr<SimDevice>& device, const std::string& event);

    // base + n, skipping .0 and .255; empty when the address would leave 127/8.
    static std::string AddressAt(const std::string& base, int n);
    static std::string MacAt(int n);

private:
    void addDevice(SimDeviceState state);

    SimFleetOptions m_options;
    std::vector<std::shared_ptr<SimDevice>> m_devices;
    mutable std::mutex m_indexMutex;
    std::unordered_map<std::string, std::shared_ptr<SimDevice>> m_byIp;
    std::unordered_map<std::string, std::shared_ptr<SimDevice>> m_byMac;
    std::unordered_map<std::string, std::shared_ptr<SimDevice>> m_byDevId;
    std::mutex m_listenerMutex;
    std::vector<EventListener> m_listeners;
};
