/* Records exchanged between the program and the three device libraries.
 *
 * Pointer-free records keep their exact little-endian byte layouts (checked below).
 * Records that hold pointers are typed structs with their fields in order; their
 * classic byte sizes hold only where pointers are 4 bytes wide.
 *
 * Text fields are 8-bit, NUL-terminated within their width unless a field says otherwise.
 * Usable from C and C++; no Qt. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define DEVLIB_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C"
{
#else
#define DEVLIB_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define DEVLIB_CHECK_SIZE(type, size) DEVLIB_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define DEVLIB_CHECK_OFFSET(type, field, off)                                                                \
    DEVLIB_STATIC_ASSERT(offsetof(type, field) == (off), #type "." #field " offset")

    /* ---------------------------------------------------------------- callbacks */

    /* Search result: one record per device, then a null record as the end marker.
     * Returns 0 when it has no user, else 1 (the library ignores the value). */
    typedef int (*DevLibSearchCallback)(void* record, void* user);
    /* Session status code (2, 3, 4, 101, 103-109, 112, 125, ...). */
    typedef void (*DevLibStatusCallback)(int code, void* user);
    /* Alarm notice (113, ...) with two further values. */
    typedef void (*DevLibAlarmCallback)(unsigned short code, int value1, int value2, void* user);
    /* Parameter collectors: one header or one item, only while the query call runs. */
    typedef void (*DevLibCollectorCallback)(void* data, void* user);
    /* Remote test (reboot) result: handle, command, result (1 accepted, 0 refused). */
    typedef void (*DevLibRemoteTestCallback)(int handle, int command, int result, void* user);
    /* Upgrade progress: code 390-396 (394 = progress with the percent in data). */
    typedef void (*DevLibUpgradeCallback)(int code, intptr_t data, void* user);
    /* Export block: data are the length bytes that start at byte 40 of the block. */
    typedef void (*DevLibExportBlockCallback)(void* block, int32_t length, void* user);
    /* Multi-device results: one JSON object text; a null text ends a search. */
    typedef void (*DevLibJsonCallback)(const char* json, void* user);
    /* Multi-device login result: returns the text it was given. */
    typedef const char* (*DevLibLoginResultCallback)(const char* json, void* user);
    /* Second callback of the multi-device login; returns at once. */
    typedef void (*DevLibLoginNoopCallback)(int value1, intptr_t value2, void* user);

#pragma pack(push, 1)

/* ------------------------------------------------------------ search records */

