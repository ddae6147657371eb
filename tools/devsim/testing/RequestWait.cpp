/*
 * Polls the device's request counter and searches the newest log lines until one contains the text
 * or the deadline passes.
 */
#include "RequestWait.h"

#include "SimDevice.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

bool WaitForRequest(const SimDevice& device, uint64_t before, const std::string& what, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const uint64_t count = device.requestCount();
        if (count > before)
        {
            const std::vector<std::string> log = device.requestLog();
            // With before 10, count 13 and only two lines kept, min(3, 2) starts the scan at index
            // 0, not below it.
            const size_t fresh = size_t(std::min<uint64_t>(count - before, log.size()));
            for (size_t i = log.size() - fresh; i < log.size(); ++i)
                if (log[i].find(what) != std::string::npos)
                    return true;
        }
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
