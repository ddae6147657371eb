// Login challenge and login of the multi-device library, logout, and the transfer keys.
#include "HttpRoutes.h"

#include "SimCrypto.h"
#include "SimDevice.h"
#include "SimHttpDevice.h"

namespace
{

// Reads a string member without JsonCpp's conversions: a number or a missing key gives false and
// leaves out untouched. The isObject test has to come first, because indexing an array or a string
// by key is an error in JsonCpp.
bool TextOf(const Json::Value& obj, const char* key, std::string& out)
{
    if (!obj.isObject() || !obj[key].isString())
        return false;
    out = obj[key].asString();
    return true;
}

HttpResponse Challenge(RouteContext& c)
{
    std::string user;
    // An empty name or one above 63 bytes gets a 400 before the device's challenge state is
    // touched.
    if (!TextOf(c.body["data"], "username", user) || user.empty() || user.size() > 63)
        return c.fail("fail", 400);
    SimHttpDevice::ChallengeData ch;
    switch (c.http.challenge(user, ch))
    {
    case SimHttpDevice::LoginVerdict::Locked:
        return c.fail("locked", 403);
    case SimHttpDevice::LoginVerdict::Inactive:
        return c.fail("inactive", 403);
    // Any verdict other than Locked or Inactive still gets a challenge; a refusal for other
    // reasons comes from Login, as a 401.
    default:
        break;
    }
    Json::Value data(Json::objectValue);
    data["salt"] = simcrypto::B64Encode(ch.salt);
    data["iter"] = ch.iterations;
    data["nonce"] = simcrypto::B64Encode(ch.nonce);
    data["seq"] = Json::Int64(ch.seq);
    // Replaces the number with its text, so 1000 would go out as "1000", to show how a client
    // copes with a member of the wrong JSON kind.
    if (c.wrongKinds)
        data["iter"] = std::to_string(ch.iterations);
    return c.ok(data);
}

HttpResponse Login(RouteContext& c)
{
    const Json::Value& d = c.body["data"];
    std::string user, proofText, proof, cookie, token;
    // The order matters: once TextOf has succeeded, d is known to be an object and d["seq"] can be
    // indexed. The isInt64 test also keeps asInt64 below from throwing.
    if (!TextOf(d, "username", user) || !TextOf(d, "proof", proofText) || !d["seq"].isInt64() ||
        !simcrypto::B64Decode(proofText, proof))
        return c.fail("fail", 400);
    switch (c.http.login(user, d["seq"].asInt64(), proof, cookie, token))
    {
    case SimHttpDevice::LoginVerdict::Ok:
        break;
    case SimHttpDevice::LoginVerdict::Locked:
        return c.fail("locked", 403);
    case SimHttpDevice::LoginVerdict::Inactive:
        return c.fail("inactive", 403);
    default:
        return c.fail("fail", 401);
    }
    Json::Value data(Json::objectValue);
    data["token"] = token;
    const std::string type = c.device.op("http.device_type");
    // Unset means type 1; text that does not start with a number becomes 0.
    data["device_type"] = type.empty() ? 1 : std::atoi(type.c_str());
    if (c.wrongKinds)
        data["token"] = 12345;
    HttpResponse r = c.ok(data);
    // The session is handed out in two halves, the cookie in this header and the token in the
    // body. The header line must bring its own CRLF.
    r.extraHeaders = "Set-Cookie: " + cookie + "; Path=/; HttpOnly\r\n";
    return r;
}

HttpResponse Logout(RouteContext& c)
{
    const auto it = c.request.headers.find("cookie");
    // Without a Cookie header endSession is not called and the reply is a failure.
    const bool ended = it != c.request.headers.end() && c.http.endSession(it->second);
    return ended ? c.ok() : c.fail();
}

// {"data":{"type":["base_salt"]}} or {"data":{"type":["base_salt","base_x_public"]}}
HttpResponse TransKey(RouteContext& c)
{
    const Json::Value& types = c.body["data"]["type"];
    if (!c.body["data"].isObject() || !types.isArray())
        return c.fail("fail", 400);
    bool salt = false, pub = false;
    // Only flags are gathered, so duplicates and unknown names add nothing and the reply's order
    // is fixed: ["base_x_public","base_salt","base_salt"] gives two entries, salt first. With no
    // known name Key_lists is an empty array.
    for (const auto& t : types)
    {
        salt |= t.isString() && t.asString() == "base_salt";
        pub |= t.isString() && t.asString() == "base_x_public";
    }
    Json::Value list(Json::arrayValue);
    if (salt)
    {
        const SimHttpDevice::SaltKey k = c.http.issueSalt();
        Json::Value e(Json::objectValue);
        e["key"] = simcrypto::B64Encode(k.salt);
        e["iter"] = k.iterations;
        e["seq"] = Json::Int64(k.seq);
        if (c.wrongKinds)
            e["seq"] = std::to_string(k.seq);
        list.append(e);
    }
    if (pub)
    {
        const SimHttpDevice::PublicKey k = c.http.issuePublicKey();
        Json::Value e(Json::objectValue);
        e["key"] = simcrypto::B64Encode(k.pub);
        e["seq"] = Json::Int64(k.seq);
        list.append(e);
    }
    Json::Value data(Json::objectValue);
    data["Key_lists"] = list;
    return c.ok(data);
}

} // namespace

void AddCoreRoutes(RouteTable& routes)
{
    // Challenge and Login must be open, since the client has no session until Login succeeds.
    routes.add("/API/Web/Login/Challenge", RouteAccess::Open, Challenge);
    routes.add("/API/Web/Login", RouteAccess::Open, Login);
    // Like every session path, a logout needs the session's cookie and its token.
    routes.add("/API/Web/Logout", RouteAccess::Session, Logout);
    routes.add("/API/Maintenance/TransKey/Get", RouteAccess::Session, TransKey);
}
