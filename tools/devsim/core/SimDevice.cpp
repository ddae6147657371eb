/*
 * Keeps the state of one simulated device behind a mutex and hands out copies of it. Protocol code
 * reads through snapshot() or the small getters and writes through update(), setOp() and the login
 * and reboot methods, while JSON input comes in by applyJson() and goes out by toJson(). The mutex
 * is not recursive, so a method that calls another locking method must have released it first;
 * checkLogin() and toJson() are built around that.
 */
#include "SimDevice.h"

SimDevice::SimDevice(SimDeviceState initial) : m_state(std::move(initial)) {}

SimDeviceState SimDevice::snapshot() const
{
    // The copy is made under the lock, so its fields belong together; later changes do not show in
    // it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void SimDevice::update(const std::function<void(SimDeviceState&)>& f)
{
    // The lock covers the whole of f, so other threads see several changed fields as one step.
    std::lock_guard<std::mutex> lock(m_mutex);
    f(m_state);
}

std::string SimDevice::ip() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.ip;
}

std::string SimDevice::mac() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.mac;
}

std::string SimDevice::op(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A missing key reads as an empty string, so callers cannot tell it from a stored empty value.
    auto it = m_state.ops.find(key);
    return it == m_state.ops.end() ? std::string() : it->second;
}

void SimDevice::setOp(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.ops[key] = value;
}

bool SimDevice::checkLogin(const std::string& user, const std::string& password)
{
    bool match;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        match = user == m_state.user && password == m_state.password;
    }
    return loginAttempt(match);
}

bool SimDevice::loginAttempt(bool credentialsOk)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before the credentials: a locked device refuses the right password too and leaves the
    // counter alone.
    if (m_state.locked)
        return false;
    if (credentialsOk)
    {
        // A success clears the count, so the lockout works on failures in a row.
        m_state.failedLogins = 0;
        return true;
    }
    ++m_state.failedLogins;
    // With lockoutAfter 3, failures one and two leave the login open and the third locks it.
    // Setting "locked" to false does not reset the counter: the next failure makes it 4 and locks
    // again, unless a success or a new "failed_logins" value comes first.
    if (m_state.faults.lockoutAfter > 0 && m_state.failedLogins >= m_state.faults.lockoutAfter)
        m_state.locked = true;
    return false;
}

void SimDevice::startReboot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The end of the window is fixed here, so a later change of rebootWindowMs counts from the
    // next reboot. The steady clock keeps the window right when the host's time is changed.
    m_rebootUntil =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_state.faults.rebootWindowMs);
    // operator[] creates an empty entry on the first reboot, which becomes "1", then "2" and so
    // on. It lives in ops as text, so op("reboots") can read it.
    auto& count = m_state.ops["reboots"];
    count = std::to_string(count.empty() ? 1 : std::stoi(count) + 1);
}

bool SimDevice::rebooting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_rebootUntil starts at the clock's epoch, so a device that has not been rebooted reports
    // false.
    return std::chrono::steady_clock::now() < m_rebootUntil;
}

void SimDevice::logRequest(const std::string& side, const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keeps counting when old log entries are dropped: after 300 requests the count is 300 and the
    // log holds 256.
    ++m_requests;
    m_log.push_back(side + " " + what);
    if (m_log.size() > 256)
        m_log.pop_front();
}

std::vector<std::string> SimDevice::requestLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

uint64_t SimDevice::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

Json::Value SimDevice::toJson() const
{
    // Works on a copy and holds no lock here, because rebooting() and requestCount() below lock
    // for themselves. Those two values can therefore be slightly newer than the rest.
    SimDeviceState s = snapshot();
    Json::Value v(Json::objectValue);
    v["ip"] = s.ip;
    v["mac"] = s.mac;
    v["netmask"] = s.netmask;
    v["gateway"] = s.gateway;
    v["dns1"] = s.dns1;
    v["dns2"] = s.dns2;
    v["net_mode"] = s.netMode;
    v["media_port"] = s.mediaPort;
    v["web_port"] = s.webPort;
    v["https_port"] = s.httpsPort;
    v["rtsp_port"] = s.rtspPort;
    v["dev_id"] = s.devId;
    v["model"] = s.model;
    v["dev_type"] = s.devTypeText;
    // The cast names one of the overloaded Value constructors, whatever type int64_t stands for on
    // the platform.
    v["dev_type_code"] = Json::Int64(s.devTypeCode);
    v["software_version"] = s.softwareVersion;
    v["manufacturer"] = s.manufacturer;
    v["channels"] = s.channels;
    v["name"] = s.name;
    v["device_class"] = s.deviceClass;
    v["prod_date"] = s.prodDate;
    v["ipv6"] = s.ipv6;
    v["alarm_in"] = s.alarmIn;
    v["alarm_out"] = s.alarmOut;
    v["two_way_talk"] = s.twoWayTalk;
    v["login_iterations"] = s.loginIterations;
    v["activated"] = s.activated;
    v["user"] = s.user;
    // The simulator's own state, read back by tests; never written to the request log.
    v["password"] = s.password;
    v["zovad"] = s.zovad;
    v["onvif"] = s.onvif;
    v["multidev"] = s.multidev;
    v["http"] = s.http;
    v["https"] = s.https;
    v["failed_logins"] = s.failedLogins;
    v["locked"] = s.locked;
    // Faults are nested in this output, but applyJson() takes them flat: "silence", not
    // "faults.silence".
    Json::Value f(Json::objectValue);
    f["silence"] = s.faults.silence;
    f["delay_ms"] = s.faults.delayMs;
    f["drop_mid_reply"] = s.faults.dropMidReply;
    f["malformed_reply"] = s.faults.malformedReply;
    f["wrong_kinds"] = s.faults.wrongKinds;
    f["lockout_after"] = s.faults.lockoutAfter;
    f["reboot_window_ms"] = s.faults.rebootWindowMs;
    f["clock_skew_s"] = s.faults.clockSkewS;
    v["faults"] = f;
    // The matching input form is a key with the prefix "op.".
    Json::Value ops(Json::objectValue);
    for (const auto& kv : s.ops)
        ops[kv.first] = kv.second;
    v["ops"] = ops;
    v["rebooting"] = rebooting();
    v["requests"] = Json::UInt64(requestCount());
    return v;
}

