#pragma once
// The certificates HTTPS peers are verified against: the system store plus every PEM
// certificate in the user's trust folder, TELVO_TRUST_DIR or else $XDG_CONFIG_HOME/Telvo/trust
// ($HOME/.config/Telvo/trust when XDG_CONFIG_HOME is unset).
//
// One store is built and shared by every connection (building it per connection is slow and
// serialises in OpenSSL); it is rebuilt when a file of the folder is added, removed or changed.

// The multi-device library's login and the program's own HTTP client verify by this one rule.

#include <string>

typedef void CURL;

namespace devlib
{

class TrustStore
{
public:
    static std::string Folder();
    // Verification of peer and host name (the IP address) against the shared store, on a handle
    // about to make an HTTPS transfer.
    static void Apply(CURL* curl);
    // CURLOPT_SSL_CTX_FUNCTION: gives the connection the shared store.
    static int AddToSslContext(void* curl, void* sslCtx, void* user);
};

} // namespace devlib
