/*
 * Builds the set of devices from a JSON file and options, and finds them by address, MAC or id.
 * load() forms each device as a temporary SimDevice, applies the settings to it and passes the
 * finished state to addDevice(), which fills the list and the lookup maps. m_indexMutex guards the
 * maps, but devices(), size() and toJson() read the list without it, so load() has to finish
 * before other threads use the fleet. Events take a separate path, from postEvent() to the
 * registered listeners.
 */
#include "SimFleet.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include <json/reader.h>

namespace
{

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool IsLoopback(const std::string& ip)
{
    in_addr a{};
    // inet_pton() takes dotted IPv4 text and nothing else, so a host name or an empty string
    // fails. In host byte order the top byte is the first number of the address.
    return inet_pton(AF_INET, ip.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

bool ApplyObject(SimDevice& device, const Json::Value& obj, std::string& error)
{
    if (!obj.isObject())
    {
        error = "expected an object";
        return false;
    }
    for (const auto& key : obj.getMemberNames())
    {
        // makeState() has already used these two for a listed device, and applyJson() would reject
        // them as unknown.
        if (key == "ip" || key == "mac")
            continue;
        // Fault keys may be grouped or flat: {"faults": {"silence": true}} does the same as
        // {"silence": true}.
        if (key == "faults" && obj[key].isObject())
        {
            if (!ApplyObject(device, obj[key], error))
                return false;
            continue;
        }
        if (!device.applyJson(key, obj[key], error))
            return false;
    }
    return true;
}

} // namespace

std::string SimFleet::AddressAt(const std::string& base, int n)
{
    in_addr a{};
    if (inet_pton(AF_INET, base.c_str(), &a) != 1)
        return {};
    uint32_t v = ntohl(a.s_addr);
    for (int i = 0; i <= n; ++i)
    {
        if (i > 0)
            ++v;
        while ((v & 0xFF) == 0 || (v & 0xFF) == 0xFF)
            ++v;
    }
    if ((v >> 24) != 127)
        return {};
    a.s_addr = htonl(v);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string SimFleet::MacAt(int n)
{
    char text[18];
    // The last four bytes are n, high byte first: 258 gives 02:5A:00:00:01:02.
    std::snprintf(text, sizeof text, "02:5A:%02X:%02X:%02X:%02X", (n >> 24) & 0xFF, (n >> 16) & 0xFF,
                  (n >> 8) & 0xFF, n & 0xFF);
    return text;
}

void SimFleet::addDevice(SimDeviceState state)
{
    auto device = std::make_shared<SimDevice>(std::move(state));
    SimDeviceState s = device->snapshot();
    std::lock_guard<std::mutex> lock(m_indexMutex);
    // A repeated key replaces the older map entry while the list still grows; load() finds
    // duplicates by that difference.
    m_byIp[s.ip] = device;
    m_byMac[Lower(s.mac)] = device;
    if (!s.devId.empty())
        m_byDevId[s.devId] = device;
    m_devices.push_back(device);
}

bool SimFleet::load(const SimFleetOptions& options, std::string& error)
{
    m_options = options;
    Json::Value file(Json::objectValue);
    if (!options.fleetFile.empty())
    {
        std::ifstream in(options.fleetFile);
        if (!in)
        {
            error = "cannot open fleet file " + options.fleetFile;
            return false;
        }
        Json::CharReaderBuilder builder;
        std::string errs;
        if (!Json::parseFromStream(builder, in, &file, &errs) || !file.isObject())
        {
            error = "fleet file is not a JSON object: " + errs;
            return false;
        }
    }
    const Json::Value defaults = file.get("defaults", Json::Value(Json::objectValue));
    std::string base = file.get("base_ip", options.baseIp).asString();
    // An option counts as given when it differs from the built-in default.
    if (options.baseIp != SimFleetOptions().baseIp)
        base = options.baseIp; // the flag wins over the file
    int count = options.count > 0 ? options.count : file.get("count", 0).asInt();
    int notActivatedEvery = options.notActivatedEvery > 0 ? options.notActivatedEvery
                                                          : file.get("not_activated_every", 0).asInt();
    // The limit is for generated devices; those listed in the file are not counted.
    if (count < 0 || count > 5000)
    {
        error = "device count must be 0-5000";
        return false;
    }

    // Runs on over listed and generated devices: after two listed ones, the first generated is
    // Device-0003. makeState() reads it by reference, so it is raised after the call.
    int index = 0;
    auto makeState = [&](const std::string& ip, const std::string& mac)
    {
        SimDeviceState s;
        s.ip = ip;
        s.mac = mac;
        std::string hex;
        for (char c : mac)
            if (c != ':')
                hex += c;
        // The MAC without colons gives the id: 02:5A:00:00:00:01 becomes SIM025A00000001.
        s.devId = "SIM" + hex;
        char name[32];
        std::snprintf(name, sizeof name, "Device-%04d", index + 1);
        s.name = name;
        // Per-device product data, so that a test can tell the records apart.
        char date[16];
        // Index 13 gives 2020-02-14. The day stops at 28, so the date exists in any month.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2019 + index % 6, 1 + index % 12, 1 + index % 28);
        s.prodDate = date;
        char ipv6[48];
        std::snprintf(ipv6, sizeof ipv6, "fd00:5a::%x:%x", (index + 1) >> 16, (index + 1) & 0xFFFF);
        s.ipv6 = ipv6;
        s.alarmIn = index % 5;
        s.alarmOut = index % 3;
        s.twoWayTalk = index % 2 == 1;
        if (!options.password.empty())
            s.password = options.password;
        return s;
    };

    const Json::Value listed = file.get("devices", Json::Value(Json::arrayValue));
    if (!listed.isArray())
    {
        error = "\"devices\" must be an array";
        return false;
    }
    for (const auto& entry : listed)
    {
        if (!entry.isObject())
        {
            error = "device entries must be objects";
            return false;
        }
        // Without an address, a listed device is placed behind the generated block: with count 10,
        // generated ones use steps 0 to 9 and the first listed one step 10.
        std::string ip = entry.get("ip", AddressAt(base, count + index)).asString();
        std::string mac = entry.get("mac", MacAt(index + 1)).asString();
        if (!IsLoopback(ip))
        {
            error = "device address must be in 127/8: " + ip;
            return false;
        }
        SimDevice probe(makeState(ip, mac));
        // The entry comes second, so its values replace the defaults.
        if (!ApplyObject(probe, defaults, error) || !ApplyObject(probe, entry, error))
            return false;
        addDevice(probe.snapshot());
        ++index;
    }
    {
        // Check the defaults even when no device is generated.
        SimDevice probe(makeState("127.0.0.1", "00:00:00:00:00:00"));
        if (!ApplyObject(probe, defaults, error))
            return false;
    }
    for (int i = 0; i < count; ++i)
    {
        std::string ip = AddressAt(base, i);
        if (ip.empty())
        {
            error = "address plan leaves 127/8";
            return false;
        }
        SimDevice probe(makeState(ip, MacAt(index + 1)));
        if (!ApplyObject(probe, defaults, error))
            return false;
        // Counts generated devices, not index: with 3 it hits the third, sixth and so on. It runs
        // after the defaults and overrides their "activated".
        if (notActivatedEvery > 0 && (i + 1) % notActivatedEvery == 0)
            probe.update([](SimDeviceState& s) { s.activated = false; });
        addDevice(probe.snapshot());
        ++index;
    }
    std::lock_guard<std::mutex> lock(m_indexMutex);
    // Equal keys share one map entry, so a map smaller than the list means a duplicate. MACs that
    // differ in case count as equal.
    if (m_byIp.size() != m_devices.size() || m_byMac.size() != m_devices.size())
    {
        error = "fleet has duplicate addresses or MACs";
        return false;
    }
    return true;
}

std::shared_ptr<SimDevice> SimFleet::findByIp(const std::string& ip) const
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_byIp.find(ip);
    return it == m_byIp.end() ? nullptr : it->second;
}

std::shared_ptr<SimDevice> SimFleet::findByMac(const std::string& mac) const
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_byMac.find(Lower(mac));
    return it == m_byMac.end() ? nullptr : it->second;
}

std::shared_ptr<SimDevice> SimFleet::findByDevId(const std::string& devId) const
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_byDevId.find(devId);
    return it == m_byDevId.end() ? nullptr : it->second;
}

