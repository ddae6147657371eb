/*
 * Plays the ONVIF device service in SOAP over HTTP. handle() takes a request through fixed stages:
 * simulated silence, path and XML checks, the call name, authentication, simulated faults, then
 * dispatch(), which answers Get calls from a device snapshot and applies Set calls to the device.
 * An op of the device selects HTTP Digest or a WS-Security UsernameToken; both keep nonce lists
 * per device under m_mutex and report logins to the device. A call that changes the address or web
 * port sets moved, and handle() then calls onEndpointChanged.
 */
#include "SimOnvifService.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "SimDevice.h"
#include "SimFleet.h"
#include "SimOnvifXml.h"

namespace
{

// The bodies built in this code use the prefixes tds, tt, trt and ter without declaring them, so a
// new prefix has to be added here.
const char* kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
    "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
    "xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body>";
const char* kEnvelopeClose = "</env:Body></env:Envelope>";
// Seconds a token's Created time may lie before or after the device's clock.
const int kTokenWindowS = 300;
// Number of UsernameToken nonces remembered for each device before the oldest is forgotten.
const size_t kSeenMax = 4096;
// Sent in the challenge and hashed into the expected response; the two must be the same text or no
// Digest login can match.
const char* kRealm = "devsim-onvif";

std::string Hex(const unsigned char* p, size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string o;
    for (size_t i = 0; i < n; ++i)
    {
        o += d[p[i] >> 4];
        o += d[p[i] & 15];
    }
    return o;
}

// Returns the raw hash bytes, 20 for SHA-1 and 16 for MD5, not text; callers pass them on to B64()
// or Hex().
std::string Digest(const EVP_MD* md, const std::string& in)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(in.data(), in.size(), out, &len, md, nullptr);
    return std::string(reinterpret_cast<char*>(out), len);
}

std::string B64(const std::string& in)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. A 20-byte SHA-1 hash needs 4 * 7 + 1 = 29, and the resize below
    // drops the NUL to leave 28.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                            reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

bool UnB64(const std::string& in, std::string& out)
{
    // Refusing empty input here also keeps the look at the last two characters further down within
    // the string.
    if (in.empty() || in.size() % 4 || in.size() > 1024)
        return false;
    std::string buf(in.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&buf[0]),
                            reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts padding as decoded bytes. A 16-byte nonce arrives as 24 characters
    // ending in two equals signs, decodes to 18, and the two checks bring it back to 16. Without
    // them the extra zero bytes would change the digest.
    size_t len = size_t(n);
    if (in[in.size() - 1] == '=')
        --len;
    if (in[in.size() - 2] == '=')
        --len;
    buf.resize(len);
    out = buf;
    return true;
}

// xsd:dateTime in UTC ("2024-01-02T03:04:05Z", fractions and "+00:00" accepted).
bool ParseCreated(const std::string& t, time_t& out)
{
    int y, mo, d, h, mi, s;
    // The scan stops after the seconds, so a fraction is accepted and ignored.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return false;
    // A time with another offset, or with none, is refused rather than converted.
    if (t.find('Z') == std::string::npos && t.find("+00:00") == std::string::npos)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC; mktime would apply the host's time zone and shift the
    // token's age. The value -1 doubles as its error mark, so the last second of 1969 is refused
    // too.
    out = timegm(&tm);
    return out != time_t(-1);
}

// Only the reason is escaped. code and subcode go in as they are and must be plain names, as the
// literals passed by the callers are.
std::string Fault(const char* code, const char* subcode, const std::string& reason)
{
    std::string x = kEnvelopeOpen;
    x += "<env:Fault><env:Code><env:Value>env:";
    x += code;
    x += "</env:Value><env:Subcode><env:Value>ter:";
    x += subcode;
    x += "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">";
    x += XmlEscaped(reason);
    x += "</env:Text></env:Reason></env:Fault>";
    x += kEnvelopeClose;
    return x;
}

SimHttpResponse Soap(int status, const std::string& envelope)
{
    SimHttpResponse r;
    r.status = status;
    r.body = envelope;
    r.headers.emplace_back("Content-Type", "application/soap+xml; charset=utf-8");
    return r;
}

// inner is inserted unescaped, so whoever builds it must pass device text through XmlEscaped()
// first.
SimHttpResponse Reply(const std::string& inner)
{
    return Soap(200, std::string(kEnvelopeOpen) + inner + kEnvelopeClose);
}