/* Fields shared by the 452-byte private-protocol record and the 632-byte record. */
#define DEVLIB_SEARCH_COMMON_FIELDS                                                                          \
    char ip[16];                /*   0 IPv4 address text */                                                  \
    char hostName[36];          /*  16 */                                                                    \
    char netmask[16];           /*  52 */                                                                    \
    char gateway[16];           /*  68 */                                                                    \
    char dns1[16];              /*  84 */                                                                    \
    char dns2[16];              /* 100 */                                                                    \
    int32_t mediaPort;          /* 116 */                                                                    \
    int32_t webPort;            /* 120 */                                                                    \
    int32_t netMode;            /* 124 0 DHCP, 1 PPPoE, 2 static, 3 3G, 4 Wi-Fi, 5 other */                  \
    char devType[28];           /* 128 device type text */                                                   \
    int64_t devTypeCode;        /* 156 */                                                                    \
    char softwareVersion[36];   /* 164 */                                                                    \
    int32_t deviceNumber;       /* 200 */                                                                    \
    char devName[36];           /* 204 */                                                                    \
    char mac[32];               /* 240 MAC address text */                                                   \
    int32_t libValue;           /* 272 library value, handed back in the network change */                   \
    int32_t channelNum;         /* 276 */                                                                    \
    uint8_t version;            /* 280 */                                                                    \
    uint8_t netInterface;       /* 281 */                                                                    \
    char p2pId[38];             /* 282 */                                                                    \
    char manufacturer[32];      /* 320 */                                                                    \
    uint16_t rtspPort;          /* 352 */                                                                    \
    int8_t analogNum8;          /* 354 analog channel count (private-protocol record) */                     \
    uint8_t reserved355;        /* 355 */                                                                    \
    uint16_t prodYear;          /* 356 */                                                                    \
    uint8_t prodMonth;          /* 358 */                                                                    \
    uint8_t prodDay;            /* 359 */                                                                    \
    uint8_t reserved360[4];     /* 360 */                                                                    \
    uint8_t firstLogin;         /* 364 1 = no password yet (not activated) */                                \
    uint8_t alarmInNum;         /* 365 */                                                                    \
    uint8_t alarmOutNum;        /* 366 */                                                                    \
    uint8_t twoWayTalk;         /* 367 */                                                                    \
    uint8_t reserved368[24];    /* 368 */                                                                    \
    int32_t sysChannelNum;      /* 392 */                                                                    \
    uint8_t libReserved396[32]; /* 396 free for the private-protocol library */                              \
    uint8_t ipv6Raw[16];        /* 428 raw IPv6 address (private-protocol record) */                         \
    uint8_t libReserved444[8]   /* 444 free for the private-protocol library */

    /* The private-protocol and ONVIF search result, 452 bytes. */
    typedef struct SdkSearchRecord
    {
        DEVLIB_SEARCH_COMMON_FIELDS;
    } SdkSearchRecord;

    /* One found device as the program keeps it, 632 bytes. */
    typedef struct SearchDevRsp
    {
        DEVLIB_SEARCH_COMMON_FIELDS;
        char devId[64];    /* 452 device id text */
        char devKey[64];   /* 516 device key text */
        char ipv6[48];     /* 580 IPv6 address text */
        int32_t analogNum; /* 628 */
    } SearchDevRsp;

    /* ------------------------------------------------------ pointer-free records */

    /* Channel selection of a list query: size 36, eight mask words (all ones = all). */
    typedef struct ChannelMask
    {
        int32_t size;
        uint32_t mask[8];
    } ChannelMask;

    /* Parameter type 582: key id and board id. */
    typedef struct KeyIdRecord
    {
        int32_t size; /* 32 */
        uint32_t keyId;
        char boardId[16]; /* full width, may be unterminated */
        uint8_t marker;   /* 24: 0xFF */
        uint8_t reserved25[7];
    } KeyIdRecord;

    /* ONVIF parameter type 511. Addresses in network byte order. */
    typedef struct OnvifNetRecord
    {
        int32_t size;       /* 460 */
        uint8_t ip[4];      /* 4 */
        uint8_t netmask[4]; /* 8 */
        uint8_t gateway[4]; /* 12 */
        uint8_t dns1[4];    /* 16: first DNS server */
        int32_t port;       /* 20 */
        uint8_t netMode;    /* 24 */
        uint8_t reserved25[3];
        char interfaceToken[64]; /* 28: the library's own use */
        uint8_t reserved92[368];
    } OnvifNetRecord;

    /* Parameter type 502: firmware version. */
    typedef struct VersionRecord
    {
        int32_t size; /* 700 */
        uint8_t reserved4[149];
        char softwareVersion[64]; /* 153 Latin-1 */
        uint8_t reserved217[483];
    } VersionRecord;

    /* Network change of a found device without a session. */
    typedef struct NewDevInfoRecord
    {
        char tag[16];       /* 0: "12" */
        char user[64];      /* 16 Latin-1, at most 63 bytes */
        char password[64];  /* 80 Latin-1, at most 63 bytes */
        uint8_t curIp[4];   /* 144 network byte order */
        uint8_t newIp[4];   /* 148 */
        uint8_t netmask[4]; /* 152 */
        uint8_t gateway[4]; /* 156 */
        uint8_t dns1[4];    /* 160 */
        uint8_t dns2[4];    /* 164 */
        char mac[32];       /* 168 */
        int32_t libValue;   /* 200 the search record's value at 272 */
        int32_t reserved204;
        int64_t devTypeCode; /* 208 */
        int32_t mediaPort;   /* 216 */
        int32_t webPort;     /* 220 */
        uint8_t netMode;     /* 224 */
        uint8_t flag225;     /* 225: 1 */
        uint8_t reserved226[518];
    } NewDevInfoRecord;

    /* Parameter type 521: what a reset covers. */
    typedef struct ResetRangeRecord
    {
        int32_t size;        /* 24 */
        uint8_t display;     /* 4 */
        uint8_t record;      /* 5 */
        uint8_t network;     /* 6: 0 keep, 1 reset all, 2 all but the network setting parameters */
        uint8_t alarm;       /* 7 */
        uint8_t device;      /* 8 */
        uint8_t system;      /* 9 */
        uint8_t advanced;    /* 10 */
        uint8_t intelligent; /* 11 */
        uint8_t pairing;     /* 12 */
        uint8_t reserved13[11];
    } ResetRangeRecord;

