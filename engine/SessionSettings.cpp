#include "engine/SessionSettings.h"

#include <atomic>

namespace
{
std::atomic<int> g_reconnectLimit{SessionSettings::kDefaultReconnectLimit};
std::atomic<int> g_webLogoutTimeoutMs{SessionSettings::kDefaultWebLogoutTimeoutMs};
} // namespace

int SessionSettings::ReconnectLimit()
{
    return g_reconnectLimit.load();
}

void SessionSettings::SetReconnectLimit(int limit)
{
    g_reconnectLimit.store(limit < 0 ? 0 : limit);
}

int SessionSettings::WebLogoutTimeoutMs()
{
    return g_webLogoutTimeoutMs.load();
}

void SessionSettings::SetWebLogoutTimeoutMs(int ms)
{
    g_webLogoutTimeoutMs.store(ms < 1 ? 1 : ms);
}

void SessionSettings::Reset()
{
    g_reconnectLimit.store(kDefaultReconnectLimit);
    g_webLogoutTimeoutMs.store(kDefaultWebLogoutTimeoutMs);
}
