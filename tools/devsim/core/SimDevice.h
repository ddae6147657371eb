// One simulated device: configuration and mutable state under its own mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

// Faults a test can switch on per device.
struct SimFaults
{
    bool silence = false;        // answer nothing at all
    int delayMs = 0;             // wait before every reply
    bool dropMidReply = false;   // send half a reply, then close
    bool malformedReply = false; // send a reply that does not parse
    bool wrongKinds = false;     // JSON replies carry values of the wrong kind
    int lockoutAfter = 0;        // lock the login after this many failures (0 = never)
    int rebootWindowMs = 3000;   // offline time after a reboot or an upgrade
    int clockSkewS = 0;          // device clock offset against the host
};

struct SimDeviceState
{
    // identity and network
    std::string ip;  // 127.x.y.z
    std::string mac; // "02:5A:00:00:00:01"
    std::string netmask = "255.0.0.0";
    std::string gateway = "127.0.0.254";
    std::string dns1 = "127.0.0.53";
    std::string dns2;
    int netMode = 2; // 0 DHCP, 2 static
    int mediaPort = 9000;
    int webPort = 80;
    int httpsPort = 443;
    int rtspPort = 554;
    std::string devId; // multi-device id text
    // product
    std::string model = "SIM-IPC";
    std::string devTypeText = "IPC";
    int64_t devTypeCode = 1;
    std::string softwareVersion = "V1.0.0";
    std::string manufacturer = "SIM";
    int channels = 1;
    std::string name;     // device name
    int deviceClass = 1;  // low nibble of byte 5 of the information block
    std::string prodDate; // "YYYY-MM-DD", empty = not announced
    std::string ipv6;     // IPv6 address text, empty = none
    int alarmIn = 0, alarmOut = 0;
    bool twoWayTalk = false;
    int loginIterations = 0; // key-derivation count of the login proofs; 0 = the devsim default
    // credentials
    bool activated = true;
    std::string user = "admin";
    std::string password = "Admin1234";
    // protocols served
    bool zovad = true, onvif = true, multidev = true, http = true, https = false;
    SimFaults faults;
    // login bookkeeping
    int failedLogins = 0;
    bool locked = false;
    // operation state added by the protocol sides ("stream.570", "fw.bytes", ...)
    std::map<std::string, std::string> ops;
};

class SimDevice
{
public:
    explicit SimDevice(SimDeviceState initial);

    SimDeviceState snapshot() const;
    // Runs f on the state under the device mutex; f must not call back into this device.
    void update(const std::function<void(SimDeviceState&)>& f);
    std::string ip() const;
    std::string mac() const;

    std::string op(const std::string& key) const;
    void setOp(const std::string& key, const std::string& value);

    // Counts a login attempt against the lockout fault; true when the credentials matched
    // and the device is not locked.
    bool checkLogin(const std::string& user, const std::string& password);
    // The same bookkeeping when the side checked the credentials itself (a password proof).
    bool loginAttempt(bool credentialsOk);
    // Goes offline for the reboot window.
    void startReboot();
    bool rebooting() const;

    // Request log: short descriptions, never secrets. Keeps the last 256 entries.
    void logRequest(const std::string& side, const std::string& what);
    std::vector<std::string> requestLog() const;
    uint64_t requestCount() const;

    Json::Value toJson() const;
    // Applies a field from a fleet file or the control socket; false for an unknown key
    // or a value of the wrong kind.
    bool applyJson(const std::string& key, const Json::Value& value, std::string& error);

private:
    mutable std::mutex m_mutex;
    SimDeviceState m_state;
    std::chrono::steady_clock::time_point m_rebootUntil{};
    std::deque<std::string> m_log;
    uint64_t m_requests = 0;
};