/* Parameter types 570 (main) and 571 (sub, mobile): one stream item. */
#define DEVLIB_STREAM_RES_WIDTH_OFFSET(i) (24 + 12 * (i))
#define DEVLIB_STREAM_RES_HEIGHT_OFFSET(i) (26 + 12 * (i))
#define DEVLIB_STREAM_RES_COUNT 8
    typedef struct StreamParamItem
    {
        int32_t size;           /* 0: 132 (library's use) */
        int32_t channel;        /* 4: library's use */
        uint8_t bitrateControl; /* 8: 0 preset list, else user-defined */
        uint8_t bitrateIndex;   /* 9 */
        uint16_t bitrate;       /* 10 kbps */
        uint8_t reserved12[5];
        uint8_t frameRate;       /* 17 */
        uint8_t resolutionIndex; /* 18 */
        uint8_t reserved19[5];
        /* 24: resolution list, entry i: uint16 width at 24+12i, uint16 height at 26+12i.
         * The last entry overlaps encodeType, so the list is kept as raw bytes. */
        uint8_t resolutionList[94];
        uint8_t encodeType; /* 118 */
        uint8_t reserved119[13];
    } StreamParamItem;

    /* Parameter type 573: one OSD item. */
    typedef struct OsdParamItem
    {
        int32_t size;         /* 0: 1696 (library's use) */
        int32_t channel;      /* 4: library's use */
        uint16_t nameX;       /* 8 */
        uint16_t nameY;       /* 10 */
        uint16_t dateX;       /* 12 */
        uint16_t dateY;       /* 14 */
        char channelName[40]; /* 16 UTF-8, up to the first zero byte, may fill all 40 */
        uint8_t reserved56[1640];
    } OsdParamItem;

    /* Parameter type 524: date and time. */
    typedef struct DateTimeRecord
    {
        int32_t size; /* 292 */
        uint8_t reserved4[4];
        uint16_t year;  /* 8: year minus 2000 */
        uint8_t month;  /* 10 */
        uint8_t day;    /* 11 */
        uint8_t hour;   /* 12 */
        uint8_t minute; /* 13 */
        uint8_t second; /* 14 */
        uint8_t reserved15;
        uint8_t byte16; /* 16 */
        uint8_t byte17; /* 17 */
        uint8_t reserved18[38];
        uint8_t ntpEnable; /* 56 */
        uint8_t reserved57[25];
        uint8_t byte82; /* 82 */
        uint8_t reserved83[209];
    } DateTimeRecord;

/* Parameter type 700: factory identity. */
#define DEVLIB_IDENTITY_MAINBOARD 0x01u
#define DEVLIB_IDENTITY_PRODUCT_TYPE 0x08u
#define DEVLIB_IDENTITY_DEVICE_TYPE 0x10u
#define DEVLIB_IDENTITY_DEVICE_NAME 0x20u
#define DEVLIB_IDENTITY_CUSTOM_TYPE 0x40u
#define DEVLIB_IDENTITY_FUNCTION_CODE 0x80u
    typedef struct DeviceIdentityRecord
    {
        int32_t size;       /* 1032 */
        uint32_t fieldMask; /* 4 */
        uint8_t reserved8[8];
        char mainBoardName[56]; /* 16 */
        char productType[64];   /* 72 */
        char deviceType[32];    /* 136 */
        char deviceName[32];    /* 168 */
        char customType[32];    /* 200 */
        int64_t functionCode;   /* 232 */
        uint8_t reserved240[792];
    } DeviceIdentityRecord;

    /* First password of a new device. */
    typedef struct SavePasswordRecord
    {
        int32_t size;       /* 516 */
        char password[256]; /* 4 UTF-8, at most 255 bytes */
        uint8_t reserved260[256];
    } SavePasswordRecord;

