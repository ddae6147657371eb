// C entry points of the ONVIF library.
#include "VODuzavo.h"

#include "EntryGuard.h"
#include "OnvifLib.h"

#include <cstring>

using devlib::GuardEntry;
using onvif::OnvifLib;

namespace
{
// The size word a caller's parameter block begins with (read alone, before the block).
int32_t LeadingSize(const void* block)
{
    int32_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return size;
}
} // namespace

extern "C"
{

    int LKOnvifInit(void)
    {
        return GuardEntry(0,
                          []
                          {
                              OnvifLib::Instance().Init();
                              return 1;
                          });
    }

    bool VODuzavOetSearchTimeout(int probeCount, int windowSeconds, int soapTimeoutSeconds)
    {
        return GuardEntry(
            false,
            [=] { return OnvifLib::Instance().SetTimeouts(probeCount, windowSeconds, soapTimeoutSeconds); });
    }

    void LKOnvifRelease(void)
    {
        GuardEntry([] { OnvifLib::Instance().Release(); });
    }

    int VODuzavOearchDevStart(SearchDevParam* param)
    {
        return GuardEntry(0, [=] { return OnvifLib::Instance().StartSearch(param); });
    }

    void VODuzavOearchDevStop(int* handle)
    {
        if (handle && *handle)
            GuardEntry([=] { OnvifLib::Instance().StopSearch(*handle); });
    }

    int LKOnvifConnectionStart(OnvifConnectParam* param)
    {
        return GuardEntry(0, [=] { return OnvifLib::Instance().StartSession(param); });
    }

    void LKOnvifConnectionStop(int* handle)
    {
        if (handle && *handle)
            GuardEntry([=] { OnvifLib::Instance().StopSession(*handle); });
    }

    int LKOnvifQueryParamEx(int handle, SdkQueryRequest* request)
    {
        return GuardEntry(0,
                          [=]
                          {
                              // The request's size says how much of the buffer may be read; it is
                              // checked first.
                              if (!request || request->type != DEVLIB_PARAM_ONVIF_NET || !request->buffer ||
                                  request->size < static_cast<int32_t>(sizeof(OnvifNetRecord)))
                                  return 0;
                              auto session = OnvifLib::Instance().Session(handle);
                              if (!session)
                                  return 0;
                              // Work on a copy so that a failed read leaves the caller's buffer as it was.
                              OnvifNetRecord record;
                              std::memcpy(&record, request->buffer, sizeof record);
                              if (!session->QueryNet(record))
                                  return 0;
                              std::memcpy(request->buffer, &record, sizeof record);
                              return 1;
                          });
    }

    int VODuzavOetParam(int handle, SdkSetRequest* request)
    {
        return GuardEntry(0,
                          [=]
                          {
                              // The block's own size word first: a shorter block must not be read past
                              // its end.
                              if (!request || request->type != DEVLIB_PARAM_ONVIF_NET || !request->buffer ||
                                  LeadingSize(request->buffer) !=
                                      static_cast<int32_t>(sizeof(OnvifNetRecord)))
                                  return 0;
                              OnvifNetRecord record;
                              std::memcpy(&record, request->buffer, sizeof record);
                              auto session = OnvifLib::Instance().Session(handle);
                              return session && session->SetNet(record) ? 1 : 0;
                          });
    }

} // extern "C"
