#pragma once
// The library's timings and bounds, named in one place.

#include <chrono>
#include <cstddef>

#include "SearchCap.h"

namespace onvif
{

// Until VODuzavOetSearchTimeout sets others: Probes per search, the search window, and the time-out
// of each device-service request; each setting must lie in 1..kMaxTimeoutSetting.
constexpr int kDefaultProbeCount = 2;
constexpr int kDefaultWindowSeconds = 2;
constexpr int kDefaultSoapTimeoutSeconds = 2;
constexpr int kMaxTimeoutSetting = 60;

// Longest wait inside a request before the cancel flag is looked at again (a stop also wakes it).
constexpr std::chrono::milliseconds kRequestPollSlice{50};

// Most distinct devices one search keeps and delivers (the libraries' common cap); answers beyond it
// are counted and dropped, so a flood of spoofed answers costs bounded memory. ONVIF_SEARCH_CAP may
// only lower it.
constexpr size_t kSearchAnswerCap = devlib::kSearchCap;

} // namespace onvif