/* Parameter import. */
#define DEVLIB_PARAM_DATA_MAX 393216
    typedef struct ParamImportBlock
    {
        int32_t size;                        /* 393256 */
        int32_t length;                      /* 4: data bytes, at most 393216 */
        char name[32];                       /* 8 Latin-1, at most 31 bytes */
        uint8_t data[DEVLIB_PARAM_DATA_MAX]; /* 40 */
    } ParamImportBlock;

    /* Header of the block handed to the export callback; the data follow at byte 40. */
    typedef struct ExportBackupBlockHeader
    {
        int32_t size;   /* header plus data */
        int32_t length; /* data bytes */
        char name[32];
    } ExportBackupBlockHeader;

    /* Parameter type 505: user list header and one record per account. */
    typedef struct UserParamHeader
    {
        int32_t size;  /* 48 */
        int32_t count; /* accounts that follow */
        uint8_t reserved8[40];
    } UserParamHeader;

    typedef struct UserRecord
    {
        char userName[8]; /* 0 short form (library's use) */
        char password[8]; /* 8 short form, may fill all 8 */
        char confirm[8];  /* 16 short form */
        uint8_t reserved24[10];
        uint8_t save; /* 34: 1 = save this record */
        uint8_t reserved35[45];
        char longPassword[32]; /* 80 long form */
        char longUserName[32]; /* 112 long form */
        uint8_t reserved144[128];
    } UserRecord;

    /* Device information block of a private-protocol session, 1232 bytes. */
    typedef struct ZOVadDevInfoBlock
    {
        int32_t size; /* 0: 1232 */
        uint8_t reserved4;
        uint8_t deviceClass; /* 5: low four bits: class (4 = recorder with network sub-options) */
        uint8_t reserved6[2];
        char model[32];           /* 8 */
        char softwareVersion[64]; /* 40 */
        int32_t channelNum;       /* 104 */
        uint8_t reserved108[120];
        uint8_t userFlags; /* 228: bit 3 = long user-record form */
        uint8_t reserved229[5];
        char resetKind; /* 234: '2' or '4' select the second reset label set */
        uint8_t reserved235[181];
        uint32_t featureFlags; /* 416: bit 3 = intelligent functions */
        uint8_t reserved420[132];
        uint32_t capabilities[8]; /* 552: capability n = bit n%32 of word n/32 */
        uint8_t reserved584[648];
    } ZOVadDevInfoBlock;

    /* Upgrade progress record that code 402 would point to (this library never sends 402). */
    typedef struct ZOVadUpgradeProgress
    {
        int32_t size;
        int32_t extra; /* 4 */
        int8_t code;   /* 8 */
        int8_t value;  /* 9 */
        uint8_t reserved10[2];
    } ZOVadUpgradeProgress;

    /* PTZ command buffer. */
    typedef struct PtzControlBlock
    {
        uint8_t data[44];
    } PtzControlBlock;

