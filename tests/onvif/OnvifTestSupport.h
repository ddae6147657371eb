// Collectors for the library's callbacks, shared by the ONVIF tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "DevLibRecords.h"

struct SearchCollector
{
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<SdkSearchRecord> records;
    int ends = 0;
    int afterEnd = 0; // records that arrived after the end marker
    std::atomic<int> calls{0};

    static int Callback(void* record, void* user);
    bool waitEnd(int timeoutMs);
    bool waitRecords(size_t n, int timeoutMs);
    std::vector<std::string> ips();
};

struct StatusCollector
{
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<int> codes;

    static void Callback(int code, void* user);
    // First code, or -1 on time-out.
    int wait(int timeoutMs);
};

// A zeroed field of the record is NUL-terminated within its width.
bool Terminated(const char* field, size_t width);
