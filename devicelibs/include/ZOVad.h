/* Private-protocol device library (libZOVad.so). Handles are int; 0 means none.
 * Callbacks run on library threads; see devicelibs/README.md for the callback contract. */
#pragma once

#include "DevLibRecords.h"

#if defined(__GNUC__)
#define ZOVAD_API __attribute__((visibility("default")))
#else
#define ZOVAD_API
#endif

#ifdef __cplusplus
extern "C"
{
#endif

    /* Once at start-up, before any other call. Returns 1. */
    ZOVAD_API int ZOVadInit(void);
    /* 1: every session runs over the encrypted channel (the default is also encrypted;
     * 0 is refused, since passwords never travel in clear). Returns 1 when accepted. */
    ZOVAD_API int ZOVadSetEncription(int enable);
    /* Once at exit: ends every search, session, upgrade and password save; after it returns
     * no callback runs. */
    ZOVAD_API void ZOVadRelease(void);

    /* LAN search: one SdkSearchRecord per device to the callback (in a zeroed 632-byte
     * buffer), then a null record. Returns 1 when started, 0 for a bad parameter. */
    ZOVAD_API int ZOVadSearchDev(const SearchDevParam* param);
    /* IP-range search, results as above. */
    ZOVAD_API int ZOVadSearchDevPoint2Point(const SearchDevP2PParam* param);

    /* Session start: handle, 0 on a bad parameter; the outcome arrives by the status callback. */
    ZOVAD_API int ZOVadConnectionStartEx(const ConnectParam* param);
    /* Ends the session; nothing more arrives for it once this returns. */
    ZOVAD_API int ZOVadConnectionStop(int* handle);

    /* Copies the 1232-byte device information block of a logged-in session. */
    ZOVAD_API int ZOVadGetDevInfo(int handle, void* buffer, int size);
    /* List query: header callback once, item callback once per item, during the call. */
    ZOVAD_API int ZOVadQueryParam(int handle, const SdkListQueryRequest* request);
    /* Single-buffer query: 1 on success, 0 on failure. */
    ZOVAD_API int ZOVadQueryParamEx(int handle, SdkQueryRequest* request);
    /* Set: 1 on success, 0 on failure. */
    ZOVAD_API int ZOVadSetParam(int handle, const SdkSetRequest* request);
    ZOVAD_API int ZOVadSetParamEx(int handle, const SetParamExRequest* request);
    /* PTZ: command 100 with a 44-byte buffer. */
    ZOVAD_API int ZOVadPTZControl(int handle, int command, void* buffer);
    /* Remote test command (303 reboot): 1 when accepted. */
    ZOVAD_API int ZOVadRemoteTest(int handle, const RemoteTestParam* param);

    /* Network change of a found device, without a session (blocks up to a few seconds). */
    ZOVAD_API int ZOVadSetNewDevInfoEx(const NewDevInfoRecord* record);

    /* Firmware upgrade: upgrade handle; progress and result through the record's callback. */
    ZOVAD_API int ZOVadStartRemoteUpgrade(int handle, const RemoteUpgradeParam* param);
    ZOVAD_API int ZOVadStopRemoteUpgrade(int* handle);

    /* Parameter export: the block reaches the callback before the call returns. */
    ZOVAD_API int ZOVadExportBackupNew(int handle, const ExportBackupParam* param);
    /* Parameter import: 1 when the device accepted the parameters. */
    ZOVAD_API int ZOVadRemoteParamImportNew(int handle, const ParamImportBlock* block);

    /* First password of a new device: non-zero handle when started; codes by its callback. */
    ZOVAD_API int ZOVadStartSavePasword(const SavePasswordParam* param);

#ifdef __cplusplus
}
#endif
