#include "engine/SessionSettings.h"

#include <atomic>

namespace
{
std::atomic<int> g_reconnectLimit{SessionSettings::kDefaultReconnectLimit};
} // namespace

int SessionSettings::ReconnectLimit()
{
    return g_reconnectLimit.load();
}

void SessionSettings::SetReconnectLimit(int limit)
{
    g_reconnectLimit.store(limit < 0 ? 0 : limit);
}

void SessionSettings::Reset()
{
    g_reconnectLimit.store(kDefaultReconnectLimit);
}
