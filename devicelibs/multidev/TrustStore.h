#pragma once
// The certificates HTTPS peers are verified against: the system store plus every PEM
// certificate in the user's trust folder, TELVO_TRUST_DIR or else $XDG_CONFIG_HOME/Telvo/trust
// ($HOME/.config/Telvo/trust when XDG_CONFIG_HOME is unset).
//
// One store is built and shared by every connection (building it per connection is slow and
// serialises in OpenSSL); it is rebuilt when a file of the folder is added, removed or changed.

#include <string>

namespace multidev
{

class TrustStore
{
public:
    static std::string Folder();
    // CURLOPT_SSL_CTX_FUNCTION: gives the connection the shared store.
    static int AddToSslContext(void* curl, void* sslCtx, void* user);
};

} // namespace multidev
