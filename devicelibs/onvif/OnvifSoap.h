#pragma once
// SOAP 1.2 envelopes for the device service and the reading of its replies.

#include <pugixml.hpp>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace onvif
{

extern const char* const kDeviceNs; // http://www.onvif.org/ver10/device/wsdl
extern const char* const kSchemaNs; // http://www.onvif.org/ver10/schema

struct UsernameToken
{
    std::string user;
    std::string password;
    std::vector<uint8_t> nonce; // fresh random bytes per request
    std::string created;        // xsd:dateTime in UTC, already shifted to the device's clock
};

// "YYYY-MM-DDTHH:MM:SSZ" of a UTC time.
std::string FormatUtc(time_t t);

// Envelope with bodyXml inside <s:Body>; with a token, a WS-Security header carrying PasswordDigest
// (empty when the digest cannot be computed).
// bodyXml uses the prefixes tds and tt, which the envelope declares.
std::string BuildEnvelope(const std::string& bodyXml, const UsernameToken* token);

struct SoapReply
{
    enum Kind
    {
        NotSoap,
        Ok,
        Fault
    };
    Kind kind = NotSoap;
    std::string faultCode;    // local name of Code/Value, e.g. "Sender"
    std::string faultSubcode; // innermost Subcode/Value local name, e.g. "NotAuthorized"
    std::string faultReason;
    pugi::xml_document doc;
    pugi::xml_node body; // first element inside Body (Ok only)
};

// Reads a reply of at most 1 MiB. Ok needs an Envelope with a Body holding an element.
void ParseSoapReply(const char* data, size_t size, SoapReply& out);
bool IsAuthFault(const SoapReply& reply);

// Replies of the calls the library makes. Each returns false when the expected element is missing
// or malformed, leaving the output untouched.
bool ReadSystemDateAndTime(const SoapReply& reply, time_t& utc);

struct NetInterface
{
    std::string token;
    bool enabled = true;
    bool ipv4Enabled = false;
    bool dhcp = false;
    uint8_t address[4] = {};
    int prefix = -1;
};
bool ReadNetworkInterfaces(const SoapReply& reply, std::vector<NetInterface>& out);
bool ReadDefaultGateway(const SoapReply& reply, uint8_t gateway[4]);
// The first enabled HTTP port (0 when HTTP is listed without a usable port).
bool ReadHttpPort(const SoapReply& reply, int& port);
// The device's whole DNS configuration, as GetDNS gives it, so that a change of one server can
// write the rest back unchanged. Entries that are not well-formed addresses or domain names are
// left out (at most 16 of each list).
struct DnsEntry
{
    bool ipv6 = false;
    std::string address;
};
struct DnsInfo
{
    bool fromDhcp = false;
    std::vector<std::string> searchDomains;
    std::vector<DnsEntry> manual;
    std::vector<DnsEntry> fromDhcpList;
};
bool ReadDnsInfo(const SoapReply& reply, DnsInfo& out);
// First IPv4 DNS server (manual list first, then from DHCP); zero when none.
bool FirstIpv4Dns(const DnsInfo& info, uint8_t dns[4]);
// The SetDNS body that keeps everything of info except the first IPv4 server, which becomes dns
// (put first when there is none): manual servers, FromDHCP false.
std::string BuildSetDns(const DnsInfo& info, const uint8_t dns[4]);
bool ReadRebootNeeded(const SoapReply& reply, bool& rebootNeeded);
bool IsResponse(const SoapReply& reply, const char* localName);

} // namespace onvif