int PrefixFromMask(const std::string& mask)
{
    in_addr a{};
    if (inet_pton(AF_INET, mask.c_str(), &a) != 1)
        return 8;
    uint32_t m = ntohl(a.s_addr);
    int p = 0;
    while (p < 32 && (m & (0x80000000u >> p)))
        ++p;
    return p;
}

// For 24 the shift gives 256, minus one 255, and the complement is 0xFFFFFF00, or 255.255.255.0.
// Zero is handled apart because shifting a 32-bit value by 32 is undefined.
std::string MaskFromPrefix(int p)
{
    uint32_t m = p <= 0 ? 0 : (p >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - p)) - 1));
    in_addr a{};
    a.s_addr = htonl(m);
    char buf[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

bool IsIpv4(const std::string& s)
{
    in_addr a{};
    return s.size() <= 15 && inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// A device refuses the limited broadcast, multicast, reserved and 0.x addresses as a server.
bool IsUnicastIpv4(const std::string& s)
{
    in_addr a{};
    if (s.size() > 15 || inet_pton(AF_INET, s.c_str(), &a) != 1)
        return false;
    const uint32_t v = ntohl(a.s_addr);
    return (v >> 24) != 0 && (v >> 24) < 224;
}

// A missing op and one with an empty value look the same to the caller.
std::string OpOf(const SimDeviceState& s, const char* key)
{
    auto it = s.ops.find(key);
    return it == s.ops.end() ? std::string() : it->second;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    // Runs of spaces give no empty words. After the last word i becomes npos, from which the next
    // search finds nothing, and the loop ends.
    while ((i = text.find_first_not_of(' ', i)) != std::string::npos)
    {
        const size_t e = text.find(' ', i);
        out.push_back(text.substr(i, e == std::string::npos ? std::string::npos : e - i));
        i = e;
    }
    return out;
}

// The manual DNS servers: dns1, dns2, then the further ones kept in op onvif.dns_more.
std::vector<std::string> DnsServers(const SimDeviceState& s)
{
    std::vector<std::string> out;
    // Empty slots are skipped, so the list has no gaps: with only dns2 set, dns2 comes first.
    if (!s.dns1.empty())
        out.push_back(s.dns1);
    if (!s.dns2.empty())
        out.push_back(s.dns2);
    for (const std::string& w : Words(OpOf(s, "onvif.dns_more")))
        out.push_back(w);
    return out;
}

std::string DateTimeXml(time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[512];
    // struct tm counts years from 1900 and months from 0, so January 2024 is stored as 124 and 0
    // and needs both corrections.
    std::snprintf(buf, sizeof buf,
                  "<tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time>"
                  "<tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date>",
                  tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// Calls a client may make before it has authenticated.
bool IsPreAuth(const std::string& call)
{
    return call == "GetSystemDateAndTime" || call == "GetCapabilities" || call == "GetServices" ||
           call == "GetServiceCapabilities" || call == "GetWsdlUrl" || call == "GetEndpointReference";
}

// Splits an Authorization header into its fields, starting after the scheme word. From Digest
// username="a", nc=00000001 it gives username with a and nc with 00000001. Broken input ends the
// loop early and keeps the fields read so far, so callers must expect missing ones.
std::map<std::string, std::string> DigestFields(const std::string& header)
{
    std::map<std::string, std::string> f;
    size_t i = header.find(' ');
    while (i != std::string::npos && i < header.size())
    {
        while (i < header.size() && (header[i] == ' ' || header[i] == ','))
            ++i;
        size_t eq = header.find('=', i);
        if (eq == std::string::npos)
            break;
        std::string key = header.substr(i, eq - i);
        std::string value;
        size_t j = eq + 1;
        // A quoted value runs to the closing quote, so a comma inside it, as a uri may have, does
        // not end it.
        if (j < header.size() && header[j] == '"')
        {
            size_t end = header.find('"', j + 1);
            if (end == std::string::npos)
                break;
            value = header.substr(j + 1, end - j - 1);
            i = end + 1;
        }
        else
        {
            // An unquoted value runs to the next comma. For the last field end is npos, which also
            // ends the loop.
            size_t end = header.find(',', j);
            value = header.substr(j, end == std::string::npos ? std::string::npos : end - j);
            i = end;
        }
        f[key] = value;
    }
    return f;
}

} // namespace

SimOnvifService::SimOnvifService(SimFleet& fleet) : m_fleet(fleet) {}

// Returns false if this device has already accepted the nonce. Each device has its own list, so a
// nonce used at one is still new at another. The set answers the lookup and the deque keeps the
// order of arrival; when the list exceeds kSeenMax, the oldest entry leaves both.
bool SimOnvifService::rememberNonce(const std::shared_ptr<SimDevice>& device, const std::string& nonce)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Seen& seen = m_nonces[device.get()];
    if (!seen.set.insert(nonce).second)
        return false;
    seen.order.push_back(nonce);
    if (seen.order.size() > kSeenMax)
    {
        seen.set.erase(seen.order.front());
        seen.order.pop_front();
    }
    return true;
}

// Checks the WS-Security header of a request. A token that is missing, malformed or outside the
// time window is rejected before checkLogin(), so it does not reach the device's login counter; a
// wrong user or digest does.
SimOnvifService::Auth SimOnvifService::checkUsernameToken(const std::shared_ptr<SimDevice>& device,
                                                          const std::string& body)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size()))
        return Auth::Rejected;
    pugi::xml_node token =
        XmlChild(XmlChild(XmlChild(doc.document_element(), "Header"), "Security"), "UsernameToken");
    if (!token)
        return Auth::Rejected;
    const std::string user = XmlTrimmed(XmlChild(token, "Username"));
    pugi::xml_node pw = XmlChild(token, "Password");
    const std::string digest = XmlTrimmed(pw);
    const std::string nonceText = XmlTrimmed(XmlChild(token, "Nonce"));
    const std::string created = XmlTrimmed(XmlChild(token, "Created"));
    std::string nonce;
    time_t createdAt = 0;
    const std::string type = pw.attribute("Type").value();
    // Only the digest form is accepted: a token that carries the password as plain text is
    // rejected even if the password is right.
    if (type.find("#PasswordDigest") == std::string::npos || !UnB64(nonceText, nonce) ||
        !ParseCreated(created, createdAt))
        return Auth::Rejected;
    const SimDeviceState s = device->snapshot();
    // The window is measured on the device's simulated clock. With clockSkewS at 600, a token
    // stamped with the true time is 600 seconds old, beyond the limit of 300, so the client has to
    // read the device's time first and correct for it.
    const time_t deviceNow = std::time(nullptr) + s.faults.clockSkewS;
    if (createdAt < deviceNow - kTokenWindowS || createdAt > deviceNow + kTokenWindowS)
        return Auth::Rejected;
    // The hash covers the decoded nonce bytes, the Created text exactly as sent, and the password;
    // hashing the Base64 text of the nonce or a reformatted time would not match.
    const std::string expected = B64(Digest(EVP_sha1(), nonce + created + s.password));
    // checkLogin() below takes a password, which a digest does not reveal, so it gets the stored
    // one on a match and an empty text otherwise. The extra test of match keeps a device whose
    // password is empty from accepting a wrong digest.
    const bool match = user == s.user && digest == expected;
    // The lockout bookkeeping of the device counts every attempt.
    if (!device->checkLogin(user, match ? s.password : std::string()) || !match)
        return Auth::Rejected;
    // The nonce is recorded only after a successful login, so failed attempts neither use it up
    // nor push others out of the list. Setting the op to 1 allows the same token to be used again.
    if (s.ops.count("onvif.allow_nonce_replay") == 0 || s.ops.at("onvif.allow_nonce_replay") != "1")
    {
        if (!rememberNonce(device, nonceText))
            return Auth::Rejected;
    }
    return Auth::Ok;
}