#pragma pack(pop)

    /* ------------------------------------------- records that hold pointers */

    /* LAN search and ONVIF search. */
    typedef struct SearchDevParam
    {
        DevLibSearchCallback callback; /* +0 */
        void* user;                    /* +4 */
        uint8_t kind;                  /* +8 search kind by edition */
        uint8_t reserved9[3];
    } SearchDevParam;

    /* IP-range search. */
    typedef struct SearchDevP2PParam
    {
        DevLibSearchCallback callback; /* +0 */
        void* user;                    /* +4 */
        uint8_t mode;                  /* +8: 7 */
        uint8_t reserved9[3];
        char startIp[16]; /* +12 may be unterminated */
        uint8_t reserved28[48];
        char stopIp[16]; /* +76 may be unterminated */
        uint8_t reserved92[304];
    } SearchDevP2PParam;

    /* Private-protocol session start. */
    typedef struct ConnectParam
    {
        const char* ip;       /* +0 */
        int32_t port;         /* +4 media port */
        const char* userName; /* +8 UTF-8 */
        const char* password; /* +12 UTF-8 */
        void* reserved16;
        void* reserved20;
        void* user; /* +24 */
        void* reserved28;
        DevLibAlarmCallback alarmCallback; /* +32 */
        void* reserved36;
        DevLibStatusCallback statusCallback; /* +40 */
        void* reserved44;
        void* reserved48;
        uint8_t reserved52[2];
        uint8_t loginMode; /* +54 */
        uint8_t reserved55;
    } ConnectParam;

    /* ONVIF session start. */
    typedef struct OnvifConnectParam
    {
        const char* ip;       /* +0 */
        int32_t port;         /* +4 web port */
        const char* userName; /* +8 */
        const char* password; /* +12 */
        void* reserved16;
        void* reserved20;
        void* user; /* +24 */
        void* reserved28;
        void* reserved32;
        void* reserved36;
        DevLibStatusCallback statusCallback; /* +40 */
    } OnvifConnectParam;

    /* Multi-device login. */
    typedef struct WrapperLoginParam
    {
        int32_t deviceHandle;                     /* +0 */
        const char* json;                         /* +4 login object text */
        DevLibLoginResultCallback resultCallback; /* +8 */
        DevLibLoginNoopCallback noopCallback;     /* +12 */
        void* reserved16;
        void* user; /* +20 */
        uint8_t reserved24[256];
    } WrapperLoginParam;

    /* Single-buffer query; the buffer begins with its own size. */
    typedef struct SdkQueryRequest
    {
        int32_t type; /* +0 */
        int32_t reserved4;
        void* buffer; /* +8 */
        int32_t size; /* +12 */
        uint8_t reserved16[16];
    } SdkQueryRequest;

    /* Set: a single buffer, or an item list with its count. */
    typedef struct SdkSetRequest
    {
        int32_t type;  /* +0 */
        void* buffer;  /* +4 single parameter block or null */
        void* items;   /* +8 first item of a list or null */
        int32_t count; /* +12 */
        int32_t reserved16;
    } SdkSetRequest;

    /* List query answered through the collectors during the call. */
    typedef struct SdkListQueryRequest
    {
        int32_t type;                           /* +0 */
        const ChannelMask* channelMask;         /* +4 or null */
        int32_t headerSize;                     /* +8 */
        DevLibCollectorCallback headerCallback; /* +12 */
        int32_t itemSize;                       /* +16 */
        DevLibCollectorCallback itemCallback;   /* +20 */
        void* user;                             /* +24 */
        int32_t reserved28;
    } SdkListQueryRequest;

    /* Extended set. */
    typedef struct SetParamExRequest
    {
        int32_t tag;  /* +0: 216 */
        int32_t type; /* +4 */
        void* buffer; /* +8 */
        int32_t size; /* +12 */
        int32_t reserved16;
        int32_t reserved20;
        int32_t one; /* +24: 1 */
    } SetParamExRequest;

    /* Remote test command (303 = reboot). */
    typedef struct RemoteTestParam
    {
        int32_t command; /* +0 */
        int32_t reserved4;
        int32_t reserved8;
        void* user;                        /* +12 */
        DevLibRemoteTestCallback callback; /* +16 */
        int32_t reserved20;
    } RemoteTestParam;

    /* Firmware upgrade start. */
    typedef struct RemoteUpgradeParam
    {
        const char* path;               /* +0 UTF-8; only valid during the call */
        DevLibUpgradeCallback callback; /* +4 */
        void* user;                     /* +8 */
        int32_t type;                   /* +12: 7 or 3 */
        int32_t reserved16;
    } RemoteUpgradeParam;

    /* Parameter export. */
    typedef struct ExportBackupParam
    {
        void* user;                         /* +0 */
        DevLibExportBlockCallback callback; /* +4 */
    } ExportBackupParam;

    /* First password of a new device. */
    typedef struct SavePasswordParam
    {
        const char* ip; /* +0 */
        uint32_t port;  /* +4 */
        int32_t reserved8;
        int32_t reserved12;
        void* user;                       /* +16 */
        DevLibStatusCallback callback;    /* +20 */
        const SavePasswordRecord* record; /* +24 */
        int32_t recordSize;               /* +28: 516 */
        int32_t reserved32;
    } SavePasswordParam;

    /* ------------------------------------------------------------ layout checks */

    DEVLIB_CHECK_SIZE(SdkSearchRecord, 452);
    DEVLIB_CHECK_SIZE(SearchDevRsp, 632);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, hostName, 16);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, netmask, 52);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, gateway, 68);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, dns1, 84);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, dns2, 100);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, mediaPort, 116);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, webPort, 120);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, netMode, 124);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, devType, 128);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, devTypeCode, 156);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, softwareVersion, 164);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, deviceNumber, 200);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, devName, 204);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, mac, 240);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, libValue, 272);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, channelNum, 276);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, version, 280);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, netInterface, 281);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, p2pId, 282);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, manufacturer, 320);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, rtspPort, 352);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, analogNum8, 354);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, prodYear, 356);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, prodMonth, 358);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, prodDay, 359);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, firstLogin, 364);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, alarmInNum, 365);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, alarmOutNum, 366);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, twoWayTalk, 367);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, sysChannelNum, 392);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, ipv6Raw, 428);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, devId, 452);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, devKey, 516);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, ipv6, 580);
    DEVLIB_CHECK_OFFSET(SearchDevRsp, analogNum, 628);
    DEVLIB_CHECK_OFFSET(SdkSearchRecord, ipv6Raw, 428);

    DEVLIB_CHECK_SIZE(ChannelMask, 36);
    DEVLIB_CHECK_SIZE(KeyIdRecord, 32);
    DEVLIB_CHECK_OFFSET(KeyIdRecord, boardId, 8);
    DEVLIB_CHECK_OFFSET(KeyIdRecord, marker, 24);
    DEVLIB_CHECK_SIZE(OnvifNetRecord, 460);
    DEVLIB_CHECK_OFFSET(OnvifNetRecord, netmask, 8);
    DEVLIB_CHECK_OFFSET(OnvifNetRecord, gateway, 12);
    DEVLIB_CHECK_OFFSET(OnvifNetRecord, dns1, 16);
    DEVLIB_CHECK_OFFSET(OnvifNetRecord, port, 20);
    DEVLIB_CHECK_OFFSET(OnvifNetRecord, netMode, 24);
    DEVLIB_CHECK_SIZE(VersionRecord, 700);
    DEVLIB_CHECK_OFFSET(VersionRecord, softwareVersion, 153);
    DEVLIB_CHECK_SIZE(NewDevInfoRecord, 744);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, user, 16);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, password, 80);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, curIp, 144);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, newIp, 148);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, netmask, 152);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, gateway, 156);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, dns1, 160);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, dns2, 164);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, mac, 168);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, libValue, 200);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, devTypeCode, 208);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, mediaPort, 216);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, webPort, 220);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, netMode, 224);
    DEVLIB_CHECK_OFFSET(NewDevInfoRecord, flag225, 225);
    DEVLIB_CHECK_SIZE(ResetRangeRecord, 24);
    DEVLIB_CHECK_OFFSET(ResetRangeRecord, display, 4);
    DEVLIB_CHECK_OFFSET(ResetRangeRecord, pairing, 12);
    DEVLIB_CHECK_SIZE(StreamParamItem, 132);
    DEVLIB_CHECK_OFFSET(StreamParamItem, bitrateControl, 8);
    DEVLIB_CHECK_OFFSET(StreamParamItem, bitrate, 10);
    DEVLIB_CHECK_OFFSET(StreamParamItem, frameRate, 17);
    DEVLIB_CHECK_OFFSET(StreamParamItem, resolutionIndex, 18);
    DEVLIB_CHECK_OFFSET(StreamParamItem, resolutionList, 24);
    DEVLIB_CHECK_OFFSET(StreamParamItem, encodeType, 118);
    DEVLIB_CHECK_SIZE(OsdParamItem, 1696);
    DEVLIB_CHECK_OFFSET(OsdParamItem, nameX, 8);
    DEVLIB_CHECK_OFFSET(OsdParamItem, dateY, 14);
    DEVLIB_CHECK_OFFSET(OsdParamItem, channelName, 16);
    DEVLIB_CHECK_SIZE(DateTimeRecord, 292);
    DEVLIB_CHECK_OFFSET(DateTimeRecord, year, 8);
    DEVLIB_CHECK_OFFSET(DateTimeRecord, second, 14);
    DEVLIB_CHECK_OFFSET(DateTimeRecord, byte16, 16);
    DEVLIB_CHECK_OFFSET(DateTimeRecord, byte17, 17);
    DEVLIB_CHECK_OFFSET(DateTimeRecord, ntpEnable, 56);
    DEVLIB_CHECK_OFFSET(DateTimeRecord, byte82, 82);
    DEVLIB_CHECK_SIZE(DeviceIdentityRecord, 1032);
    DEVLIB_CHECK_OFFSET(DeviceIdentityRecord, mainBoardName, 16);
    DEVLIB_CHECK_OFFSET(DeviceIdentityRecord, productType, 72);
    DEVLIB_CHECK_OFFSET(DeviceIdentityRecord, deviceType, 136);
    DEVLIB_CHECK_OFFSET(DeviceIdentityRecord, deviceName, 168);
    DEVLIB_CHECK_OFFSET(DeviceIdentityRecord, customType, 200);
    DEVLIB_CHECK_OFFSET(DeviceIdentityRecord, functionCode, 232);
    DEVLIB_CHECK_SIZE(SavePasswordRecord, 516);
    DEVLIB_CHECK_SIZE(ParamImportBlock, 393256);
    DEVLIB_CHECK_OFFSET(ParamImportBlock, name, 8);
    DEVLIB_CHECK_OFFSET(ParamImportBlock, data, 40);
    DEVLIB_CHECK_SIZE(ExportBackupBlockHeader, 40);
    DEVLIB_CHECK_SIZE(UserParamHeader, 48);
    DEVLIB_CHECK_SIZE(UserRecord, 272);
    DEVLIB_CHECK_OFFSET(UserRecord, password, 8);
    DEVLIB_CHECK_OFFSET(UserRecord, confirm, 16);
    DEVLIB_CHECK_OFFSET(UserRecord, save, 34);
    DEVLIB_CHECK_OFFSET(UserRecord, longPassword, 80);
    DEVLIB_CHECK_OFFSET(UserRecord, longUserName, 112);
    DEVLIB_CHECK_SIZE(ZOVadDevInfoBlock, 1232);
    DEVLIB_CHECK_OFFSET(ZOVadDevInfoBlock, deviceClass, 5);
    DEVLIB_CHECK_OFFSET(ZOVadDevInfoBlock, userFlags, 228);
    DEVLIB_CHECK_OFFSET(ZOVadDevInfoBlock, resetKind, 234);
    DEVLIB_CHECK_OFFSET(ZOVadDevInfoBlock, featureFlags, 416);
    DEVLIB_CHECK_OFFSET(ZOVadDevInfoBlock, capabilities, 552);
    DEVLIB_CHECK_OFFSET(ZOVadUpgradeProgress, extra, 4);
    DEVLIB_CHECK_OFFSET(ZOVadUpgradeProgress, code, 8);
    DEVLIB_CHECK_OFFSET(ZOVadUpgradeProgress, value, 9);
    DEVLIB_CHECK_SIZE(PtzControlBlock, 44);

