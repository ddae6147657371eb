// Line protocol on 127.0.0.1 for tests and users: one command per line, one reply line.
//   ping | count | list | get <ip|mac|devid> | log <dev> | dump
//   set <dev> <key> <json value>        e.g. set 127.0.1.1 silence true
//   event <dev> <text>                  e.g. event 127.0.1.1 alarm 113
// Replies are compact JSON, "OK", or "ERR <text>".
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class SimFleet;

class ControlServer
{
public:
    explicit ControlServer(SimFleet& fleet);
    ~ControlServer();

    // Port 0 picks a free one; port() tells which.
    bool start(uint16_t port, std::string& error);
    void stop();
    uint16_t port() const { return m_port; }

    // One command line, one reply line (no newline); also used in-process.
    std::string handle(const std::string& line);

private:
    void acceptLoop();
    void serve(int fd);

    SimFleet& m_fleet;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_running{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::list<std::pair<int, std::thread>> m_clients;
};
