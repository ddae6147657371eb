#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a device's web page in the user's browser, never elevated.
class WebPageOpener
{
public:
    // "https://<ip>:443" when https is set, else "http://<ip>:<port>"; an invalid QUrl when
    // the address is not a dotted IPv4 address or the port is outside 1-65535.
    static QUrl DevicePageUrl(const QString& ip, int port, bool https);
    // Opens DevicePageUrl through the desktop's URL handler; false when refused or failed.
    static bool OpenDevicePage(const QString& ip, int port, bool https);

    // Test seam: while set, URLs go to the hook instead of the browser.
    using OpenHook = std::function<bool(const QUrl&)>;
    static void SetOpenHook(OpenHook hook);
};
