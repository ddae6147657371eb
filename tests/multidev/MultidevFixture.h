// A devsim fleet on loopback for the multi-device library tests, and a collector of the texts the
// library calls back with.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "DevsimHarness.h"

// Sets the library's and devsim's environment (a free UDP port, loopback broadcast only) and
// starts count devices from baseIp with the multi-device and HTTP sides.
class MultidevFleet
{
public:
    bool start(const std::string& baseIp, int count, std::string& error, int notActivatedEvery = 0);
    DevsimHarness& harness() { return m_harness; }
    std::shared_ptr<SimDevice> device(size_t i) const { return m_harness.device(i); }
    unsigned short port() const { return m_port; }

private:
    DevsimHarness m_harness;
    unsigned short m_port = 0;
};

// Records every callback; null texts count as end markers.
class Collector
{
public:
    static void Callback(const char* json, void* user);
    static const char* LoginCallback(const char* json, void* user);

    // Waits until pred holds or the time runs out.
    bool waitFor(const std::function<bool()>& pred, int ms);
    size_t texts() const;
    int ends() const;
    std::vector<Json::Value> parsed() const;
    // Runs inside every callback, before it is recorded (no lock held).
    std::function<void(const char*)> onCall;

private:
    void record(const char* json);
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
    int m_ends = 0;
};

Json::Value ParseText(const std::string& text);
std::string WriteText(const Json::Value& v);
// A frame of the activation and update calls: {"delay","timeout","data": text of {"device":[...]}}.
// Whether something accepts TCP connections at ip:port (loopback: answered at once).
bool Listens(const std::string& ip, int port);

std::string TaskFrame(const Json::Value& devices, int timeoutMs, int delayMs = 100);
