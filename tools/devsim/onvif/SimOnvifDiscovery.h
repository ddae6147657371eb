// WS-Discovery responder: one socket on 3702 joined to the group on loopback; a Probe to the group
// or by unicast to 127.0.0.1 is answered for every device serving ONVIF, a unicast Probe to a device's
// address by that device, each reply sent from that device's own address.
#pragma once

// A standard header first: Asio picks its allocator from the library's configuration macros, and
// every translation unit must make the same choice.
#include <cstddef>

#include <asio.hpp>

#include <deque>
#include <random>
#include <set>
#include <string>

class SimFleet;
class SimDevice;

class SimOnvifDiscovery
{
public:
    SimOnvifDiscovery(asio::io_context& io, SimFleet& fleet);
    bool start(std::string& error);
    void close();

    // Replies are spread over a random delay up to this (the protocol's APP_MAX_DELAY is 500 ms).
    void setMaxJitterMs(int ms) { m_jitterMs = ms; }

private:
    void wait();
    void onReadable();
    void answer(const std::string& data, const sockaddr_in& from, const in_addr& to);
    void sendFrom(const std::string& sourceIp, const sockaddr_in& to, const std::string& data);

    asio::io_context& m_io;
    SimFleet& m_fleet;
    asio::ip::udp::socket m_socket;
    int m_jitterMs = 200;
    std::mt19937 m_random{std::random_device{}()};
    std::set<std::string> m_seen; // MessageID, sender and receiver: retransmissions are answered once
    std::deque<std::string> m_seenOrder;
};
