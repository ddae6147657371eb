/*
 * Answers one request for one device. handle finds the device's HTTP state, serve checks the
 * method, path, body and session and runs the route, and handle then lays the device's faults over
 * the result. The route table and the device map are filled in the constructor, and requests only
 * read them. A process-wide set of live objects lets OpenSession find a device by its address
 * alone.
 */
#include "SimHttpApi.h"

#include <mutex>
#include <set>

#include <json/reader.h>

#include "HttpFaults.h"
#include "SimDevice.h"
#include "SimFleet.h"
#include "SimHttpDevice.h"

namespace
{
std::mutex g_liveMutex;
std::set<SimHttpApi*> g_live;
} // namespace

SimHttpApi::SimHttpApi(SimFleet& fleet)
{
    AddCoreRoutes(m_routes);
    AddUpgradeRoutes(m_routes);
    AddAccountRoutes(m_routes);
    for (const auto& d : fleet.devices())
        m_devices[d.get()] = std::make_shared<SimHttpDevice>(d);
    // Registered last, because OpenSession may walk m_devices from another thread as soon as the
    // object is in the set.
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.insert(this);
}

SimHttpApi::~SimHttpApi()
{
    // OpenSession holds this mutex for its whole walk, so the members are not destroyed while it
    // still reads them.
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(this);
}

bool SimHttpApi::OpenSession(const std::string& ip, std::string& cookie, std::string& token)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    for (SimHttpApi* api : g_live)
        for (const auto& d : api->m_devices)
            if (d.second->device()->ip() == ip)
            {
                d.second->openSession(cookie, token);
                return true;
            }
    return false;
}

SimWebReply SimHttpApi::handle(const std::shared_ptr<SimDevice>& device, const SimWebRequest& request)
{
    SimWebReply reply;
    const SimDeviceState s = device->snapshot();
    auto it = m_devices.find(device.get());
    // A device that was not in the fleet at construction is treated like a silent one.
    if (s.faults.silence || it == m_devices.end())
    {
        reply.action = SimWebReply::Action::Hold; // never answers; the client gives up
        return reply;
    }
    HttpResponse r = serve(*it->second, request);
    reply.status = r.status;
    reply.contentType = "application/json";
    reply.extraHeaders = r.extraHeaders;
    // The route has already run by now, so its effects, such as a new session, stand even if the
    // reply is spoiled.
    reply.body = s.faults.malformedReply ? std::string("<html>this is not json") : r.body;
    reply.cutHalf = s.faults.dropMidReply;
    reply.delayMs = s.faults.delayMs;
    // Applied last, so it overrides the values set above: delay:50 replaces faults.delayMs.
    ApplyHttpFault(HttpFaultFor(*device, request.path), reply);
    return reply;
}

HttpResponse SimHttpApi::serve(SimHttpDevice& http, const HttpRequest& request)
{
    SimDevice& device = *http.device();
    RouteContext c{device, http, request, Json::Value(), false, device.snapshot().faults.wrongKinds};
    HttpResponse r;
    const RouteTable::Route* route = nullptr;
    // The order decides the answer: a GET to an unknown path gets 405, and a POST to an unknown
    // path gets 404 even without a session.
    if (request.method != "POST")
    {
        r = c.fail("fail", 405);
    }
    else if (!(route = m_routes.find(request.path)))
    {
        r = c.fail("fail", 404);
    }
    else
    {
        // Bodies that are not JSON objects (the firmware image) are not parsed.
        if (!request.body.empty() && request.body[0] == '{')
        {
            Json::CharReaderBuilder b;
            // Text after the closing brace fails the parse too.
            b["failIfExtra"] = true;
            std::unique_ptr<Json::CharReader> reader(b.newCharReader());
            std::string err;
            try
            {
                c.bodyParsed = reader->parse(request.body.data(), request.body.data() + request.body.size(),
                                             &c.body, &err);
            }
            catch (const std::exception&)
            {
                c.bodyParsed = false;
            }
            // Drops whatever a failed parse left behind, so handlers see null.
            if (!c.bodyParsed)
                c.body = Json::Value();
        }
        // A missing header reads as empty, and sessionValid refuses an empty cookie.
        auto header = [&](const char* name)
        {
            auto it = request.headers.find(name);
            return it == request.headers.end() ? std::string() : it->second;
        };
        if (route->access == RouteAccess::Session &&
            !http.sessionValid(header("cookie"), header("x-csrftoken")))
            r = c.fail("fail", 401);
        else
            r = route->handler(c);
    }
    device.logRequest("http",
                      request.method + " " + request.path.substr(0, 80) + " -> " + std::to_string(r.status));
    return r;
}
