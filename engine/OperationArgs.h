#pragma once

#include "DevLibRecords.h"
#include "engine/DeviceOperation.h"

#include <QDateTime>
#include <QString>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <string>

// What a page asks of one device, one struct per operation.
//
// Thread rule, the same for every struct here: a page writes it on the GUI thread before it
// queues the device's task (directly or through the DeviceInfo setters); the task entry and
// the body read it on a worker, ordered after the write by the pool's hand-over. Nobody
// writes it while a task of the device is queued or running: a page queues new work on a
// device only after its batch has ended, and the dispatch moves the automatic-upgrade
// chain on only from the GUI thread between two bodies.

// Login of every session; the network change and the password change also send them.
struct LoginArgs
{
    QString strUser;
    QString strPassword; // also the input of the secondary authentication
};

// Network change of a found device (search page, device-information page).
struct NetworkArgs
{
    QString strNewIp;
    uint16_t nNewMediaPort = 0;
    uint16_t nWebPort = 0; // private protocol and ONVIF
    int nNewWebPort = 0;   // multi-device library
    QString strNewGateway;
    QString strNewMask;
    int nNetMode = 2; // 0 DHCP, 2 static
    QString strNewDns1;
    QString strNewDns2;
};

// Stream set and query. The HTTP path sends the texts; the private-protocol path sends the
// table indices and the resolution text it matches against the device's own table.
struct StreamArgs
{
    int nStreamType = 0; // 0 main, 1 sub, 2 mobile
    QString strEncodeType;
    QString strResolution;
    QString strFrameRate;
    int bCustomBitrate = 0; // 1: user-defined bitrate, 0: from the preset list
    int nBitrate = 0;       // kbps
    int nBitrateIndex = 0;
    int nEncodeIndex = 0;
    int nResolutionIndex = 0;
    QString strResolutionArg;
    int nFrameRateArg = 0;
};

// OSD set and query.
struct OsdArgs
{
    QString strChannelName;
    int nOsdNameX = 0;
    int nOsdNameY = 0;
    int nOsdDateX = 0;
    int nOsdDateY = 0;
};

// The computer's clock as the page took it (clock set, OSD).
struct ClockArgs
{
    QDateTime dateTimeArg;
};

// Firmware upgrade, automatic upgrade and the version match. strMatchVersion is read by the
// table on the GUI thread only.
struct UpgradeArgs
{
    QString strUpgradeFile;
    QString strMatchVersion;
};

// Parameter export and import.
struct ParamFileArgs
{
    QString strImportFile;
    bool bPlainParamFile = false; // keep the HTTP path's Base64 text as it is
};

// Factory identity write; the identity block is also read by the device-change operation.
struct IdentityArgs
{
    IdentityArgs() { std::memset(&identity, 0, sizeof(identity)); }

    QString strKeyId; // hexadecimal text
    QString strBoardId;
    DeviceIdentityRecord identity;
};

// Password change and activation.
struct PasswordArgs
{
    QString strNewPassword;
    QString strConfirmPassword;
    std::string strIpcPassword; // Latin-1: the cameras behind a recorder
    bool bSyncPassword = false;
};

// Device name and type change, 8-bit texts as the device stores them.
struct DeviceChangeArgs
{
    std::string strNewDeviceType;
    std::string strNewDeviceName;
};

// Group flags of the private-protocol reset, by position.
enum ResetGroup
{
    RESET_GROUP_DISPLAY = 0,
    RESET_GROUP_RECORD = 1,
    RESET_GROUP_ADVANCED = 2,
    RESET_GROUP_INTELLIGENT = 3,
    RESET_GROUP_NETWORK = 4,
    RESET_GROUP_DEVICE = 5,
    RESET_GROUP_SYSTEM = 6,
    RESET_GROUP_KEEP_NETWORK = 7, // exclusive with RESET_GROUP_ALL_NETWORK
    RESET_GROUP_PAIRING = 8,
    RESET_GROUP_ALARM = 9,
    RESET_GROUP_ALL_NETWORK = 10,
    RESET_GROUP_COUNT = 11,
};

// Group values of the HTTP reset, by position.
enum ResetValue
{
    RESET_VALUE_AI = 0,
    RESET_VALUE_ALARM = 1,
    RESET_VALUE_CHANNEL = 2,
    RESET_VALUE_DEVICE = 3,
    RESET_VALUE_NETWORK = 4,
    RESET_VALUE_RECORD = 5,
    RESET_VALUE_SYSTEM = 6,
    RESET_VALUE_EVENT = 7,
    RESET_VALUE_EXCEPT_NETWORK_PARAM = 8,
    RESET_VALUE_COUNT = 9,
};

using ResetGroups = std::bitset<RESET_GROUP_COUNT>;
using ResetValues = std::bitset<RESET_VALUE_COUNT>;

// Factory reset with a range; nResetMode (ResetMode) says which of the three forms is meant.
struct ResetArgs
{
    ResetGroups resetGroups;
    ResetValues resetValues;
    int nResetMode = RESET_MODE_SDK_GROUPS;
    int nFactoryTypeIndex = 0;
};
