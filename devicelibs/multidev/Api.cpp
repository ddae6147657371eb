// The C entry points of the library.

#include "VEDUDIvirudi.h"

#include "LoginDevice.h"
#include "MultidevWire.h"
#include "RangeTask.h"
#include "SealedTask.h"
#include "SearchTask.h"

using multidev::LoginDevice;
using multidev::UdpTask;

extern "C"
{

    int lk_create_device(void)
    {
        return LoginDevice::Table().Add(std::make_shared<LoginDevice>());
    }

    int lk_device_login_ex(WrapperLoginParam* param)
    {
        if (!param)
            return -1;
        auto device = LoginDevice::Table().Find(param->deviceHandle);
        return device ? device->StartLogin(*param) : -1;
    }

    int lk_get_device_type(int deviceHandle)
    {
        auto device = LoginDevice::Table().Find(deviceHandle);
        return device ? device->DeviceType() : -1;
    }

    void lk_device_logout(int deviceHandle)
    {
        if (auto device = LoginDevice::Table().Find(deviceHandle))
            device->Logout();
    }

    void lk_destroy_device(int deviceHandle)
    {
        if (auto device = LoginDevice::Table().Take(deviceHandle))
            device->Logout();
    }

    int lk_start_multi_search(const char* json, DevLibJsonCallback callback, void* user)
    {
        if (!callback)
            return 0;
        multidev::SearchRequest request;
        const bool valid = multidev::ParseSearchRequest(json, request);
        return UdpTask::Start(std::make_shared<multidev::SearchTask>(request, valid, callback, user));
    }

    void lk_stop_multi_search(int task)
    {
        UdpTask::Stop(task, UdpTask::Type::Search, UdpTask::Type::Range);
    }

    int lk_search_device(const char* json, DevLibJsonCallback callback, void* user)
    {
        if (!callback)
            return 0;
        multidev::RangeRequest request;
        const bool valid = multidev::ParseRangeRequest(json, request);
        return UdpTask::Start(std::make_shared<multidev::RangeTask>(request, valid, callback, user));
    }

    int lk_start_multi_activate(const char* json, DevLibJsonCallback callback, void* user)
    {
        multidev::TaskRequest request;
        if (!callback || !multidev::ParseTaskRequest(json, multidev::TaskKind::Activate, request))
            return 0;
        return UdpTask::Start(std::make_shared<multidev::SealedTask>(multidev::TaskKind::Activate,
                                                                     std::move(request), callback, user));
    }

    void lk_stop_multi_activate(int task)
    {
        UdpTask::Stop(task, UdpTask::Type::Activate, UdpTask::Type::Activate);
    }

    int lk_start_multi_update(const char* json, DevLibJsonCallback callback, void* user)
    {
        multidev::TaskRequest request;
        if (!callback || !multidev::ParseTaskRequest(json, multidev::TaskKind::Update, request))
            return 0;
        return UdpTask::Start(std::make_shared<multidev::SealedTask>(multidev::TaskKind::Update,
                                                                     std::move(request), callback, user));
    }

    void lk_stop_multi_update(int task)
    {
        UdpTask::Stop(task, UdpTask::Type::Update, UdpTask::Type::Update);
    }

} // extern "C"
