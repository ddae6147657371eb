// Test helper: a devsim fleet in this process (direct state access), or a devsim child
// process driven through its control socket.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "ControlServer.h"
#include "SideRegistry.h"
#include "SimFleet.h"

class DevsimHarness
{
public:
    DevsimHarness() = default;
    ~DevsimHarness();
    DevsimHarness(const DevsimHarness&) = delete;
    DevsimHarness& operator=(const DevsimHarness&) = delete;

    // Loads the fleet and starts the chosen sides; false with error on failure.
    bool start(const SimFleetOptions& options, const SideSelection& sides, std::string& error);
    void stop();

    SimFleet& fleet() { return m_fleet; }
    std::shared_ptr<SimDevice> device(size_t index) const;
    // The control socket's line protocol, answered in-process.
    std::string command(const std::string& line);

private:
    SimFleet m_fleet;
    std::vector<std::unique_ptr<ProtocolSide>> m_sides;
    std::unique_ptr<ControlServer> m_control;
    bool m_started = false;
};

// devsim as a child process; talks over the control socket.
class DevsimProcess
{
public:
    ~DevsimProcess();
    // Starts binary with args (plus "--control 0") and waits for its ready line.
    bool start(const std::string& binary, const std::vector<std::string>& args, std::string& error,
               int timeoutMs = 10000);
    void stop();
    // One command line, one reply line; empty on a broken connection.
    std::string command(const std::string& line);
    Json::Value getDevice(const std::string& key);
    uint16_t controlPort() const { return m_port; }
    // "devsim ready: ..., sides: zovad http, control 127.0.0.1:PORT"
    const std::string& readyLine() const { return m_ready; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_control = -1;
    uint16_t m_port = 0;
    std::string m_pending;
    std::string m_ready;
};
