// The ONVIF device service of one simulated device: UsernameToken (time window, nonce replay) and
// optional HTTP Digest checks, the calls a configuration tool makes, and the network state they set.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SimWebRequest.h"

class SimDevice;
class SimFleet;

struct SimHttpResponse
{
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool silent = false; // the device does not answer (fault)
};

// Per-device switches read from SimDeviceState::ops:
//   onvif.digest=1               authenticated calls need HTTP Digest
//   onvif.allow_nonce_replay=1   accept a UsernameToken nonce seen before (clients that reuse it)
//   onvif.reboot_needed=1        SetNetworkInterfaces answers RebootNeeded and applies on SystemReboot
//   onvif.fault=<Call>           that call answers a SOAP fault
//   onvif.probe=empty|ipv6|none  discovery answers with no match, an IPv6-only XAddr, or nothing
//   onvif.dns_search=<a b ...>   DNS search domains (GetDNS/SetDNS; set by SetDNS)
//   onvif.dns_more=<a b ...>     DNS servers after dns1 and dns2 (set by SetDNS)
class SimOnvifService
{
public:
    explicit SimOnvifService(SimFleet& fleet);

    SimHttpResponse handle(const std::shared_ptr<SimDevice>& device, const SimWebRequest& request);
    // Called when a call moved the device's address or web port, before the reply goes out.
    std::function<void(const std::shared_ptr<SimDevice>&)> onEndpointChanged;

private:
    enum class Auth
    {
        Ok,
        Challenge,
        Rejected
    };
    Auth checkUsernameToken(const std::shared_ptr<SimDevice>& device, const std::string& body);
    Auth checkDigest(const std::shared_ptr<SimDevice>& device, const SimWebRequest& request);
    SimHttpResponse digestChallenge(const std::shared_ptr<SimDevice>& device);
    std::string newDigestNonce(const std::shared_ptr<SimDevice>& device);
    bool rememberNonce(const std::shared_ptr<SimDevice>& device, const std::string& nonce);

    SimHttpResponse dispatch(const std::shared_ptr<SimDevice>& device, const std::string& call,
                             const std::string& body, bool& endpointChanged);

    SimFleet& m_fleet;
    std::mutex m_mutex;
    struct Seen
    {
        std::set<std::string> set;
        std::deque<std::string> order;
    };
    std::map<const SimDevice*, Seen> m_nonces;       // UsernameToken nonces (replay cache)
    std::map<const SimDevice*, Seen> m_digestNonces; // HTTP Digest nonces handed out
};