#if UINTPTR_MAX == 0xFFFFFFFFu
    DEVLIB_CHECK_SIZE(SearchDevParam, 12);
    DEVLIB_CHECK_OFFSET(SearchDevParam, kind, 8);
    DEVLIB_CHECK_SIZE(SearchDevP2PParam, 396);
    DEVLIB_CHECK_OFFSET(SearchDevP2PParam, startIp, 12);
    DEVLIB_CHECK_OFFSET(SearchDevP2PParam, stopIp, 76);
    DEVLIB_CHECK_SIZE(ConnectParam, 56);
    DEVLIB_CHECK_OFFSET(ConnectParam, user, 24);
    DEVLIB_CHECK_OFFSET(ConnectParam, alarmCallback, 32);
    DEVLIB_CHECK_OFFSET(ConnectParam, statusCallback, 40);
    DEVLIB_CHECK_OFFSET(ConnectParam, loginMode, 54);
    DEVLIB_CHECK_SIZE(OnvifConnectParam, 44);
    DEVLIB_CHECK_OFFSET(OnvifConnectParam, statusCallback, 40);
    DEVLIB_CHECK_SIZE(WrapperLoginParam, 280);
    DEVLIB_CHECK_OFFSET(WrapperLoginParam, user, 20);
    DEVLIB_CHECK_SIZE(SdkQueryRequest, 32);
    DEVLIB_CHECK_OFFSET(SdkQueryRequest, size, 12);
    DEVLIB_CHECK_SIZE(SdkSetRequest, 20);
    DEVLIB_CHECK_SIZE(SdkListQueryRequest, 32);
    DEVLIB_CHECK_OFFSET(SdkListQueryRequest, user, 24);
    DEVLIB_CHECK_SIZE(SetParamExRequest, 28);
    DEVLIB_CHECK_SIZE(RemoteTestParam, 24);
    DEVLIB_CHECK_OFFSET(RemoteTestParam, callback, 16);
    DEVLIB_CHECK_SIZE(RemoteUpgradeParam, 20);
    DEVLIB_CHECK_SIZE(ExportBackupParam, 8);
    DEVLIB_CHECK_SIZE(SavePasswordParam, 36);
    DEVLIB_CHECK_OFFSET(SavePasswordParam, record, 24);
