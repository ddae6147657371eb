// devsim devices on loopback for the session and dispatch tests and benchmarks, the device
// libraries started against them, and a recording page that notes every hand-back.
#pragma once

#include "engine/DeviceOwner.h"
#include "engine/PageMode.h"

#include "DevsimHarness.h"

#include <QThread>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DeviceInfo;

class SessionFleet
{
public:
    // Sets the libraries' and devsim's environment (free UDP ports, loopback only, cheap key
    // derivation), starts count devices from baseIp with every side, and the libraries.
    bool start(const std::string& baseIp, int count, std::string& error, int notActivatedEvery = 0);
    void stop();

    std::shared_ptr<SimDevice> sim(size_t i) const { return m_harness.device(i); }
    size_t size() { return m_harness.fleet().size(); }
    // A device object for the i-th simulated device, as its search would fill it; its
    // credentials are the device's own.
    DeviceInfo* makeDevice(size_t i, bool onvif = false) const;
    // Sends a devsim event to the i-th device ("alarm 113", "close", "drop").
    void postEvent(size_t i, const std::string& event);
    // The simulated device's requests on one side ("zovad", "onvif", "http", "multidev").
    std::vector<std::string> sideLog(size_t i, const std::string& side) const;

private:
    DevsimHarness m_harness;
    bool m_libraries = false;
};

struct HandBackRecord
{
    DeviceInfo* device;
    int page;
    bool done;
    bool wholeRow;
    bool onGuiThread;
    int sequence;
};

// Every hand-back of every recording page, in the order they arrived. Any thread.
class HandBackLog
{
public:
    void add(DeviceInfo* device, int page, bool done, bool wholeRow);
    // A mark of the test's own, ordered with the hand-backs (page -1).
    void mark(DeviceInfo* device);
    std::vector<HandBackRecord> of(DeviceInfo* device) const;
    int doneCount(DeviceInfo* device) const;
    int count(DeviceInfo* device) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<HandBackRecord> m_records;
    int m_sequence = 0;
};

class RecordingPage : public DeviceOwner
{
public:
    RecordingPage(int mode, HandBackLog* log) : m_mode(mode), m_log(log) {}
    void RemoveWorkDevice(DeviceInfo* device, bool done) override;
    void RemoveWorkDevice(DeviceInfo* device, bool wholeRow, bool done) override;

private:
    int m_mode;
    HandBackLog* m_log;
};

// One recording page per page mode.
class RecordingPages
{
public:
    explicit RecordingPages(HandBackLog* log);
    // Sets the back pointer of every page (or of the given modes only) on the device.
    void attach(DeviceInfo* device) const;
    void attach(DeviceInfo* device, const std::vector<int>& modes) const;

private:
    std::vector<std::unique_ptr<RecordingPage>> m_pages;
};