namespace
{

// The type of the target field picks the overload and so the JSON kind that is accepted. Nothing
// is converted: the string "80" is refused for a port. On a mismatch the target keeps its value.
bool Take(const Json::Value& v, std::string& out)
{
    if (!v.isString())
        return false;
    out = v.asString();
    return true;
}

// A number outside the range of int is refused here, not cut down.
bool Take(const Json::Value& v, int& out)
{
    if (!v.isInt())
        return false;
    out = v.asInt();
    return true;
}

// Takes what the int overload cannot hold, such as 5000000000.
bool Take(const Json::Value& v, int64_t& out)
{
    if (!v.isInt64())
        return false;
    out = v.asInt64();
    return true;
}

bool Take(const Json::Value& v, bool& out)
{
    if (!v.isBool())
        return false;
    out = v.asBool();
    return true;
}

} // namespace

// Handles one key under the lock. "ip" and "mac" are left out and come back as unknown keys,
// because SimFleet indexes devices by them; an address moves through SimFleet::changeIp().
bool SimDevice::applyJson(const std::string& key, const Json::Value& value, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDeviceState& s = m_state;
    // Two flags keep the error texts apart: known with a failed Take() is a wrong kind, not known
    // is a bad key.
    bool ok = false;
    bool known = true;
    if (key == "netmask")
        ok = Take(value, s.netmask);
    else if (key == "gateway")
        ok = Take(value, s.gateway);
    else if (key == "dns1")
        ok = Take(value, s.dns1);
    else if (key == "dns2")
        ok = Take(value, s.dns2);
    else if (key == "net_mode")
        ok = Take(value, s.netMode);
    else if (key == "media_port")
        ok = Take(value, s.mediaPort);
    else if (key == "web_port")
        ok = Take(value, s.webPort);
    else if (key == "https_port")
        ok = Take(value, s.httpsPort);
    else if (key == "rtsp_port")
        ok = Take(value, s.rtspPort);
    else if (key == "dev_id")
        ok = Take(value, s.devId);
    else if (key == "model")
        ok = Take(value, s.model);
    else if (key == "dev_type")
        ok = Take(value, s.devTypeText);
    else if (key == "dev_type_code")
        ok = Take(value, s.devTypeCode);
    else if (key == "software_version")
        ok = Take(value, s.softwareVersion);
    else if (key == "manufacturer")
        ok = Take(value, s.manufacturer);
    else if (key == "channels")
        ok = Take(value, s.channels);
    else if (key == "name")
        ok = Take(value, s.name);
    else if (key == "device_class")
        ok = Take(value, s.deviceClass);
    else if (key == "prod_date")
        ok = Take(value, s.prodDate);
    else if (key == "ipv6")
        ok = Take(value, s.ipv6);
    else if (key == "alarm_in")
        ok = Take(value, s.alarmIn);
    else if (key == "alarm_out")
        ok = Take(value, s.alarmOut);
    else if (key == "two_way_talk")
        ok = Take(value, s.twoWayTalk);
    else if (key == "login_iterations")
        ok = Take(value, s.loginIterations) && s.loginIterations >= 0 && s.loginIterations <= 1000000;
    else if (key == "activated")
        ok = Take(value, s.activated);
    else if (key == "user")
        ok = Take(value, s.user);
    else if (key == "password")
        ok = Take(value, s.password);
    else if (key == "zovad")
        ok = Take(value, s.zovad);
    else if (key == "onvif")
        ok = Take(value, s.onvif);
    else if (key == "multidev")
        ok = Take(value, s.multidev);
    else if (key == "http")
        ok = Take(value, s.http);
    else if (key == "https")
        ok = Take(value, s.https);
    else if (key == "locked")
        ok = Take(value, s.locked);
    else if (key == "failed_logins")
        ok = Take(value, s.failedLogins);
    else if (key == "silence")
        ok = Take(value, s.faults.silence);
    else if (key == "delay_ms")
        ok = Take(value, s.faults.delayMs);
    else if (key == "drop_mid_reply")
        ok = Take(value, s.faults.dropMidReply);
    else if (key == "malformed_reply")
        ok = Take(value, s.faults.malformedReply);
    else if (key == "wrong_kinds")
        ok = Take(value, s.faults.wrongKinds);
    else if (key == "lockout_after")
        ok = Take(value, s.faults.lockoutAfter);
    else if (key == "reboot_window_ms")
        ok = Take(value, s.faults.rebootWindowMs);
    else if (key == "clock_skew_s")
        ok = Take(value, s.faults.clockSkewS);
    else if (key.compare(0, 3, "op.") == 0 && value.isString())
    {
        // Drops the "op." prefix: "op.tls.plain_too" is stored as "tls.plain_too", the name op()
        // is asked for. The value has to be a JSON string, since ops maps text to text.
        s.ops[key.substr(3)] = value.asString();
        ok = true;
    }
    else
        known = false;
    if (!known)
        error = "unknown key " + key;
    else if (!ok)
        error = "wrong kind for " + key;
    return ok;
}
