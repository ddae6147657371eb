// The JSON interface of devsim's HTTP side: the requests under /API/ that reach a device's web
// or HTTPS port, answered through the route table with the device's faults applied.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "HttpRoutes.h"
#include "SimWebRequest.h"

class SimFleet;
class SimDevice;
class SimHttpDevice;

class SimHttpApi
{
public:
    explicit SimHttpApi(SimFleet& fleet);
    ~SimHttpApi();

    RouteTable& routes() { return m_routes; }
    // A live session on the device at ip of any running HTTP side, as a login would open it
    // (for tests of the clients that use sessions); false when no such device is served.
    static bool OpenSession(const std::string& ip, std::string& cookie, std::string& token);
    // One request; safe on several threads at once.
    SimWebReply handle(const std::shared_ptr<SimDevice>& device, const SimWebRequest& request);

private:
    HttpResponse serve(SimHttpDevice& http, const HttpRequest& request);

    RouteTable m_routes;
    std::map<const SimDevice*, std::shared_ptr<SimHttpDevice>> m_devices; // fixed after construction
};
