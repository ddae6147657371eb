#include "MultidevWire.h"

#include "Ipv4Text.h"
#include "MultidevCrypto.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>

namespace multidev
{
namespace
{

enum class Kind
{
    Text,
    Int,
    Int64,
    Bool,
    Ip
};

// One member of a device's reply and the keys it fills in the two records the program reads.
struct DeviceField
{
    const char* wire;
    const char* lanKey;   // null: not part of the LAN search record
    const char* rangeKey; // null: not part of the range search record
    Kind kind;
    size_t width; // text field width of the record (bytes, terminator included)
    int64_t min;
    int64_t max;
};

// Largest 32-bit signed value; -kI32 - 1 is the smallest, so a number within these bounds survives
// the cast to int.
constexpr int64_t kI32 = 2147483647;

// One row per reply member, walked in full for each reply. Row order does not affect the output,
// since Json::Value keeps object members sorted by key. The "wired ip" row needs both keys set,
// because ParseSearchReply takes the address for dedupKey from it.
const DeviceField kDeviceFields[] = {
    {"wired ip", "wired ip", "ip", Kind::Ip, 16, 0, 0},
    {"host name", nullptr, "host name", Kind::Text, 36, 0, 0},
    {"wired mask", "wired mask", "netmask", Kind::Text, 16, 0, 0},
    {"wired gateway", "wired gateway", "gateway", Kind::Text, 16, 0, 0},
    {"wired dns1", "wired dns1", "dns1", Kind::Text, 16, 0, 0},
    {"wired dns2", "wired dns2", "dns2", Kind::Text, 16, 0, 0},
    {"media port", "media port", "media port", Kind::Int, 0, 0, 65535},
    {"web port", "web port", "web port", Kind::Int, 0, 0, 65535},
    {"dhcp", "dhcp", "network mode", Kind::Text, 16, 0, 0},
    {"dev type", "dev type", "device type", Kind::Text, 28, 0, 0},
    {"device type ull", nullptr, "device type ull", Kind::Int64, 0, 0, 0},
    {"software", "software", "device version", Kind::Text, 36, 0, 0},
    {"device number", nullptr, "device id", Kind::Int, 0, -kI32 - 1, kI32},
    {"dev name", "dev name", "device name", Kind::Text, 36, 0, 0},
    {"mac", "mac", "mac addr", Kind::Text, 32, 0, 0},
    {"channel num", "channel num", "channel number", Kind::Int, 0, 0, kI32},
    {"version", nullptr, "version", Kind::Int, 0, 0, 255},
    {"net interface", nullptr, "net interface", Kind::Int, 0, 0, 255},
    {"p2pid", "p2pid", "p2p id", Kind::Text, 38, 0, 0},
    {"manufacture", "manufacture", "manufacture", Kind::Text, 32, 0, 0},
    {"rtsp port", "rtsp port", "rtsp port", Kind::Int, 0, 0, 65535},
    {"dev data", "dev data", nullptr, Kind::Text, 32, 0, 0},
    {"activated", "activated", "is first login", Kind::Bool, 0, 0, 0},
    {"input pin count", nullptr, "input pin count", Kind::Int, 0, 0, 255},
    {"output pin count", nullptr, "output pin count", Kind::Int, 0, 0, 255},
    {"support two way talk", nullptr, "support two way talk", Kind::Int, 0, 0, 255},
    {"sys channel num", "sys channel num", "sys_channel_num", Kind::Int, 0, 0, kI32},
    {"dev id", "dev id", nullptr, Kind::Text, 64, 0, 0},
    {"dev enc", "dev enc", nullptr, Kind::Text, 64, 0, 0},
    {"ipv6", "ipv6", nullptr, Kind::Text, 48, 0, 0},
    {"analog num", "analog num", "analogy channel number", Kind::Int, 0, 0, kI32},
};

// Leaves out untouched on failure, so a caller's initial value serves as the default. obj must be
// an object or null: JsonCpp throws on a key lookup in a value of another kind.
bool IntMember(const Json::Value& obj, const char* key, int64_t min, int64_t max, int64_t& out)
{
    // The const lookup inserts nothing; a missing key gives a null value, which fails the kind
    // check.
    const Json::Value& v = obj[key];
    // JsonCpp judges by value, so 80.0 passes as 80 while 80.5 or the text "80" fails.
    if (!v.isInt64() || v.isBool())
        return false;
    const int64_t n = v.asInt64();
    if (n < min || n > max)
        return false;
    out = n;
    return true;
}

// Refuses a text longer than maxBytes instead of cutting it; CutText is the one that shortens. As
// with IntMember, out keeps its old value on failure.
bool TextMember(const Json::Value& obj, const char* key, size_t maxBytes, std::string& out)
{
    const Json::Value& v = obj[key];
    if (!v.isString())
        return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    // Reading by begin and end keeps embedded zero bytes and counts them towards the length.
    v.getString(&begin, &end);
    if (static_cast<size_t>(end - begin) > maxBytes)
        return false;
    out.assign(begin, end);
    return true;
}

// Falls back only when the member is missing or not an integer; an integer out of range moves to
// the nearest bound. With delay limits of 20 and 10000, 5 becomes 20, 99999 becomes 10000 and "5"
// gives the fallback.
int ClampInt(const Json::Value& obj, const char* key, int fallback, int min, int max)
{
    int64_t n = 0;
    if (!IntMember(obj, key, INT64_MIN, INT64_MAX, n))
        return fallback;
    // Clamped in 64 bits before the cast, so a huge number cannot wrap into the range.
    return static_cast<int>(std::min<int64_t>(max, std::max<int64_t>(min, n)));
}

bool FrameHead(const char* data, size_t size, const std::string& task, const char* cmd, Json::Value& frame)
{
    if (!ParseJsonObject(data, size, frame))
        return false;
    int64_t v = 0;
    std::string gotCmd;
    std::string gotTask;
    return IntMember(frame, "v", kProtocolVersion, kProtocolVersion, v) &&
           TextMember(frame, "cmd", 32, gotCmd) && gotCmd == cmd && TextMember(frame, "task", 64, gotTask) &&
           gotTask == task;
}

// Common head of outgoing frames; the builders add their own members to it.
Json::Value FrameBase(const char* cmd, const std::string& task)
{
    Json::Value f(Json::objectValue);
    f["v"] = kProtocolVersion;
    f["cmd"] = cmd;
    f["task"] = task;
    return f;
}

// Allows visible ASCII only. Spaces and control bytes are refused, as a CR or LF would end an HTTP
// header line early. An empty text passes, so callers check for that themselves.
bool HeaderSafe(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

// Addresses a probe must never be sent to: 0.0.0.0/8, multicast, reserved and broadcast.
bool Probeable(uint32_t a)
{
    const uint32_t top = a >> 24;
    return top != 0 && top < 224;
}

} // namespace

// {"result":"success","data":{...}} gives the data; "fail" and "locked" are a refusal.
static DeviceAnswer ReplyHead(const std::string& body, Json::Value& data)
{
    Json::Value v;
    std::string result;
    if (!ParseJsonObject(body.data(), body.size(), v) || !TextMember(v, "result", 32, result))
        return DeviceAnswer::Unreadable;
    if (result == "fail" || result == "locked")
        return DeviceAnswer::Rejected;
    if (result != "success")
        return DeviceAnswer::Unreadable;
    // The kind of data is not checked here and it may be null, so callers test isObject before
    // looking up members.
    data = v["data"];
    return DeviceAnswer::Accepted;
}

bool ParseJsonObject(const char* data, size_t size, Json::Value& out, size_t maxSize)
{
    out = Json::Value();
    if (!data || size == 0 || size > maxSize)
        return false;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder.settings_["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try
    {
        if (!reader->parse(data, data + size, &out, &errors))
            return false;
    }
    catch (const std::exception&)
    {
        out = Json::Value();
        return false;
    }
    return out.isObject();
}

std::string WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // Empty indentation turns off line breaks and padding; a newline inside a string is written as
    // an escape.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool ParseIpv4(const std::string& text, uint32_t& address)
{
    uint8_t b[4];
    if (!devlib::ParseIpv4(text.data(), text.size(), b))
        return false;
    address = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

std::string FormatIpv4(uint32_t a)
{
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

std::string CutText(const std::string& text, size_t width)
{
    if (width == 0)
        return std::string();
    size_t n = std::min(text.size(), width - 1);
    if (n < text.size())
    {
        // Back off to the start of a UTF-8 sequence so the cut never leaves half a character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return text.substr(0, n);
}

bool ParseSearchRequest(const char* json, SearchRequest& out)
{
    out = SearchRequest();
    Json::Value v;
    if (!json || !ParseJsonObject(json, strnlen(json, kMaxInputText + 1), v, kMaxInputText))
        return false;
    out.delayMs = ClampInt(v, "delay", kDefaultDelayMs, kMinDelayMs, kMaxDelayMs);
    out.timeoutMs = ClampInt(v, "timeout", kDefaultTimeoutMs, kMinTimeoutMs, kMaxTimeoutMs);
    out.mustUnderstand = v["must understand"].isBool() && v["must understand"].asBool();
    const Json::Value& m = v["manufactures"];
    if (m.isArray())
    {
        for (Json::ArrayIndex i = 0; i < m.size() && out.manufactures.size() < 16; ++i)
        {
            if (m[i].isString() && m[i].asString().size() < 64)
                out.manufactures.push_back(m[i].asString());
        }
    }
    return true;
}

bool ParseRangeRequest(const char* json, RangeRequest& out)
{
    out = RangeRequest();
    Json::Value v;
    if (!json || !ParseJsonObject(json, strnlen(json, kMaxFrame + 1), v))
        return false;
    std::string start;
    std::string stop;
    if (!TextMember(v, "start ip", 64, start) || !TextMember(v, "stop ip", 64, stop))
        return false;
    // Both ends are inclusive. Refusing first > last here keeps the subtraction below from
    // wrapping.
    if (!ParseIpv4(start, out.first) || !ParseIpv4(stop, out.last) || out.first > out.last)
        return false;
    if (out.last - out.first >= kMaxRangeAddresses)
        return false;
    // With both ends probeable, a range can only cross into a refused block at 224.0.0.0, which
    // the end check already refuses.
    if (!Probeable(out.first) || !Probeable(out.last))
        return false;
    // The outcome is ignored on purpose of being optional: a missing or overlong type stays empty,
    // and BuildProbeFrame then sends "default".
    TextMember(v, "oem type", 63, out.oemType);
    return true;
}

bool ParseTaskRequest(const char* json, TaskKind kind, TaskRequest& out)
{
    out = TaskRequest();
    Json::Value frame;
    if (!json || !ParseJsonObject(json, strnlen(json, kMaxInputText + 1), frame, kMaxInputText))
        return false;
    out.delayMs = ClampInt(frame, "delay", kDefaultDelayMs, kMinDelayMs, kMaxDelayMs);
    out.timeoutMs =
        ClampInt(frame, "timeout", kind == TaskKind::Update ? kDefaultUpdateTimeoutMs : kDefaultTimeoutMs,
                 kMinTimeoutMs, kMaxTimeoutMs);
    std::string dataText;
    if (!TextMember(frame, "data", kMaxInputText, dataText))
        return false;
    Json::Value data;
    if (!ParseJsonObject(dataText.data(), dataText.size(), data, kMaxInputText))
        return false;
    const Json::Value& list = data["device"];
    if (!list.isArray())
        return false;
    std::set<std::string> seen;
    for (Json::ArrayIndex i = 0; i < list.size() && out.devices.size() < kMaxTaskDevices; ++i)
    {
        const Json::Value& d = list[i];
        if (!d.isObject())
            continue;
        TaskDevice dev;
        if (!TextMember(d, "id", 63, dev.id) || dev.id.empty() || !seen.insert(dev.id).second)
            continue;
        dev.valid = true;
        std::string keyBytes;
        if (!TextMember(d, "key", 63, dev.key) || !Base64Decode(dev.key, keyBytes) || keyBytes.size() != 32)
        {
            dev.valid = false;
            dev.result = "key error";
        }
        Json::Value secrets(Json::objectValue);
        std::string text;
        if (kind == TaskKind::Activate)
        {
            if (TextMember(d, "password", 255, text) && !text.empty())
                secrets["password"] = text;
            else if (dev.valid)
            {
                dev.valid = false;
                dev.result = "rule not met";
            }
            secrets["is sync pwd"] = d["is sync pwd"].isBool() && d["is sync pwd"].asBool();
            secrets["conn ipc pwd"] = TextMember(d, "conn ipc pwd", 255, text) ? text : std::string();
        }
        else
        {
            std::string user;
            std::string pass;
            std::string infoText;
            Json::Value info;
            TextMember(d, "username", 63, user);
            TextMember(d, "password", 255, pass);
            secrets["username"] = user;
            secrets["password"] = pass;
            bool infoOk = TextMember(d, "info", kMaxFrame, infoText) &&
                          ParseJsonObject(infoText.data(), infoText.size(), info);
            Json::Value clean(Json::objectValue);
            if (infoOk)
            {
                std::string mode;
                TextMember(info, "dhcp", 16, mode);
                infoOk = mode == "dhcp" || mode == "static";
                clean["dhcp"] = mode;
                for (const char* key : {"wired ip", "wired mask", "wired gateway"})
                {
                    std::string t;
                    uint32_t a = 0;
                    const bool have = TextMember(info, key, 15, t);
                    const bool needed = mode == "static" && std::strcmp(key, "wired gateway") != 0;
                    if (have && !t.empty() && !ParseIpv4(t, a))
                        infoOk = false;
                    else if (needed && (t.empty() || a == 0))
                        infoOk = false;
                    clean[key] = t;
                }
                for (const char* key : {"media port", "web port"})
                {
                    int64_t port = 0;
                    if (!IntMember(info, key, 1, 65535, port))
                        infoOk = false;
                    clean[key] = static_cast<int>(port);
                }
            }
            secrets["info"] = clean;
            if (!infoOk && dev.valid)
            {
                dev.valid = false;
                dev.result = "update failed";
            }
        }
        dev.secrets = secrets;
        out.devices.push_back(std::move(dev));
    }
    return !out.devices.empty();
}

std::string BuildSearchFrame(const std::string& task, const SearchRequest& request)
{
    Json::Value f = FrameBase("search", task);
    if (request.mustUnderstand)
    {
        f["must understand"] = true;
        Json::Value list(Json::arrayValue);
        for (const auto& m : request.manufactures)
            list.append(m);
        f["manufactures"] = list;
    }
    return WriteJson(f);
}

std::string BuildProbeFrame(const std::string& task, const std::string& oemType)
{
    Json::Value f = FrameBase("probe", task);
    f["oem type"] = oemType.empty() ? std::string("default") : oemType;
    return WriteJson(f);
}

std::string SealedAad(TaskKind kind, const std::string& task, const std::string& id)
{
    // The separator is added as a char because a "\0" literal would append nothing. It keeps the
    // parts distinct: task "ab" with id "c" and task "a" with id "bc" give different bytes.
    return std::string(kind == TaskKind::Activate ? "activate" : "update") + '\0' + task + '\0' + id;
}

// peerKey and box are raw bytes and need Base64 to fit into JSON. Command, task and id travel in
// the clear; they must be the values given to SealedAad, or the device cannot open the box.
std::string BuildSealedFrame(TaskKind kind, const std::string& task, const std::string& id,
                             const std::string& peerKey, const std::string& box)
{
    Json::Value f = FrameBase(kind == TaskKind::Activate ? "activate" : "update", task);
    f["id"] = id;
    f["peer key"] = Base64Encode(peerKey);
    f["box"] = Base64Encode(box);
    return WriteJson(f);
}

// Meant for devices with valid set; the secrets of an invalid one may be incomplete.
std::string SealedPlainText(const TaskDevice& device)
{
    return WriteJson(device.secrets);
}

bool ParseSearchReply(const char* data, size_t size, const std::string& task, bool rangeKeys,
                      std::string& callbackText, std::string& dedupKey)
{
    Json::Value frame;
    if (!FrameHead(data, size, task, rangeKeys ? "probe reply" : "search reply", frame))
        return false;
    const Json::Value& dev = frame["device"];
    if (!dev.isObject())
        return false;
    Json::Value out(Json::objectValue);
    std::string ip;
    for (const DeviceField& f : kDeviceFields)
    {
        const char* key = rangeKeys ? f.rangeKey : f.lanKey;
        if (!key)
            continue;
        const Json::Value& v = dev[f.wire];
        switch (f.kind)
        {
        case Kind::Ip:
        {
            uint32_t a = 0;
            if (!TextMember(dev, f.wire, 15, ip) || !ParseIpv4(ip, a))
                return false; // a device that cannot be addressed is of no use
            out[key] = ip;
            break;
        }
        case Kind::Text:
            if (v.isString())
                out[key] = CutText(v.asString(), f.width);
            break;
        case Kind::Int:
        {
            int64_t n = 0;
            if (IntMember(dev, f.wire, f.min, f.max, n))
                out[key] = static_cast<Json::Int>(n);
            break;
        }
        case Kind::Int64:
            if (v.isInt64() && !v.isBool())
                out[key] = static_cast<Json::Int64>(v.asInt64());
            break;
        case Kind::Bool:
            if (v.isBool())
            {
                if (rangeKeys)
                    out[key] = v.asBool() ? 0 : 1;
                else
                    out[key] = v.asBool();
            }
            break;
        }
    }
    std::string id;
    TextMember(dev, "dev id", 4096, id);
    std::string mac;
    TextMember(dev, "mac", 4096, mac);
    dedupKey = CutText(id, 64) + '\n' + CutText(mac, 32) + '\n' + ip;
    callbackText = WriteJson(out);
    return true;
}

// Checks only the form of the answer. Whether id belongs to the task's devices is not tested here,
// and result is passed on as the device wrote it.
bool ParseResultReply(const char* data, size_t size, TaskKind kind, const std::string& task, std::string& id,
                      std::string& result)
{
    Json::Value frame;
    if (!FrameHead(data, size, task, kind == TaskKind::Activate ? "activate reply" : "update reply", frame))
        return false;
    return TextMember(frame, "id", 63, id) && !id.empty() && TextMember(frame, "result", 63, result);
}

std::string BuildResultText(const std::string& id, const std::string& result)
{
    Json::Value v(Json::objectValue);
    v["dev id"] = id;
    v["result"] = result;
    return WriteJson(v);
}

bool ParseLoginRequest(const char* json, LoginRequest& out)
{
    out = LoginRequest();
    Json::Value v;
    if (!json || !ParseJsonObject(json, strnlen(json, kMaxFrame + 1), v))
        return false;
    uint32_t a = 0;
    int64_t port = 0;
    if (!TextMember(v, "ip or id", 15, out.ip) || !ParseIpv4(out.ip, a) || a == 0)
        return false;
    if (!IntMember(v, "port", 1, 65535, port))
        return false;
    out.port = static_cast<int>(port);
    if (!TextMember(v, "user", 63, out.user) || out.user.empty())
        return false;
    if (!TextMember(v, "password", 255, out.password) || out.password.empty())
        return false;
    std::string p2p;
    // May be absent, but when present it must be "ip".
    if (v.isMember("p2p type") && (!TextMember(v, "p2p type", 16, p2p) || p2p != "ip"))
        return false;
    // A missing protocol means "auto", while an unknown or ill-kinded one fails the request. The
    // comparison is case-sensitive.
    std::string protocol = "auto";
    if (v.isMember("protocol") && !TextMember(v, "protocol", 16, protocol))
        return false;
    if (protocol == "auto")
        out.scheme = LoginRequest::Scheme::Auto;
    else if (protocol == "http")
        out.scheme = LoginRequest::Scheme::Http;
    else if (protocol == "https")
        out.scheme = LoginRequest::Scheme::Https;
    else
        return false;
    return true;
}

DeviceAnswer ParseChallengeReply(const std::string& body, Challenge& out)
{
    out = Challenge();
    Json::Value d;
    const DeviceAnswer head = ReplyHead(body, d);
    if (head != DeviceAnswer::Accepted)
        return head;
    std::string salt;
    std::string nonce;
    int64_t iter = 0;
    if (!d.isObject() || !TextMember(d, "salt", 128, salt) || !Base64Decode(salt, out.salt) ||
        out.salt.size() < 8 || out.salt.size() > 64 || !TextMember(d, "nonce", 128, nonce) ||
        !Base64Decode(nonce, out.nonce) || out.nonce.size() < 16 || out.nonce.size() > 64 ||
        !IntMember(d, "iter", kMinLoginIterations, kMaxLoginIterations, iter) ||
        !IntMember(d, "seq", 0, INT64_MAX, out.seq))
        return DeviceAnswer::Unreadable;
    out.iterations = static_cast<int>(iter);
    return DeviceAnswer::Accepted;
}

DeviceAnswer ParseLoginReply(const std::string& body, LoginGrant& out)
{
    out = LoginGrant();
    Json::Value d;
    const DeviceAnswer head = ReplyHead(body, d);
    if (head != DeviceAnswer::Accepted)
        return head;
    int64_t type = 0;
    if (!d.isObject() || !TextMember(d, "token", 256, out.token) || out.token.empty() ||
        !HeaderSafe(out.token))
        return DeviceAnswer::Unreadable;
    if (d.isMember("device_type") && !IntMember(d, "device_type", -kI32 - 1, kI32, type))
        return DeviceAnswer::Unreadable;
    out.deviceType = static_cast<int>(type);
    return DeviceAnswer::Accepted;
}

std::string ParseSetCookie(const std::string& headerLine)
{
    static const char prefix[] = "set-cookie:";
    // The terminator is not counted, which leaves 11 characters.
    const size_t plen = sizeof prefix - 1;
    if (headerLine.size() <= plen)
        return std::string();
    for (size_t i = 0; i < plen; ++i)
        if (std::tolower(static_cast<unsigned char>(headerLine[i])) != prefix[i])
            return std::string();
    size_t b = plen;
    while (b < headerLine.size() && (headerLine[b] == ' ' || headerLine[b] == '\t'))
        ++b;
    // Attributes after the first semicolon are dropped. "Set-Cookie: sid=ab12; Path=/" gives b =
    // 12 and e = 20, hence "sid=ab12".
    size_t e = headerLine.find_first_of(";\r\n", b);
    if (e == std::string::npos)
        e = headerLine.size();
    std::string pair = headerLine.substr(b, e - b);
    // Trailing blanks must go before HeaderSafe, which would refuse the pair because of them.
    while (!pair.empty() && (pair.back() == ' ' || pair.back() == '\t'))
        pair.pop_back();
    const size_t eq = pair.find('=');
    // A name is required but the value may be empty: "sid=" passes and "=ab12" does not.
    if (eq == 0 || eq == std::string::npos || pair.size() > 512 || !HeaderSafe(pair))
        return std::string();
    return pair;
}

std::string BuildChallengeBody(const std::string& user)
{
    Json::Value v(Json::objectValue);
    // Indexing a missing member of a non-const value creates it, so "data" becomes an object here.
    v["data"]["username"] = user;
    return WriteJson(v);
}

// seq must be the number from the challenge the proof was computed with, since LoginProof covers
// it. proof is raw bytes and is encoded here, so callers must not encode it first.
std::string BuildLoginBody(const std::string& user, int64_t seq, const std::string& proof)
{
    Json::Value v(Json::objectValue);
    v["data"]["username"] = user;
    v["data"]["seq"] = static_cast<Json::Int64>(seq);
    v["data"]["proof"] = Base64Encode(proof);
    return WriteJson(v);
}

std::string LoginSuccessText(const std::string& cookie, const std::string& token, bool https, int port)
{
    Json::Value v(Json::objectValue);
    v["status"] = "success";
    v["info"]["cookie"] = cookie;
    v["info"]["token"] = token;
    v["info"]["is_https"] = https;
    v["info"]["port"] = port;
    return WriteJson(v);
}

// status must not be null, as Json::Value cannot be built from a null pointer.
std::string LoginStatusText(const char* status)
{
    Json::Value v(Json::objectValue);
    v["status"] = status;
    return WriteJson(v);
}

} // namespace multidev