std::shared_ptr<SimDevice> SimFleet::find(const std::string& key) const
{
    // The three lookups lock for themselves, so no lock is held here. The address wins over the
    // MAC, and the MAC over the id.
    if (auto d = findByIp(key))
        return d;
    if (auto d = findByMac(key))
        return d;
    return findByDevId(key);
}

bool SimFleet::changeIp(const std::shared_ptr<SimDevice>& device, const std::string& newIp,
                        std::string& error)
{
    if (!IsLoopback(newIp))
    {
        error = "address must stay in 127/8";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_byIp.find(newIp);
    // A move to the device's own address is allowed.
    if (it != m_byIp.end() && it->second != device)
    {
        error = "address in use";
        return false;
    }
    // The erase needs the old address and so comes before the update. The index mutex is taken
    // first and the device mutex inside it; a function passed to update() must not call the
    // fleet's lookups, which would reverse that order.
    m_byIp.erase(device->ip());
    device->update([&](SimDeviceState& s) { s.ip = newIp; });
    m_byIp[newIp] = device;
    return true;
}

Json::Value SimFleet::toJson() const
{
    Json::Value v(Json::arrayValue);
    for (const auto& d : m_devices)
        v.append(d->toJson());
    return v;
}

void SimFleet::addEventListener(EventListener listener)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_listeners.push_back(std::move(listener));
}

void SimFleet::postEvent(const std::shared_ptr<SimDevice>& device, const std::string& event)
{
    std::vector<EventListener> listeners;
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        // Calls go to a copy with the lock released, so a listener may itself add a listener or
        // post an event.
        listeners = m_listeners;
    }
    for (auto& l : listeners)
        l(device, event);
}
