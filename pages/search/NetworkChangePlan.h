#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

// The network change the search page's panel asks for, checked before any device is touched
// and spread over the batch's devices. Pure: the page reads its fields into Input and acts on
// the result.
class NetworkChangePlan
{
public:
    // The panel's fields in their order on screen; the focus goes to the first bad one.
    enum Field
    {
        FIELD_NONE = 0,
        FIELD_IP,
        FIELD_MEDIA_PORT,
        FIELD_WEB_PORT,
        FIELD_GATEWAY,
        FIELD_MASK,
        FIELD_DNS1,
        FIELD_DNS2,
    };

    struct Input
    {
        QString ip;
        QString mediaPort; // empty: keep the device's
        QString webPort;   // empty: keep the device's
        QString gateway;
        QString mask;
        QString dns1;
        QString dns2;
        int netMode = 0;             // 0 DHCP; 2 static, or 1 where the combo's index is sent
        bool netModeIsIndex = false; // the editions whose static mode is 1
        bool dns = false;            // the DNS fields are part of the panel
        int deviceCount = 0;
    };

    struct DeviceArgs
    {
        QString ip; // empty: keep the device's (DHCP, or static without new addresses)
        uint16_t mediaPort = 0;
        uint16_t webPort = 0;
        QString gateway;
        QString mask;
        int netMode = 0;
        QString dns1;
        QString dns2;
    };

    struct Result
    {
        Field badField = FIELD_NONE;
        QVector<DeviceArgs> devices; // one per device, in batch order; empty when refused
        bool Ok() const { return badField == FIELD_NONE; }
    };

    // Static addresses: the first device gets the typed address, each further one the next
    // address of the subnet (NextIPv4: carried, never .0 or .255, never the gateway); a subnet
    // too small for the batch refuses the address. Ports are 1-65535 or empty; masks are
    // contiguous; no address is 0.0.0.0.
    static Result Plan(const Input& input);
};
