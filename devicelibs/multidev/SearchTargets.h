#pragma once
// Where the UDP frames of a task go: the broadcast address of every up IPv4 interface (or of the
// interfaces named in MULTIDEV_SEARCH_IFACES, "none" for none) plus the entries of
// MULTIDEV_SEARCH_TARGETS ("a.b.c.d" or "a.b.c.d:port", separated by commas or spaces).

#include <asio.hpp>

#include <string>
#include <vector>

namespace multidev
{

constexpr unsigned short kDefaultDevicePort = 35602;

class SearchTargets
{
public:
    // The device port: MULTIDEV_PORT when it holds 1-65535, else the default.
    static unsigned short DevicePort();
    static std::vector<asio::ip::udp::endpoint> Current();
    // Parses a target list; entries that are not IPv4 addresses (with an optional port) are skipped.
    static std::vector<asio::ip::udp::endpoint> ParseList(const std::string& text,
                                                          unsigned short defaultPort);
};

} // namespace multidev
