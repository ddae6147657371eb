// The listeners of devsim's HTTP side: plain HTTP/1.1 on each device's web port and TLS on its
// HTTPS port, kept in step with the devices' addresses and switches; requests go through the
// route table with the device's faults applied.
#pragma once

#include <asio.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HttpRoutes.h"

class SimFleet;
class SimDevice;
class SimHttpDevice;
class SimTls;

class SimHttpServer {
public:
    SimHttpServer(asio::io_context& io, SimFleet& fleet, SimTls& tls);
    ~SimHttpServer();

    RouteTable& routes() { return m_routes; }
    // Binds every listener; false with error when one cannot be bound.
    bool start(std::string& error);
    void close();

    struct Listener;
    // Serves one request; used by the connections.
    HttpResponse serve(SimHttpDevice& http, const HttpRequest& request);

private:
    bool reconcile(std::string& error);
    void scheduleReconcile();
    void accept(const std::shared_ptr<Listener>& listener);

    asio::io_context& m_io;
    SimFleet& m_fleet;
    SimTls& m_tls;
    RouteTable m_routes;
    asio::strand<asio::io_context::executor_type> m_strand;
    asio::steady_timer m_reconcile;
    std::map<const SimDevice*, std::shared_ptr<SimHttpDevice>> m_devices;
    std::map<std::string, std::shared_ptr<Listener>> m_listeners; // "ip:port:tls" -> listener
    bool m_closed = false;
};