// Makes a nonce of 16 random bytes, 32 hex characters, and records it as issued, since
// checkDigest() accepts only recorded ones. Beyond 256 for a device the oldest is dropped, and a
// client still using it is challenged again.
std::string SimOnvifService::newDigestNonce(const std::shared_ptr<SimDevice>& device)
{
    unsigned char b[16];
    RAND_bytes(b, sizeof b);
    const std::string nonce = Hex(b, sizeof b);
    std::lock_guard<std::mutex> lock(m_mutex);
    Seen& seen = m_digestNonces[device.get()];
    seen.set.insert(nonce);
    seen.order.push_back(nonce);
    if (seen.order.size() > 256)
    {
        seen.set.erase(seen.order.front());
        seen.order.pop_front();
    }
    return nonce;
}

// Separates two kinds of refusal: Challenge when there is no Digest header or the nonce is not on
// the device's list, and Rejected when the credentials are wrong. Only the second goes through
// checkLogin(), so the first round of a normal Digest exchange does not count as a failed login.
SimOnvifService::Auth SimOnvifService::checkDigest(const std::shared_ptr<SimDevice>& device,
                                                   const SimWebRequest& request)
{
    auto it = request.headers.find("authorization");
    if (it == request.headers.end() || it->second.compare(0, 7, "Digest ") != 0)
        return Auth::Challenge;
    std::map<std::string, std::string> f = DigestFields(it->second);
    {
        // Held for the lookup only, so the hashing and the calls into the device run without the
        // lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_digestNonces[device.get()].set.count(f["nonce"]))
            return Auth::Challenge; // unknown or stale nonce: a fresh challenge
    }
    const SimDeviceState s = device->snapshot();
    // Digest authentication hashes the lower-case hex text of the inner hashes, not their raw
    // bytes.
    auto md5 = [](const std::string& x)
    {
        std::string d = Digest(EVP_md5(), x);
        return Hex(reinterpret_cast<const unsigned char*>(d.data()), d.size());
    };
    const std::string ha1 = md5(f["username"] + ":" + kRealm + ":" + s.password);
    const std::string ha2 = md5(request.method + ":" + f["uri"]);
    // A client that sends qop also hashes its counter and its own nonce; one that leaves it out
    // uses the older, shorter form. Both are accepted.
    const std::string expected =
        f.count("qop")
            ? md5(ha1 + ":" + f["nonce"] + ":" + f["nc"] + ":" + f["cnonce"] + ":" + f["qop"] + ":" + ha2)
            : md5(ha1 + ":" + f["nonce"] + ":" + ha2);
    const bool match = f["username"] == s.user && f["response"] == expected;
    if (!device->checkLogin(f["username"], match ? s.password : std::string()) || !match)
        return Auth::Rejected;
    return Auth::Ok;
}

