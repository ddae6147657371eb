// The web ports of a fleet: one HTTP listener per device and port (plain on the web port, TLS on
// the HTTPS port), shared by every side that serves paths there. A device serves its ONVIF device
// service and its JSON interface on the same web port, so the sides mount path prefixes here
// instead of binding the port themselves.
#pragma once

// A standard header first: Asio picks its allocator from the library's configuration macros, and
// every translation unit must make the same choice.
#include <cstddef>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimWebRequest.h"

class SimDevice;
class SimFleet;
struct SimDeviceState;

class SimWebServer
{
public:
    struct Mount
    {
        std::string prefix; // requests whose path starts with it (the longest match wins)
        // Whether the mount serves the device on its web port, and on its HTTPS port (may be
        // empty: plain only). A listener exists while any mount serves the device there.
        std::function<bool(const SimDeviceState&)> plain;
        std::function<bool(const SimDeviceState&)> tls;
        // The server context of a device's TLS listener; null refuses the connection.
        std::function<std::shared_ptr<asio::ssl::context>(const SimDevice&)> tlsContext;
        // Runs on the server's threads, several requests at a time.
        std::function<SimWebReply(const std::shared_ptr<SimDevice>&, const SimWebRequest&)> handler;
    };

    // The server of the fleet, made on first use: every side of one fleet shares it, and it
    // closes when the last side lets it go.
    static std::shared_ptr<SimWebServer> ForFleet(SimFleet& fleet);
    ~SimWebServer();
    SimWebServer(const SimWebServer&) = delete;
    SimWebServer& operator=(const SimWebServer&) = delete;

    // Adds the mount and binds the listeners it needs; 0 with error when one cannot be bound.
    int mount(Mount m, std::string& error);
    // Removes the mount once its requests in progress are done; listeners nobody needs close.
    void unmount(int id);
    // Brings the listeners in line with the devices' addresses, ports and switches at once (a
    // timer does it every 300 ms as well).
    void refresh();

    struct Listener;
    struct MountEntry;
    // Serves one request of a connection.
    SimWebReply serve(const std::shared_ptr<SimDevice>& device, const SimWebRequest& request);

private:
    explicit SimWebServer(SimFleet& fleet);
    bool reconcile(std::string& error);
    void scheduleReconcile();
    void accept(const std::shared_ptr<Listener>& listener);
    void startTls(const std::shared_ptr<SimDevice>& device, asio::ip::tcp::socket socket);
    void acceptEither(const std::shared_ptr<SimDevice>& device, asio::ip::tcp::socket socket);
    std::shared_ptr<asio::ssl::context> tlsContextFor(const std::shared_ptr<SimDevice>& device);
    std::vector<std::shared_ptr<MountEntry>> mounts();

    SimFleet& m_fleet;
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    asio::steady_timer m_timer;
    std::vector<std::thread> m_threads;

    std::mutex m_mountMutex;
    std::vector<std::shared_ptr<MountEntry>> m_mounts;
    int m_nextId = 1;

    std::mutex m_listenMutex;
    std::map<std::string, std::shared_ptr<Listener>> m_listeners; // "ip:port:plain|tls"
};
