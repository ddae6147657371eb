// HTTP/1.1 listeners for the ONVIF device service, one per device at its address and web port.
#pragma once

// A standard header first: Asio picks its allocator from the library's configuration macros, and
// every translation unit must make the same choice.
#include <cstddef>

#include <asio.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>

class SimDevice;
class SimOnvifService;

class SimOnvifHttp {
public:
    SimOnvifHttp(asio::io_context& io, SimOnvifService& service);
    // Binds the device's current address and web port (closing an earlier listener of it).
    bool listen(const std::shared_ptr<SimDevice>& device, std::string& error);
    void close();

private:
    void accept(const std::shared_ptr<SimDevice>& device, const std::shared_ptr<asio::ip::tcp::acceptor>& acceptor);

    asio::io_context& m_io;
    SimOnvifService& m_service;
    std::mutex m_mutex;
    std::map<const SimDevice*, std::shared_ptr<asio::ip::tcp::acceptor>> m_acceptors;
};
