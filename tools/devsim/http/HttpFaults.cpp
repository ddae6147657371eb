/*
 * Turns a device's fault switches into a damaged reply. HttpFaultFor reads the switches at each
 * call and splits the setting into a kind and an argument; ApplyHttpFault then edits the finished
 * reply in place. Some kinds change the status, headers or delivery fields, while those that alter
 * the JSON parse the body, change it and write it again.
 */
#include "HttpFaults.h"

#include <cstdlib>

#include <json/reader.h>
#include <json/writer.h>

#include "SimDevice.h"

namespace
{

constexpr long kMaxHuge = 48L * 1024 * 1024; // below the server's own body limit

std::string Write(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// False for malformed text and also when the parser throws, which it does on nesting beyond its
// stack limit.
bool Read(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string err;
    try
    {
        return r->parse(text.data(), text.data() + text.size(), &out, &err);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

HttpFault HttpFaultFor(const SimDevice& device, const std::string& path)
{
    const std::string spec = device.op("http.fault");
    const std::string where = device.op("http.fault_path");
    HttpFault f;
    if (spec.empty() || (!where.empty() && where != path))
        return f;
    // Only the first colon splits: result:a:b gives kind "result" and arg "a:b". Without a colon
    // the whole text is the kind.
    const size_t colon = spec.find(':');
    f.kind = spec.substr(0, colon);
    f.arg = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
    return f;
}

// Recurses so that the shape and the member names stay and only the leaves change: 5 becomes "5",
// true becomes "true", "a" becomes ["a"]. Null comes back as it is.
Json::Value WrongKinds(const Json::Value& v)
{
    switch (v.type())
    {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        return Json::Value(v.asString());
    case Json::stringValue:
    {
        Json::Value a(Json::arrayValue);
        a.append(v);
        return a;
    }
    case Json::arrayValue:
    {
        Json::Value a(Json::arrayValue);
        for (const auto& e : v)
            a.append(WrongKinds(e));
        return a;
    }
    case Json::objectValue:
    {
        Json::Value o(Json::objectValue);
        for (const auto& name : v.getMemberNames())
            o[name] = WrongKinds(v[name]);
        return o;
    }
    default:
        return v;
    }
}

void ApplyHttpFault(const HttpFault& f, SimWebReply& r)
{
    if (f.kind.empty())
        return;
    if (f.kind == "status")
    {
        const int status = std::atoi(f.arg.c_str());
        // Text without a number reads as 0, so status:abc gives 500, and so does status:1000.
        r.status = status >= 100 && status <= 999 ? status : 500;
    }
    else if (f.kind == "not_json")
    {
        r.status = 200;
        r.contentType = "text/html";
        r.body = "<html><body>Service unavailable</body></html>";
    }
    else if (f.kind == "wrong_kinds" || f.kind == "result" || f.kind == "huge")
    {
        Json::Value v;
        // The member assignments below need an object, so any other body is replaced by an empty
        // one.
        if (!Read(r.body, v) || !v.isObject())
            v = Json::Value(Json::objectValue);
        if (f.kind == "wrong_kinds" && v.isMember("data"))
            v["data"] = WrongKinds(v["data"]);
        if (f.kind == "result")
            v["result"] = f.arg;
        if (f.kind == "huge")
        {
            // Clamped to at least 1 byte; the padding is added to the existing members, so the
            // body ends up somewhat larger than the number given.
            const long size = std::min(kMaxHuge, std::max(1L, std::atol(f.arg.c_str())));
            v["padding"] = std::string(size_t(size), 'x');
        }
        r.status = 200;
        r.body = Write(v);
    }
    else if (f.kind == "delay")
    {
        // Replaces a delay the reply already carries; negative or unreadable numbers give 0.
        r.delayMs = std::max(0, std::atoi(f.arg.c_str()));
    }
    else if (f.kind == "drop")
    {
        r.status = 200;
        r.cutHalf = true;
    }
    else if (f.kind == "redirect")
    {
        r.status = 302;
        r.extraHeaders += "Location: " + f.arg + "\r\n";
    }
    else if (f.kind == "lying_length")
    {
        r.status = 200;
        // A body of 100 bytes is announced as 4196.
        r.claimedLength = static_cast<long long>(r.body.size()) + 4096;
    }
}
