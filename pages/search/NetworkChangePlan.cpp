#include "pages/search/NetworkChangePlan.h"

#include "engine/Ipv4.h"

namespace
{

// Empty keeps the device's port (0); otherwise a decimal 1-65535.
bool ReadPort(const QString& text, uint16_t& port)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
    {
        port = 0;
        return true;
    }
    bool ok = false;
    const uint value = trimmed.toUInt(&ok, 10);
    if (!ok || value < 1 || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}

// Optional address (a DNS server): empty, or an address that is not 0.0.0.0.
bool ReadOptionalAddress(const QString& text, QString& out)
{
    const QString trimmed = text.trimmed();
    quint32 address = 0;
    if (trimmed.isEmpty())
    {
        out.clear();
        return true;
    }
    if (!ParseIPv4(trimmed, address) || address == 0 || address == 0xFFFFFFFFu)
        return false;
    out = trimmed;
    return true;
}

} // namespace

NetworkChangePlan::Result NetworkChangePlan::Plan(const Input& input)
{
    Result result;
    auto refuse = [&result](Field field)
    {
        result.badField = field;
        result.devices.clear();
        return result;
    };

    const QString ip = input.ip.trimmed();
    const QString gateway = input.gateway.trimmed();
    const QString mask = input.mask.trimmed();
    // Static with new addresses; the index editions' static mode without any address typed
    // keeps the devices' addresses.
    const bool addresses = input.netMode != 0 && (input.netMode != 1 || !input.netModeIsIndex ||
                                                  !ip.isEmpty() || !gateway.isEmpty() || !mask.isEmpty());

    quint32 start = 0;
    quint32 maskValue = 0;
    quint32 gatewayValue = 0;
    const bool ipOk = ParseIPv4(ip, start);
    const bool maskOk = ParseIPv4(mask, maskValue) && IsContiguousNetMask(maskValue);
    if (addresses && (!ipOk || (maskOk && !IsHostAddress(start, maskValue))))
        return refuse(FIELD_IP);

    uint16_t mediaPort = 0;
    uint16_t webPort = 0;
    if (!ReadPort(input.mediaPort, mediaPort))
        return refuse(FIELD_MEDIA_PORT);
    if (!ReadPort(input.webPort, webPort))
        return refuse(FIELD_WEB_PORT);

    if (addresses)
    {
        const bool gatewayParsed = ParseIPv4(gateway, gatewayValue);
        if (!gatewayParsed || (maskOk && (!IsHostAddress(gatewayValue, maskValue) ||
                                          (gatewayValue & maskValue) != (start & maskValue))))
            return refuse(FIELD_GATEWAY);
        if (!maskOk)
            return refuse(FIELD_MASK);
    }

    QString dns1;
    QString dns2;
    if (input.dns && addresses)
    {
        if (!ReadOptionalAddress(input.dns1, dns1))
            return refuse(FIELD_DNS1);
        if (!ReadOptionalAddress(input.dns2, dns2))
            return refuse(FIELD_DNS2);
    }

    result.devices.reserve(input.deviceCount);
    quint32 address = start;
    for (int i = 0; i < input.deviceCount; ++i)
    {
        DeviceArgs args;
        args.mediaPort = mediaPort;
        args.webPort = webPort;
        args.netMode = input.netMode;
        if (addresses)
        {
            // The gateway's address is taken: a device on it would cut the others off.
            if (i == 0 && address == gatewayValue)
                return refuse(FIELD_IP);
            if (i > 0)
            {
                if (!NextIPv4(address, maskValue, address))
                    return refuse(FIELD_IP);
                if (address == gatewayValue && !NextIPv4(address, maskValue, address))
                    return refuse(FIELD_IP);
            }
            args.ip = FormatIpv4(address);
            args.gateway = gateway;
            args.mask = mask;
            args.dns1 = dns1;
            args.dns2 = dns2;
        }
        result.devices.append(args);
    }
    return result;
}
