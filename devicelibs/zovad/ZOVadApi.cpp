// C entry points of libZOVad.so.
#include "ZOVad.h"

#include <atomic>

namespace {
std::atomic<bool> g_initialised{false};
std::atomic<bool> g_encrypted{true};
} // namespace

extern "C" {

int ZOVadInit(void) { g_initialised = true; return 1; }
int ZOVadSetEncription(int enable) { return enable ? 1 : 0; }
void ZOVadRelease(void) { g_initialised = false; }
int ZOVadSearchDev(const SearchDevParam*) { return 0; }
int ZOVadSearchDevPoint2Point(const SearchDevP2PParam*) { return 0; }
int ZOVadConnectionStartEx(const ConnectParam*) { return 0; }
int ZOVadConnectionStop(int*) { return 0; }
int ZOVadGetDevInfo(int, void*, int) { return 0; }
int ZOVadQueryParam(int, const SdkListQueryRequest*) { return 0; }
int ZOVadQueryParamEx(int, SdkQueryRequest*) { return 0; }
int ZOVadSetParam(int, const SdkSetRequest*) { return 0; }
int ZOVadSetParamEx(int, const SetParamExRequest*) { return 0; }
int ZOVadPTZControl(int, int, void*) { return 0; }
int ZOVadRemoteTest(int, const RemoteTestParam*) { return 0; }
int ZOVadSetNewDevInfoEx(const NewDevInfoRecord*) { return 0; }
int ZOVadStartRemoteUpgrade(int, const RemoteUpgradeParam*) { return 0; }
int ZOVadStopRemoteUpgrade(int*) { return 0; }
int ZOVadExportBackupNew(int, const ExportBackupParam*) { return 0; }
int ZOVadRemoteParamImportNew(int, const ParamImportBlock*) { return 0; }
int ZOVadStartSavePasword(const SavePasswordParam*) { return 0; }

} // extern "C"
