// The C entry points of the library.

#include "VEDUDIvirudi.h"

#include "EntryGuard.h"

#include "LoginDevice.h"
#include "MultidevWire.h"
#include "RangeTask.h"
#include "SealedTask.h"
#include "SearchTask.h"

using multidev::LoginDevice;
using multidev::UdpTask;

// The entry points' work; each runs under the guard of its C entry point below.
namespace entry
{

int CreateDevice(void)
{
    return LoginDevice::Table().Add(std::make_shared<LoginDevice>());
}

int DeviceLoginEx(WrapperLoginParam* param)
{
    if (!param)
        return -1;
    auto device = LoginDevice::Table().Find(param->deviceHandle);
    return device ? device->StartLogin(*param) : -1;
}

int GetDeviceType(int deviceHandle)
{
    auto device = LoginDevice::Table().Find(deviceHandle);
    return device ? device->DeviceType() : -1;
}

void DeviceLogout(int deviceHandle)
{
    if (auto device = LoginDevice::Table().Find(deviceHandle))
        device->Logout();
}

void DestroyDevice(int deviceHandle)
{
    if (auto device = LoginDevice::Table().Take(deviceHandle))
        device->Logout();
}

int StartMultiSearch(const char* json, DevLibJsonCallback callback, void* user)
{
    if (!callback)
        return 0;
    multidev::SearchRequest request;
    const bool valid = multidev::ParseSearchRequest(json, request);
    return UdpTask::Start(std::make_shared<multidev::SearchTask>(request, valid, callback, user));
}

void StopMultiSearch(int task)
{
    UdpTask::Stop(task, UdpTask::Type::Search, UdpTask::Type::Range);
}

int SearchDevice(const char* json, DevLibJsonCallback callback, void* user)
{
    if (!callback)
        return 0;
    multidev::RangeRequest request;
    const bool valid = multidev::ParseRangeRequest(json, request);
    return UdpTask::Start(std::make_shared<multidev::RangeTask>(request, valid, callback, user));
}

int StartMultiActivate(const char* json, DevLibJsonCallback callback, void* user)
{
    multidev::TaskRequest request;
    if (!callback || !multidev::ParseTaskRequest(json, multidev::TaskKind::Activate, request))
        return 0;
    return UdpTask::Start(std::make_shared<multidev::SealedTask>(multidev::TaskKind::Activate,
                                                                 std::move(request), callback, user));
}

void StopMultiActivate(int task)
{
    UdpTask::Stop(task, UdpTask::Type::Activate, UdpTask::Type::Activate);
}

int StartMultiUpdate(const char* json, DevLibJsonCallback callback, void* user)
{
    multidev::TaskRequest request;
    if (!callback || !multidev::ParseTaskRequest(json, multidev::TaskKind::Update, request))
        return 0;
    return UdpTask::Start(std::make_shared<multidev::SealedTask>(multidev::TaskKind::Update,
                                                                 std::move(request), callback, user));
}

void StopMultiUpdate(int task)
{
    UdpTask::Stop(task, UdpTask::Type::Update, UdpTask::Type::Update);
}
} // namespace entry

extern "C"
{

    int lk_create_device(void)
    {
        return devlib::GuardEntry(0, [&] { return entry::CreateDevice(); });
    }

    int lk_device_login_ex(WrapperLoginParam* param)
    {
        return devlib::GuardEntry(-1, [&] { return entry::DeviceLoginEx(param); });
    }

    int lk_get_device_type(int deviceHandle)
    {
        return devlib::GuardEntry(-1, [&] { return entry::GetDeviceType(deviceHandle); });
    }

    void lk_device_logout(int deviceHandle)
    {
        devlib::GuardEntry([&] { entry::DeviceLogout(deviceHandle); });
    }

    void lk_destroy_device(int deviceHandle)
    {
        devlib::GuardEntry([&] { entry::DestroyDevice(deviceHandle); });
    }

    int lk_start_multi_search(const char* json, DevLibJsonCallback callback, void* user)
    {
        return devlib::GuardEntry(0, [&] { return entry::StartMultiSearch(json, callback, user); });
    }

    void lk_stop_multi_search(int task)
    {
        devlib::GuardEntry([&] { entry::StopMultiSearch(task); });
    }

    int lk_search_device(const char* json, DevLibJsonCallback callback, void* user)
    {
        return devlib::GuardEntry(0, [&] { return entry::SearchDevice(json, callback, user); });
    }

    int lk_start_multi_activate(const char* json, DevLibJsonCallback callback, void* user)
    {
        return devlib::GuardEntry(0, [&] { return entry::StartMultiActivate(json, callback, user); });
    }

    void lk_stop_multi_activate(int task)
    {
        devlib::GuardEntry([&] { entry::StopMultiActivate(task); });
    }

    int lk_start_multi_update(const char* json, DevLibJsonCallback callback, void* user)
    {
        return devlib::GuardEntry(0, [&] { return entry::StartMultiUpdate(json, callback, user); });
    }

    void lk_stop_multi_update(int task)
    {
        devlib::GuardEntry([&] { entry::StopMultiUpdate(task); });
    }

} // extern "C"
