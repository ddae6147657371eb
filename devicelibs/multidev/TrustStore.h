#pragma once
// The certificates HTTPS peers are verified against: the system store (libcurl's default) plus
// every PEM certificate in the user's trust folder, TELVO_TRUST_DIR or else
// $XDG_CONFIG_HOME/Telvo/trust ($HOME/.config/Telvo/trust when XDG_CONFIG_HOME is unset).

#include <string>

namespace multidev
{

class TrustStore
{
public:
    static std::string Folder();
    // CURLOPT_SSL_CTX_FUNCTION: adds the folder's certificates to the connection's store. The
    // folder is read for every new connection, so a certificate added while running counts.
    static int AddToSslContext(void* curl, void* sslCtx, void* user);
};

} // namespace multidev
