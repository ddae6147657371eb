// The account endpoints: the ADMIN account's object, the password change with its secondary
// authentication and encrypted new password, and the password rules.
//
// Switches (op.*):
//   http.account_rules  the "password" object of AccountRules/Get as JSON text (default below)
//   http.admin_extra    JSON text of an object merged into the ADMIN account's object
// Read back: http.user_set (changes applied), http.user_set_refused (the last refusal's reason),
// http.user_set_members (the members of the ADMIN object last sent, sorted).
#include "HttpRoutes.h"

#include <memory>

#include <json/reader.h>

#include "SimCrypto.h"
#include "SimDevice.h"
#include "SimHttpDevice.h"

namespace
{

Json::Value ParseObject(const std::string& text)
{
    Json::Value v;
    if (text.empty())
        return Json::Value(Json::objectValue);
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    std::string err;
    if (!reader->parse(text.data(), text.data() + text.size(), &v, &err) || !v.isObject())
        return Json::Value(Json::objectValue);
    return v;
}

// The ADMIN account as the device keeps it (never its password).
Json::Value AdminObject(const SimDevice& device)
{
    Json::Value admin(Json::objectValue);
    admin["username"] = device.snapshot().user;
    admin["level"] = "administrator";
    admin["enable"] = true;
    admin["permission"]["live"] = true;
    admin["permission"]["playback"] = true;
    const Json::Value extra = ParseObject(device.op("http.admin_extra"));
    for (const auto& name : extra.getMemberNames())
        admin[name] = extra[name];
    return admin;
}

Json::Value Rules(const SimDevice& device)
{
    const std::string text = device.op("http.account_rules");
    if (!text.empty())
        return ParseObject(text);
    Json::Value rules(Json::objectValue);
    rules["min_length"] = 8;
    rules["max_length"] = 16;
    rules["not_same_username"] = true;
    rules["character_combinations_num"] = 2;
    for (const char* c : {"ALPHA", "alpha", "digit", "special"})
        rules["character_combinations"].append(c);
    rules["special"] = "!@#$%^&*()_+-=.,";
    return rules;
}

HttpResponse UserGet(RouteContext& c)
{
    Json::Value data(Json::objectValue);
    data["user_info"]["ADMIN"] = AdminObject(c.device);
    return c.ok(data);
}

HttpResponse Refuse(RouteContext& c, const char* why)
{
    c.device.setOp("http.user_set_refused", why);
    c.device.logRequest("http", std::string("User/Set refused: ") + why);
    return c.fail();
}

HttpResponse UserSet(RouteContext& c)
{
    const Json::Value& data = c.body["data"];
    if (!data.isObject() || !data["type"].isString() || data["type"].asString() != "SavePassword")
        return Refuse(c, "type");
    const Json::Value& auth = data["base_secondary_authentication"];
    if (!auth.isObject() || !auth["cipher"].isString() || !auth["seq"].isInt64())
        return Refuse(c, "auth kinds");
    const Json::Value& admin = data["user_info"]["ADMIN"];
    if (!data["user_info"].isObject() || !admin.isObject())
        return Refuse(c, "no ADMIN");
    const Json::Value& enc = admin["base_enc_password"];
    if (!enc.isObject() || !enc["seq"].isInt64() || !enc["cipher"].isString() || !enc["peer_key"].isString())
        return Refuse(c, "enc kinds");
    std::string members;
    for (const auto& name : admin.getMemberNames())
        members += (members.empty() ? "" : ",") + name;
    c.device.setOp("http.user_set_members", members);
    // Whatever else the client sends of the account must be what it read.
    const Json::Value kept = AdminObject(c.device);
    for (const auto& name : admin.getMemberNames())
        if (name != "base_enc_password" && (!kept.isMember(name) || kept[name] != admin[name]))
            return Refuse(c, "ADMIN changed");
    // Both seqs are used up by these checks, whatever their outcome.
    const bool authOk = c.http.checkSecondaryAuth(auth["seq"].asInt64(), auth["cipher"].asString());
    std::string plain;
    const bool opened = c.http.decryptPassword(enc["seq"].asInt64(), enc["cipher"].asString(),
                                               enc["peer_key"].asString(), plain);
    if (!authOk)
        return Refuse(c, "auth");
    if (!opened)
        return Refuse(c, "decrypt");
    if (plain.empty() || plain.size() > 127)
        return Refuse(c, "length");
    c.device.update([&](SimDeviceState& s) { s.password = plain; });
    const std::string count = c.device.op("http.user_set");
    c.device.setOp("http.user_set", std::to_string(count.empty() ? 1 : std::stoi(count) + 1));
    c.device.logRequest("http", "User/Set applied");
    return c.ok();
}

HttpResponse AccountRules(RouteContext& c)
{
    Json::Value data(Json::objectValue);
    data["password"] = Rules(c.device);
    return c.ok(data);
}

} // namespace

void AddAccountRoutes(RouteTable& routes)
{
    routes.add("/API/SystemConfig/User/Get", RouteAccess::Session, UserGet);
    routes.add("/API/SystemConfig/User/Set", RouteAccess::Session, UserSet);
    routes.add("/API/AccountRules/Get", RouteAccess::Session, AccountRules);
}
