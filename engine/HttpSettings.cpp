#include "engine/HttpSettings.h"

#include <mutex>

namespace
{
std::mutex g_mutex;
HttpSettings g_settings;
} // namespace

HttpSettings HttpSettings::Current()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings;
}

void HttpSettings::SetCurrent(const HttpSettings& settings)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = settings;
}
