/*
 * Turns a device's address into a web URL and hands it to the desktop's URL handler, or to the
 * hook while one is set; an address that fails the checks opens nothing.
 */
#include "app/WebPageOpener.h"

#include "engine/Ipv4.h"

#include <QDesktopServices>
#include <QStringList>

namespace
{
WebPageOpener::OpenHook g_hook;
} // namespace

QUrl WebPageOpener::DevicePageUrl(const QString& ip, int port, bool https)
{
    // The caller's port is ignored for https, so even port 0 passes the range check below.
    if (https)
        port = 443;
    quint32 address = 0;
    if (!ParseIPv4(ip, address) || port < 1 || port > 65535)
        return QUrl();
    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(ip);
    url.setPort(port);
    return url;
}

bool WebPageOpener::OpenDevicePage(const QString& ip, int port, bool https)
{
    const QUrl url = DevicePageUrl(ip, port, https);
    if (!url.isValid())
        return false;
    return g_hook ? g_hook(url) : QDesktopServices::openUrl(url);
}

void WebPageOpener::SetOpenHook(OpenHook hook)
{
    g_hook = std::move(hook);
}
