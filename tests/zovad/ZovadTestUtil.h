// Shared helpers of the ZOVad tests: a devsim fleet in-process and callback recorders.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "DevLibRecords.h"
#include "DevsimHarness.h"

struct StatusRecorder
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> codes;

    static void Callback(int code, void* user);
    // Waits until a code arrives (or ms pass); returns the first code or -1.
    int waitFirst(int ms);
    std::vector<int> snapshot();
};

struct SearchRecorder
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SearchDevRsp> records;
    int ends = 0;
    std::atomic<int> wrongPadding{0};

    static int Callback(void* record, void* user);
    bool waitEnd(int ms);
};

// Address block and port of this test process, so that parallel runs never collide.
std::string UniqueBase(int salt);
uint16_t UniquePort(int salt);

// Starts devsim with count devices at base and sets the library's environment to reach
// them on a port of the test's own; call before ZOVadInit.
bool StartFleet(DevsimHarness& sim, int count, const std::string& base, uint16_t port, std::string& error,
                int notActivatedEvery = 0);

// Event queues (epoll instances) the process holds open. The library's socket threads own
// one while it runs; it closes only when nothing keeps the library alive, so the count
// coming back to its value before ZOVadInit shows that no session outlived ZOVadRelease.
int OpenEventQueues();