// Carries a new nonce each time, so each challenge adds an entry to the device's list. The body is
// a SOAP fault for clients that look past the status.
SimHttpResponse SimOnvifService::digestChallenge(const std::shared_ptr<SimDevice>& device)
{
    SimHttpResponse r = Soap(401, Fault("Sender", "NotAuthorized", "digest authentication required"));
    r.headers.emplace_back("WWW-Authenticate", std::string("Digest realm=\"") + kRealm +
                                                   "\", qop=\"auth\", algorithm=MD5, nonce=\"" +
                                                   newDigestNonce(device) + "\"");
    return r;
}

// The order of the stages matters: a silent device gives no answer even to a bad path, and
// dispatch() is reached only after authentication, except for the calls that IsPreAuth() names.
SimHttpResponse SimOnvifService::handle(const std::shared_ptr<SimDevice>& device,
                                        const SimWebRequest& request)
{
    const SimDeviceState s = device->snapshot();
    // The silent flag, not the status 0, tells the caller to send nothing.
    if (s.faults.silence)
        return SimHttpResponse{0, {}, {}, true};
    if (request.method != "POST" || request.path.compare(0, 7, "/onvif/") != 0)
    {
        SimHttpResponse r;
        r.status = 404;
        r.body = "not found";
        return r;
    }
    const bool digest = s.ops.count("onvif.digest") && s.ops.at("onvif.digest") == "1";
    pugi::xml_document doc;
    // Bodies above 256 KiB, 262144 bytes, are not parsed and count as malformed.
    if (request.body.size() > 256 * 1024 || !doc.load_buffer(request.body.data(), request.body.size()))
    {
        // A Digest client may probe with an empty body first; the web server asks it to authenticate.
        if (digest && checkDigest(device, request) == Auth::Challenge)
        {
            device->logRequest("onvif", "(no body) challenged");
            return digestChallenge(device);
        }
        return Soap(400, Fault("Sender", "WellFormed", "not well-formed XML"));
    }
    pugi::xml_node body = XmlChild(doc.document_element(), "Body");
    pugi::xml_node first;
    // Whitespace or comments may come before the call, so the first element is searched for
    // instead of the first child.
    for (pugi::xml_node n : body.children())
        if (n.type() == pugi::node_element)
        {
            first = n;
            break;
        }
    if (!first)
        return Soap(400, Fault("Sender", "InvalidArgs", "empty body"));
    // The client chooses the prefix, so only the local name counts: tds:GetDNS becomes GetDNS.
    const char* colon = std::strrchr(first.name(), ':');
    const std::string call = colon ? colon + 1 : first.name();
    device->logRequest("onvif", call);

    // Comes before authentication, so a client meets the cut-off XML on whichever call it makes
    // first, under a status of 200.
    if (s.faults.malformedReply)
        return Soap(200, std::string(kEnvelopeOpen) + "<tds:" + call + "Response><tt:Broken");

    if (!IsPreAuth(call))
    {
        Auth a = digest ? checkDigest(device, request) : checkUsernameToken(device, request.body);
        if (a == Auth::Challenge)
        {
            device->logRequest("onvif", call + " challenged");
            return digestChallenge(device);
        }
        if (a == Auth::Rejected)
        {
            device->logRequest("onvif", call + " rejected");
            // Both schemes send the same fault but differ in status: 401 for HTTP Digest, 400 for
            // a token inside the SOAP message.
            if (digest)
                return Soap(401, Fault("Sender", "NotAuthorized", "sender not authorized"));
            return Soap(400, Fault("Sender", "NotAuthorized", "sender not authorized"));
        }
    }
    // Comes after authentication, so the simulated failure is seen only by a client that may make
    // the call. The op holds the name of a single call.
    auto fault = s.ops.find("onvif.fault");
    if (fault != s.ops.end() && fault->second == call)
        return Soap(500, Fault("Receiver", "Action", "simulated failure"));

    // dispatch() only sets the flag. The callback runs once the device holds its new address or
    // port, and before the reply goes back to the caller.
    bool moved = false;
    SimHttpResponse r = dispatch(device, call, request.body, moved);
    if (moved && onEndpointChanged)
        onEndpointChanged(device);
    return r;
}

