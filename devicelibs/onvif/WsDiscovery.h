#pragma once
// WS-Discovery (2005/04) Probe and ProbeMatches for ONVIF network video transmitters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace onvif
{

std::string BuildProbe(const std::string& messageId);

struct ProbeMatch
{
    std::string endpoint;  // EndpointReference/Address
    std::string xaddrHost; // dotted IPv4 host of the first usable XAddr
    int xaddrPort = 0;     // its port (80 when the URL has none)
    std::string xaddrPath; // its path, "/onvif/device_service" when the URL has none
    std::string name;      // "name/" scope, percent-decoded, valid UTF-8
    std::string hardware;  // "hardware/" scope, percent-decoded, valid UTF-8
};

// Reads one datagram. Returns false unless it is a ProbeMatches with a RelatesTo (given back for the
// caller to match against its MessageIDs); matches without an http XAddr on an IPv4 host are left
// out, so the list may be empty.
bool ParseProbeMatches(const char* data, size_t size, std::string& relatesTo, std::vector<ProbeMatch>& out);

// Splits "http://a.b.c.d[:port][/path]"; false for other schemes, host names and IPv6.
bool SplitHttpUrl(const std::string& url, std::string& host, int& port, std::string& path);
std::string PercentDecode(const std::string& text);

} // namespace onvif
