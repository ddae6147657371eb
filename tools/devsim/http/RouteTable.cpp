/*
 * Keeps one handler per path and builds the JSON replies that handlers return.
 */
#include "HttpRoutes.h"

#include <json/writer.h>

namespace
{

std::string Write(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

} // namespace

HttpResponse RouteContext::ok(const Json::Value& data) const
{
    Json::Value v(Json::objectValue);
    v["result"] = "success";
    v["data"] = data;
    return HttpResponse{200, Write(v), std::string()};
}

HttpResponse RouteContext::fail(const std::string& result, int status) const
{
    Json::Value v(Json::objectValue);
    v["result"] = result;
    return HttpResponse{status, Write(v), std::string()};
}

void RouteTable::add(const std::string& path, RouteAccess access, RouteHandler handler)
{
    // Adding a path again replaces its earlier access and handler.
    m_routes[path] = Route{access, std::move(handler)};
}

const RouteTable::Route* RouteTable::find(const std::string& path) const
{
    // Map nodes do not move, so the returned pointer stays good when other paths are added.
    auto it = m_routes.find(path);
    return it == m_routes.end() ? nullptr : &it->second;
}