#endif

    /* ------------------------------------------------------------ constants */

    enum
    {
        DEVLIB_PARAM_VERSION = 502,
        DEVLIB_PARAM_USERS = 505,
        DEVLIB_PARAM_ONVIF_NET = 511,
        DEVLIB_PARAM_RESET_RANGE = 521,
        DEVLIB_PARAM_DATETIME = 524,
        DEVLIB_PARAM_MAIN_STREAM = 570,
        DEVLIB_PARAM_SUB_STREAM = 571,
        DEVLIB_PARAM_OSD = 573,
        DEVLIB_PARAM_KEY_ID = 582,
        DEVLIB_PARAM_IDENTITY = 700
    };

    enum
    {
        DEVLIB_STATUS_NOT_ACTIVATED = 2,
        DEVLIB_STATUS_CLOSED = 3,
        DEVLIB_STATUS_BUSY = 4,
        DEVLIB_STATUS_LOGGED_IN = 101,
        DEVLIB_STATUS_MISSING_DATA = 103,
        DEVLIB_STATUS_CONNECTION_LOST = 104,
        DEVLIB_STATUS_LOGIN_FAILED = 105,
        DEVLIB_STATUS_DEVICE_BUSY = 106,
        DEVLIB_STATUS_VERSION_REFUSED = 107,
        DEVLIB_STATUS_MODE_REFUSED = 108,
        DEVLIB_STATUS_OTHER_ERROR = 109,
        DEVLIB_STATUS_DEVICE_CLOSED = 112,
        DEVLIB_STATUS_ALARM = 113,
        DEVLIB_STATUS_PASSWORD_SAVED = 125
    };

    enum
    {
        DEVLIB_UPGRADE_FAILED = 390,
        DEVLIB_UPGRADE_OK = 391,
        DEVLIB_UPGRADE_NO_FILE_NAME = 392,
        DEVLIB_UPGRADE_CANNOT_OPEN = 393,
        DEVLIB_UPGRADE_PROGRESS = 394,
        DEVLIB_UPGRADE_REFUSED = 395,
        DEVLIB_UPGRADE_DEVICE_BUSY = 396
    };

#define DEVLIB_REMOTE_TEST_REBOOT 303
#define DEVLIB_PTZ_COMMAND 100

#ifdef __cplusplus
}
#endif
