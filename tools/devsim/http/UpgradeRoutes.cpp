// The firmware upload of the HTTP interface: the raw image as the body of one POST, carrying the
// token the device issued for it. The device records what arrived, for tests to read back:
//   fw.http.bytes, fw.http.sha256, fw.http.content_length (the header as sent), fw.http.uploads
// The token is op.http.upgrade_token (set by the token request, or by a test); none refuses.
#include <openssl/evp.h>

#include <cstdio>

#include "HttpRoutes.h"
#include "SimDevice.h"

namespace
{

std::string Sha256Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr))
        return std::string();
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

HttpResponse Upgrade(RouteContext& c)
{
    const auto header = [&](const char* name)
    {
        auto it = c.request.headers.find(name);
        return it == c.request.headers.end() ? std::string() : it->second;
    };
    const std::string expected = c.device.op("http.upgrade_token");
    if (expected.empty() || header("x-upgrade-token") != expected)
        return c.fail("fail", 403);
    const std::string& body = c.request.body;
    c.device.setOp("fw.http.bytes", std::to_string(body.size()));
    c.device.setOp("fw.http.sha256", Sha256Hex(body));
    c.device.setOp("fw.http.content_length", header("content-length"));
    c.device.setOp("fw.http.uploads", std::to_string(std::atoi(c.device.op("fw.http.uploads").c_str()) + 1));
    return c.ok();
}

} // namespace

void AddUpgradeRoutes(RouteTable& routes)
{
    routes.add("/API/Maintenance/SystemUpgrade/Upgrade", RouteAccess::Session, Upgrade);
}
