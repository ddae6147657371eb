/*
 * Answers for one simulated device in the multi-device protocol: record() builds the search record
 * from a device snapshot, and activate() and update() turn a request frame into a short result
 * text. Both frame handlers follow one path: look the task up in m_results, unseal the secrets
 * with open(), check them against a snapshot, change the device if all is well, and store the
 * result. The public key in the record belongs to the pair that open() uses, so a sender needs the
 * record before it can seal a frame.
 */
#include "SimMultidevDevice.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "SimDevice.h"
#include "SimFleet.h"

namespace
{

// Of these codes update() writes only 0 and 2, for the dhcp and static it accepts; the others can
// only come from the device state itself.
const char* NetModeText(int mode)
{
    switch (mode)
    {
    case 0:
        return "dhcp";
    case 1:
        return "pppoe";
    case 2:
        return "static";
    case 3:
        return "3g";
    case 4:
        return "wifi";
    default:
        return "other";
    }
}

// The catch turns a parser exception, such as the one for input nested too deeply, into the same
// false as a syntax error. A valid value that is not an object is refused too, since callers look
// members up by name.
bool ParseObject(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder b;
    // Without this, text after the closing brace would be ignored and an object followed by junk
    // would pass.
    b["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string err;
    try
    {
        return r->parse(text.data(), text.data() + text.size(), &out, &err) && out.isObject();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Reads four parts of one to three digits, each at most 255 and without a leading zero: 0 passes,
// 01 and 256 do not. With 1234 the inner loop stops after 123, and the 4 where a dot or the end is
// due makes the address invalid.
bool Ipv4(const std::string& t)
{
    int parts = 0;
    size_t i = 0;
    while (parts < 4)
    {
        size_t start = i;
        int v = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && i - start < 3)
            v = v * 10 + (t[i++] - '0');
        if (i == start || v > 255 || (i - start > 1 && t[start] == '0'))
            return false;
        if (++parts < 4)
        {
            if (i >= t.size() || t[i] != '.')
                return false;
            ++i;
        }
    }
    // Anything left after the fourth part, such as a fifth one, fails here.
    return i == t.size();
}

// The devices' own first-password rules: 8-32 characters, two classes of upper-case, lower-case,
// digits and others, not the user name, not a well-known weak password.
std::string PasswordVerdict(const std::string& p, const std::string& user)
{
    static const char* weak[] = {"12345678", "123456789", "password", "Password1", "admin123",
                                 "Admin123", "88888888",  "11111111", "abcd1234",  "qwerty123"};
    // The list goes first so that its entries get their own text: abcd1234 would pass the length
    // and class rules below.
    for (const char* w : weak)
        if (p == w)
            return "weak password dictionary";
    if (p.size() < 8 || p.size() > 32 || p == user)
        return "rule not met";
    bool upper = false, lower = false, digit = false, other = false;
    // An unsigned char keeps bytes above 127 from reaching the cctype functions as negative
    // values, which is undefined behaviour.
    for (unsigned char c : p)
    {
        upper |= std::isupper(c) != 0;
        lower |= std::islower(c) != 0;
        digit |= std::isdigit(c) != 0;
        other |= !std::isalnum(c);
    }
    // Each flag adds 0 or 1: abcdefgh gives 1 and fails, abcdefg1 gives 2 and passes. An empty
    // text means accepted.
    return upper + lower + digit + other >= 2 ? "" : "rule not met";
}

} // namespace

// The key pair is made once per object, so a frame sealed to the key of an earlier object no
// longer opens.
SimMultidevDevice::SimMultidevDevice(std::shared_ptr<SimDevice> device)
    : m_device(std::move(device)), m_keys(simcrypto::X25519Generate())
{
}

Json::Value SimMultidevDevice::record(bool wrongKinds) const
{
    // One snapshot feeds the whole record, so address, ports and state belong to the same moment.
    const SimDeviceState s = m_device->snapshot();
    Json::Value d(Json::objectValue);
    d["wired ip"] = s.ip;
    d["wired mask"] = s.netmask;
    d["wired gateway"] = s.gateway;
    d["wired dns1"] = s.dns1;
    d["wired dns2"] = s.dns2;
    d["media port"] = s.mediaPort;
    // The port a login reaches: the TLS port on a device that serves HTTPS.
    d["web port"] = s.https ? s.httpsPort : s.webPort;
    d["dhcp"] = NetModeText(s.netMode);
    d["dev type"] = s.devTypeText;
    d["device type ull"] = Json::Int64(s.devTypeCode);
    d["software"] = s.softwareVersion;
    d["dev name"] = s.name.empty() ? s.model : s.name;
    d["host name"] = s.model;
    d["mac"] = s.mac;
    d["channel num"] = s.channels;
    d["sys channel num"] = s.channels;
    d["analog num"] = 0;
    d["p2pid"] = "P2P" + s.devId;
    d["manufacture"] = s.manufacturer;
    d["rtsp port"] = s.rtspPort;
    d["dev data"] = "2024-3-9";
    d["activated"] = s.activated;
    d["dev id"] = s.devId;
    d["dev enc"] = publicKeyB64();
    d["ipv6"] = "";
    d["version"] = 1;
    d["net interface"] = 0;
    d["input pin count"] = 1;
    d["output pin count"] = 1;
    d["support two way talk"] = 0;
    // Gives four members a JSON type other than their usual one, such as a port as text or a name
    // as a number, so a reader that relies on the types meets a mismatch.
    if (wrongKinds)
    {
        d["web port"] = std::to_string(s.webPort);
        d["activated"] = "yes";
        d["channel num"] = Json::Value(Json::arrayValue);
        d["dev name"] = 42;
    }
    return d;
}

// Without "must understand" the search matches at once and the list is not read. With it, one
// entry must equal the device's manufacturer exactly, case included; a missing, empty or non-array
// list matches nothing.
bool SimMultidevDevice::matchesSearch(const Json::Value& frame) const
{
    if (!frame.get("must understand", false).asBool())
        return true;
    const Json::Value& list = frame["manufactures"];
    const std::string own = m_device->snapshot().manufacturer;
    if (!list.isArray())
        return false;
    for (const auto& m : list)
        if (m.isString() && m.asString() == own)
            return true;
    return false;
}

// An empty string means the task is new, which works because no stored result is empty.
std::string SimMultidevDevice::cached(const std::string& task) const
{
    auto it = m_results.find(task);
    return it == m_results.end() ? std::string() : it->second;
}

bool SimMultidevDevice::open(const Json::Value& frame, const char* cmd, Json::Value& secrets) const
{
    std::string peer, box, plain;
    if (!frame["peer key"].isString() || !frame["box"].isString() ||
        !simcrypto::B64Decode(frame["peer key"].asString(), peer) ||
        !simcrypto::B64Decode(frame["box"].asString(), box))
        return false;
    // Command, task and id are bound to the box, so a box made for activate does not open as an
    // update or under another task. The zero bytes keep the fields apart: without them task 1 with
    // id 23 and task 12 with id 3 would give the same text.
    const std::string aad =
        std::string(cmd) + '\0' + frame["task"].asString() + '\0' + frame["id"].asString();
    return simcrypto::OpenSealed(m_keys, peer, aad, box, plain) && ParseObject(plain, secrets);
}

std::string SimMultidevDevice::activate(const Json::Value& frame)
{
    const std::string task = frame["task"].asString();
    // A repeat gets the stored text before anything is opened or changed; otherwise the second
    // copy of a successful activation would be told that the device is activated.
    std::string result = cached(task);
    if (!result.empty())
        return result;
    Json::Value secrets;
    if (!open(frame, "activate", secrets))
    {
        result = "key error";
    }
    else if (!secrets["password"].isString() || !secrets["conn ipc pwd"].isString() ||
             !secrets["is sync pwd"].isBool())
    {
        result = "check error";
    }
    else
    {
        const SimDeviceState s = m_device->snapshot();
        const std::string password = secrets["password"].asString();
        const std::string ipc = secrets["conn ipc pwd"].asString();
        std::string verdict = PasswordVerdict(password, s.user);
        // An empty "conn ipc pwd" is allowed and skips the rules; a bad one gets a single text,
        // whichever rule it broke.
        if (verdict.empty() && !ipc.empty() && !PasswordVerdict(ipc, s.user).empty())
            verdict = "ipc rule not met";
        // Being activated already outranks a bad password, so the verdict is dropped in that case.
        if (s.activated)
            result = "device is activated";
        else if (!verdict.empty())
            result = verdict;
        else
        {
            m_device->update(
                [&](SimDeviceState& st)
                {
                    st.activated = true;
                    st.password = password;
                    st.failedLogins = 0;
                    st.locked = false;
                    st.ops["multidev.ipc_password"] = ipc.empty() ? "" : "set";
                    st.ops["multidev.sync_password"] = secrets["is sync pwd"].asBool() ? "1" : "0";
                });
            result = "success";
        }
    }
    // Failures are stored as well, so a sender that wants another try needs a new task.
    m_results[task] = result;
    return result;
}

std::string SimMultidevDevice::update(const Json::Value& frame, SimFleet& fleet)
{
    const std::string task = frame["task"].asString();
    std::string result = cached(task);
    if (!result.empty())
        return result;
    Json::Value secrets;
    if (!open(frame, "update", secrets))
    {
        m_results[task] = "key error";
        return "key error";
    }
    const SimDeviceState s = m_device->snapshot();
    const Json::Value& info = secrets["info"];
    // A locked device fails this test even with the right password.
    const bool credentialsOk = secrets["username"].isString() && secrets["password"].isString() &&
                               !s.locked && secrets["username"].asString() == s.user &&
                               secrets["password"].asString() == s.password;
    const std::string mode = info["dhcp"].asString();
    const std::string ip = info["wired ip"].asString();
    const std::string mask = info["wired mask"].asString();
    const std::string gateway = info["wired gateway"].asString();
    std::string error;
    if (!s.activated)
    {
        result = "not support";
    }
    else if (!credentialsOk)
    {
        m_device->update(
            [](SimDeviceState& st)
            {
                ++st.failedLogins;
                // With lockoutAfter at 3 the third failure sets the lock; 0 turns locking off.
                if (st.faults.lockoutAfter > 0 && st.failedLogins >= st.faults.lockoutAfter)
                    st.locked = true;
            });
        result = "need auth";
    }
    else if (!info.isObject() || (mode != "dhcp" && mode != "static") ||
             (mode == "static" && (!Ipv4(ip) || !Ipv4(mask) || (!gateway.empty() && !Ipv4(gateway)))) ||
             !info["media port"].isInt() || !info["web port"].isInt())
    {
        // Both ports must be integers in either mode. Static also needs an address and a mask,
        // while the gateway may be empty.
        result = "update failed";
    }
    else if (mode == "static" && ip != s.ip && !fleet.changeIp(m_device, ip, error))
    {
        result = "update failed"; // outside loopback, or another device's address
    }
    else
    {
        // A new address was already applied by changeIp() in the last condition, which runs only
        // once all other checks have passed; the remaining settings follow here.
        m_device->update(
            [&](SimDeviceState& st)
            {
                st.netMode = mode == "static" ? 2 : 0;
                // Under dhcp the old mask and gateway stay as they are.
                if (mode == "static")
                {
                    st.netmask = mask;
                    st.gateway = gateway;
                }
                st.mediaPort = info["media port"].asInt();
                st.webPort = info["web port"].asInt();
                st.failedLogins = 0;
            });
        result = "success";
    }
    m_results[task] = result;
    return result;
}