// Compares the call name branch by branch; a name that fits none reaches the fault at the end. The
// snapshot is taken once on entry and does not follow later updates, which is why s.ip and
// s.webPort still mean the old endpoint in the branches that change them.
SimHttpResponse SimOnvifService::dispatch(const std::shared_ptr<SimDevice>& device, const std::string& call,
                                          const std::string& bodyText, bool& moved)
{
    const SimDeviceState s = device->snapshot();
    pugi::xml_document doc;
    // handle() has already parsed the same text successfully, so the result needs no check here.
    doc.load_buffer(bodyText.data(), bodyText.size());
    pugi::xml_node req = XmlChild(XmlChild(doc.document_element(), "Body"), call.c_str());
    const std::string base = "http://" + s.ip + ":" + std::to_string(s.webPort) + "/onvif/";

    if (call == "GetSystemDateAndTime")
    {
        // The same skewed clock that checkUsernameToken() uses, so a client that adopts this time
        // creates tokens inside the window.
        const time_t now = std::time(nullptr) + s.faults.clockSkewS;
        const std::string dt = DateTimeXml(now);
        return Reply(
            "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual"
            "</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0"
            "</tt:TZ></tt:TimeZone><tt:UTCDateTime>" +
            dt + "</tt:UTCDateTime><tt:LocalDateTime>" + dt +
            "</tt:LocalDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>");
    }
    if (call == "GetDeviceInformation")
        return Reply("<tds:GetDeviceInformationResponse><tds:Manufacturer>" + XmlEscaped(s.manufacturer) +
                     "</tds:Manufacturer><tds:Model>" + XmlEscaped(s.model) +
                     "</tds:Model><tds:FirmwareVersion>" + XmlEscaped(s.softwareVersion) +
                     "</tds:FirmwareVersion><tds:SerialNumber>" + XmlEscaped(s.mac) +
                     "</tds:SerialNumber><tds:HardwareId>" + XmlEscaped(s.devTypeText) +
                     "</tds:HardwareId></tds:GetDeviceInformationResponse>");
    if (call == "GetCapabilities")
        return Reply(
            "<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device><tt:XAddr>" + base +
            "device_service</tt:XAddr><tt:Network><tt:IPFilter>false</tt:IPFilter><tt:ZeroConfiguration>"
            "false</tt:ZeroConfiguration><tt:IPVersion6>false</tt:IPVersion6><tt:DynDNS>false"
            "</tt:DynDNS></tt:Network><tt:System><tt:DiscoveryResolve>false</tt:DiscoveryResolve>"
            "<tt:DiscoveryBye>false</tt:DiscoveryBye><tt:RemoteDiscovery>false</tt:RemoteDiscovery>"
            "<tt:SystemBackup>false</tt:SystemBackup><tt:SystemLogging>false</tt:SystemLogging>"
            "<tt:FirmwareUpgrade>false</tt:FirmwareUpgrade><tt:SupportedVersions><tt:Major>2</tt:Major>"
            "<tt:Minor>40</tt:Minor></tt:SupportedVersions></tt:System></tt:Device><tt:Media><tt:XAddr>" +
            base +
            "media_service</tt:XAddr><tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast>"
            "<tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP>"
            "</tt:StreamingCapabilities></tt:Media></tds:Capabilities></tds:GetCapabilitiesResponse>");
    // A minimal media service: clients look up a profile before anything else.
    if (call == "GetProfiles")
        return Reply(
            "<trt:GetProfilesResponse><trt:Profiles token=\"Profile_1\" fixed=\"true\"><tt:Name>MainStream"
            "</tt:Name></trt:Profiles></trt:GetProfilesResponse>");
    // The requested token is not looked at: the reply is the one profile that GetProfiles lists.
    if (call == "GetProfile")
        return Reply(
            "<trt:GetProfileResponse><trt:Profile token=\"Profile_1\" fixed=\"true\"><tt:Name>MainStream"
            "</tt:Name></trt:Profile></trt:GetProfileResponse>");
    if (call == "GetStreamUri")
        return Reply(
            "<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://" + s.ip + ":" +
            std::to_string(s.rtspPort) +
            "/stream1</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>"
            "false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></"
            "trt:GetStreamUriResponse>");
    if (call == "GetServices")
        return Reply(
            "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver10/device/wsdl"
            "</tds:Namespace><tds:XAddr>" +
            base +
            "device_service</tds:XAddr><tds:Version><tt:Major>2"
            "</tt:Major><tt:Minor>40</tt:Minor></tds:Version></tds:Service></tds:GetServicesResponse>");
    if (call == "GetHostname")
        return Reply(
            "<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP><tt:Name>" +
            XmlEscaped(s.name.empty() ? "devsim" : s.name) +
            "</tt:Name></tds:HostnameInformation>"
            "</tds:GetHostnameResponse>");
    if (call == "GetNetworkInterfaces")
    {
        // Only mode 0 counts as DHCP; the other modes are shown as a manual address. The address
        // itself is s.ip either way, and only the element around it changes.
        const bool dhcp = s.netMode == 0;
        const std::string addr = "<tt:Address>" + s.ip + "</tt:Address><tt:PrefixLength>" +
                                 std::to_string(PrefixFromMask(s.netmask)) + "</tt:PrefixLength>";
        std::string cfg = dhcp ? "<tt:FromDHCP>" + addr + "</tt:FromDHCP><tt:DHCP>true</tt:DHCP>"
                               : "<tt:Manual>" + addr + "</tt:Manual><tt:DHCP>false</tt:DHCP>";
        return Reply(
            "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\"><tt:Enabled>true"
            "</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name><tt:HwAddress>" +
            XmlEscaped(s.mac) +
            "</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled>"
            "<tt:Config>" +
            cfg +
            "</tt:Config></tt:IPv4></tds:NetworkInterfaces>"
            "</tds:GetNetworkInterfacesResponse>");
    }
    if (call == "GetNetworkDefaultGateway")
        return Reply(
            "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>" +
            (s.gateway.empty() ? std::string() : "<tt:IPv4Address>" + s.gateway + "</tt:IPv4Address>") +
            "</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>");
    if (call == "GetNetworkProtocols")
        return Reply(
            "<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>"
            "true</tt:Enabled><tt:Port>" +
            std::to_string(s.webPort) +
            "</tt:Port></tds:NetworkProtocols>"
            "<tds:NetworkProtocols><tt:Name>HTTPS</tt:Name><tt:Enabled>" +
            (s.https ? "true" : "false") + "</tt:Enabled><tt:Port>" + std::to_string(s.httpsPort) +
            "</tt:Port></tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>RTSP</tt:Name><tt:Enabled>"
            "true</tt:Enabled><tt:Port>" +
            std::to_string(s.rtspPort) +
            "</tt:Port>"
            "</tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>");
    // Returns the lists that SetDNS stores: search domains from their op, then the servers in the
    // order of DnsServers().
    if (call == "GetDNS")
    {
        std::string x = "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>" +
                        std::string(s.netMode == 0 ? "true" : "false") + "</tt:FromDHCP>";
        for (const std::string& domain : Words(OpOf(s, "onvif.dns_search")))
            x += "<tt:SearchDomain>" + XmlEscaped(domain) + "</tt:SearchDomain>";
        for (const std::string& server : DnsServers(s))
        {
            // An IPv4 address has no colon and an IPv6 address has at least two, so this is enough
            // to choose the element names.
            const bool v6 = server.find(':') != std::string::npos;
            const std::string type = v6 ? "IPv6" : "IPv4";
            x += "<tt:DNSManual><tt:Type>" + type + "</tt:Type><tt:" + type + "Address>" +
                 XmlEscaped(server) + "</tt:" + type + "Address></tt:DNSManual>";
        }
        return Reply(x + "</tds:DNSInformation></tds:GetDNSResponse>");
    }
    if (call == "SetNetworkDefaultGateway")
    {
        const std::string gw = XmlTrimmed(XmlChild(req, "IPv4Address"));
        // An empty or missing address fails this test, so the call cannot clear the gateway.
        if (!IsIpv4(gw))
            return Soap(400, Fault("Sender", "InvalidArgVal", "invalid gateway"));
        device->update([&](SimDeviceState& st) { st.gateway = gw; });
        return Reply("<tds:SetNetworkDefaultGatewayResponse/>");
    }
    if (call == "SetDNS")
    {
        // Like a device: the request replaces the whole configuration (servers and search domains).
        std::vector<std::string> servers;
        // Entries are collected first and the device is updated only when all of them are valid,
        // so a refused request leaves the old configuration whole. A request with no entries
        // clears both lists.
        std::vector<std::string> domains;
        for (pugi::xml_node n : req.children())
        {
            if (XmlIsNamed(n, "SearchDomain"))
            {
                const std::string domain = XmlTrimmed(n);
                // A blank inside a domain would turn it into two when Words() splits the stored
                // text.
                if (domain.empty() || domain.size() > 253 || domain.find_first_of(" \t") != std::string::npos)
                    return Soap(400, Fault("Sender", "InvalidArgVal", "invalid search domain"));
                domains.push_back(domain);
            }
            else if (XmlIsNamed(n, "DNSManual"))
            {
                const std::string type = XmlTrimmed(XmlChild(n, "Type"));
                const std::string v4 = XmlTrimmed(XmlChild(n, "IPv4Address"));
                const std::string v6 = XmlTrimmed(XmlChild(n, "IPv6Address"));
                in6_addr a6{};
                // The address must be in the element that fits the declared type: an IPv6 address
                // under type IPv4 is refused.
                if (type == "IPv4" && IsUnicastIpv4(v4))
                    servers.push_back(v4);
                else if (type == "IPv6" && v6.size() <= 45 && inet_pton(AF_INET6, v6.c_str(), &a6) == 1)
                    servers.push_back(v6);
                else
                    return Soap(400, Fault("Sender", "InvalidArgVal", "invalid DNS address"));
            }
        }
        if (servers.size() > 8 || domains.size() > 8)
            return Soap(400, Fault("Sender", "InvalidArgVal", "too many entries"));
        device->update(
            [&](SimDeviceState& st)
            {
                // Four servers A, B, C and D are stored as dns1 = A, dns2 = B and the op
                // onvif.dns_more = "C D", from which DnsServers() rebuilds the same order. With a
                // single server, dns2 and the op become empty, so nothing of an older list
                // remains.
                st.dns1 = servers.size() > 0 ? servers[0] : std::string();
                st.dns2 = servers.size() > 1 ? servers[1] : std::string();
                std::string more, search;
                for (size_t i = 2; i < servers.size(); ++i)
                    more += (more.empty() ? "" : " ") + servers[i];
                for (const std::string& d : domains)
                    search += (search.empty() ? "" : " ") + d;
                st.ops["onvif.dns_more"] = more;
                st.ops["onvif.dns_search"] = search;
            });
        return Reply("<tds:SetDNSResponse/>");
    }
    if (call == "SetNetworkProtocols")
    {
        // Stays 0, and so fails the range check, when the request has no HTTP entry or its port is
        // not a number. Entries for other protocols are passed over, and of several HTTP entries
        // the last one counts.
        int port = 0;
        for (pugi::xml_node p : req.children())
        {
            if (XmlIsNamed(p, "NetworkProtocols") && XmlTrimmed(XmlChild(p, "Name")) == "HTTP")
                port = std::atoi(XmlTrimmed(XmlChild(p, "Port")).c_str());
        }
        if (port < 1 || port > 65535)
            return Soap(400, Fault("Sender", "InvalidArgVal", "invalid port"));
        // Setting the current port again succeeds without reporting a move.
        if (port != s.webPort)
        {
            device->update([&](SimDeviceState& st) { st.webPort = port; });
            moved = true;
        }
        return Reply("<tds:SetNetworkProtocolsResponse/>");
    }
    if (call == "SetNetworkInterfaces")
    {
        if (XmlTrimmed(XmlChild(req, "InterfaceToken")) != "eth0")
            return Soap(400, Fault("Sender", "InvalidNetworkInterface", "unknown interface token"));
        pugi::xml_node v4 = XmlChild(XmlChild(req, "NetworkInterface"), "IPv4");
        const bool dhcp = XmlTrimmed(XmlChild(v4, "DHCP")) == "true";
        const std::string ip = XmlTrimmed(XmlChild(XmlChild(v4, "Manual"), "Address"));
        const int prefix = std::atoi(XmlTrimmed(XmlChild(XmlChild(v4, "Manual"), "PrefixLength")).c_str());
        if (!dhcp && (!IsIpv4(ip) || ip.compare(0, 4, "127.") != 0 || prefix < 1 || prefix > 32))
            return Soap(400, Fault("Sender", "InvalidIPv4Address", "invalid address"));
        // With this op set to 1 the change is only noted as pending and takes effect in
        // SystemReboot; the reply says that a reboot is needed and the device keeps its address
        // until then.
        const bool later = s.ops.count("onvif.reboot_needed") && s.ops.at("onvif.reboot_needed") == "1";
        if (later)
        {
            device->update(
                [&](SimDeviceState& st) {
                    // Either the word dhcp or address/prefix, for example an address followed by
                    // /24; SystemReboot takes the text apart again. A second request before the
                    // reboot replaces the first.
                    st.ops["onvif.pending"] = dhcp ? std::string("dhcp") : ip + "/" + std::to_string(prefix);
                });
        }
        else if (dhcp)
        {
            // The address stays the same under DHCP, so moved remains false.
            device->update([&](SimDeviceState& st) { st.netMode = 0; });
        }
        else
        {
            std::string error;
            // The address is changed first because the fleet may refuse it; mode and mask are then
            // still untouched. An unchanged address skips the fleet, so a call can alter the mask
            // alone.
            if (ip != s.ip && !m_fleet.changeIp(device, ip, error))
                return Soap(400, Fault("Sender", "InvalidIPv4Address", error));
            device->update(
                [&](SimDeviceState& st)
                {
                    st.netMode = 2;
                    st.netmask = MaskFromPrefix(prefix);
                });
            // s is the snapshot from before the change, so this compares the new address with the
            // old one.
            moved = ip != s.ip;
        }
        return Reply(std::string("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>") +
                     (later ? "true" : "false") + "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>");
    }
    if (call == "SystemReboot")
    {
        // The iterator points into the snapshot, so erasing the op from the live state below does
        // not affect it.
        auto pending = s.ops.find("onvif.pending");
        if (pending != s.ops.end() && !pending->second.empty())
        {
            const std::string p = pending->second;
            if (p == "dhcp")
            {
                device->update([&](SimDeviceState& st) { st.netMode = 0; });
            }
            else
            {
                // Splits at the slash: the text before it is the address, the number after it the
                // prefix.
                const std::string ip = p.substr(0, p.find('/'));
                const int prefix = std::atoi(p.substr(p.find('/') + 1).c_str());
                std::string error;
                // If the fleet refuses the address at this point, for instance because another
                // device has taken it since, the old settings stay and the reboot still goes
                // ahead.
                if (ip == s.ip || m_fleet.changeIp(device, ip, error))
                {
                    device->update(
                        [&](SimDeviceState& st)
                        {
                            st.netMode = 2;
                            st.netmask = MaskFromPrefix(prefix);
                        });
                    moved = ip != s.ip;
                }
            }
            // Removed whether or not it could be applied, so the next reboot does not try it
            // again.
            device->update([&](SimDeviceState& st) { st.ops.erase("onvif.pending"); });
        }
        // Starts after the pending change is in place, so the device comes back with its new
        // settings. The reply to this call still goes out, because the web handler tests for a
        // reboot before it calls the service; later requests are dropped while the reboot lasts.
        device->startReboot();
        return Reply(
            "<tds:SystemRebootResponse><tds:Message>Rebooting</tds:Message></tds:SystemRebootResponse>");
    }
    // Also reached by calls that IsPreAuth() lets through but that have no branch above. The name
    // comes from the request and is escaped in Fault().
    return Soap(400, Fault("Receiver", "ActionNotSupported", "call not supported: " + call));
}
