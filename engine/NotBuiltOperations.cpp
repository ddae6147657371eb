#include "engine/NotBuiltOperations.h"

#include "engine/DeviceInfo.h"
#include "engine/DeviceOperation.h"
#include "engine/DeviceOwner.h"
#include "engine/DeviceStatus.h"
#include "engine/EngineEvents.h"

namespace
{
// A queued body: fail, close the session, hand back with done.
template <int Status> void FailQueued(void* arg)
{
    auto* device = static_cast<DeviceInfo*>(arg);
    if (device == nullptr)
        return;
    device->SetStatus(Status);
    device->Disconnect(__LINE__);
    device->SetConnected(false); // also after an activation start, which holds no session
    device->HandBack(true);
}
} // namespace

NotBuiltOperations::Body NotBuiltOperations::QueuedBody(int operation, bool byFactoryType)
{
    (void)byFactoryType; // both reset bodies are still to come
    switch (operation)
    {
    case OP_GET_STREAM:
    case OP_GET_OSD:
    case OP_GET_DEVELOPER_MODE:
        return &FailQueued<STATUS_QUERY_FAILED>;
    default:
        return &FailQueued<STATUS_FAILED>;
    }
}

void NotBuiltOperations::StartUpgrade(DeviceInfo* device)
{
    // Ends through the upgrade result's own path: close, status 7, hand-back with done.
    DeviceInfo::PostEvent(device, new QUpgradeEvent(EVENT_UPGRADE_STATUS, UPGRADE_FAILED));
}

void NotBuiltOperations::ExportParams(DeviceInfo* device)
{
    device->SetStatus(STATUS_FAILED); // the dispatch closes and hands back
}

void NotBuiltOperations::CloseUpgradeSession(DeviceInfo* device)
{
    (void)device; // no upgrade runs yet
}

void NotBuiltOperations::CloseAutoUpgradeSession(DeviceInfo* device)
{
    (void)device;
}

void NotBuiltOperations::StartRediscoveryTimer(DeviceInfo* device)
{
    // Ends as a re-discovery that used up its rounds: status 73, hand-back with done.
    DeviceInfo::PostEvent(device, new QUpgradeEvent(EVENT_REDISCOVERY_STATUS, REDISCOVERY_ROUNDS_USED));
}

void NotBuiltOperations::StartRediscovery(DeviceInfo* device)
{
    StartRediscoveryTimer(device);
}
