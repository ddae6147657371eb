#include "app/WebPageOpener.h"

#include <QDesktopServices>
#include <QStringList>

namespace
{
WebPageOpener::OpenHook g_hook;

// Four decimal parts 0-255 without leading zeros, nothing else (the program's IPv4 rule).
bool IsDottedIpv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts)
    {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}
} // namespace

QUrl WebPageOpener::DevicePageUrl(const QString& ip, int port, bool https)
{
    if (https)
        port = 443;
    if (!IsDottedIpv4(ip) || port < 1 || port > 65535)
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
