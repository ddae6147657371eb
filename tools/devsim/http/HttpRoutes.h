// The route table of devsim's HTTP side. An endpoint is one handler per API path:
//
//   routes.add("/API/Foo/Get", RouteAccess::Session, [](RouteContext& c) {
//       Json::Value data; ...; return c.ok(data);
//   });
//
// Session routes run only with a live session (Cookie and X-csrftoken of a login); the others
// run for anyone. Handlers run on the web server's threads, one request of a connection at a time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "SimWebRequest.h"

class SimDevice;
class SimHttpDevice;

// method, path, lower-case headers, body, https
using HttpRequest = SimWebRequest;

struct HttpResponse
{
    int status = 200;
    std::string body;
    std::string extraHeaders; // complete lines, each ending in \r\n
};

struct RouteContext
{
    SimDevice& device;
    SimHttpDevice& http;
    const HttpRequest& request;
    Json::Value body; // the request body parsed (null when absent or not JSON)
    bool bodyParsed = false;
    bool wrongKinds = false; // the device's wrong_kinds fault: reply values of the wrong kind

    // {"result":"success","data":data}
    HttpResponse ok(const Json::Value& data = Json::Value(Json::objectValue)) const;
    // {"result":result} with the given HTTP status.
    HttpResponse fail(const std::string& result = "fail", int status = 200) const;
};

enum class RouteAccess
{
    Open,
    Session
};

using RouteHandler = std::function<HttpResponse(RouteContext&)>;

class RouteTable
{
public:
    void add(const std::string& path, RouteAccess access, RouteHandler handler);
    struct Route
    {
        RouteAccess access;
        RouteHandler handler;
    };
    const Route* find(const std::string& path) const;

private:
    std::map<std::string, Route> m_routes;
};

// The endpoints every device serves: login challenge and login, logout, transfer keys.
void AddCoreRoutes(RouteTable& routes);
// The firmware upload.
void AddUpgradeRoutes(RouteTable& routes);
// The ADMIN account, its password change and the password rules.
void AddAccountRoutes(RouteTable& routes);
