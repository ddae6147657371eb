#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// Values a body read from a device (or confirmed on it) for the tables and pages. A body
// never writes them into the device object: it posts them in a QResultEvent, and the device
// stores them on the GUI thread (DeviceInfo::StoreResult), where the tables read them. Post
// the result before handing the device back, so that the GUI thread sees the values before
// the page's hand-back (both are delivered there in the order they were posted).

// Version query.
struct VersionResult
{
    QString strDevVersion;
};

// Stream query (and the values a set confirmed). A field left empty keeps the device's
// earlier value: the encode type when the device reports a code the table does not know, the
// bitrate mode on the private-protocol path, the bitrate index on the HTTP path.
struct StreamResult
{
    std::optional<QString> strEncodeType;
    QString strResolution;
    QString strFrameRate;
    std::optional<QString> strBitrateMode;
    int bCustomBitrate = 0;
    int nBitrate = 0;
    std::optional<int> nBitrateIndex;
};

// OSD query, or the positions an HTTP set confirmed (the name stays when empty).
struct OsdResult
{
    std::optional<QString> strChannelName;
    QString strOsdNamePos; // "x,y"
    QString strOsdDatePos;
};

// Developer switches query: the texts as the device reported them.
struct DeveloperResult
{
    QString strTelnetSwitch;
    QString strExportDiskSwitch;
};

// A network change the device accepted: the search record takes these values.
struct NetworkResult
{
    QString strIp;
    QString strMask;
    QString strGateway;
    QString strDns1;
    QString strDns2;
    uint16_t nMediaPort = 0;
    uint16_t nWebPort = 0;
    int nNetMode = 0;
};

using OperationResult = std::variant<VersionResult, StreamResult, OsdResult, DeveloperResult, NetworkResult>;

// The stored form of the stream and OSD values (every field as last shown).
struct StreamValues
{
    QString strEncodeType;
    QString strResolution;
    QString strFrameRate;
    QString strBitrateMode;
    int bCustomBitrate = 0;
    int nBitrate = 0;
    int nBitrateIndex = 0;
};

struct OsdValues
{
    QString strChannelName;
    QString strOsdNamePos;
    QString strOsdDatePos;
};

// The read-back values of one device, written on the GUI thread only (the argument setters
// that show what a page set, and DeviceInfo::StoreResult), read by the tables and pages there.
struct DeviceReadBack
{
    VersionResult version;
    StreamValues stream;
    OsdValues osd;
    DeveloperResult developer;
};
