// Device-service replies as a device (or anything on its port) may send them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OnvifSoap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    onvif::SoapReply reply;
    // The result is not looked at, so the readers below also run on a reply whose parse failed and
    // must cope with whatever it holds then.
    onvif::ParseSoapReply(reinterpret_cast<const char*>(data), size, reply);
    onvif::IsAuthFault(reply);
    time_t t;
    onvif::ReadSystemDateAndTime(reply, t);
    std::vector<onvif::NetInterface> ifaces;
    onvif::ReadNetworkInterfaces(reply, ifaces);
    uint8_t a[4];
    onvif::ReadDefaultGateway(reply, a);
    int port;
    onvif::ReadHttpPort(reply, port);
    onvif::DnsInfo dns;
    // A DNS request is built only from DNS data that was read successfully.
    if (onvif::ReadDnsInfo(reply, dns))
    {
        onvif::FirstIpv4Dns(dns, a);
        onvif::BuildSetDns(dns, a);
    }
    bool b;
    onvif::ReadRebootNeeded(reply, b);
    return 0;
}
