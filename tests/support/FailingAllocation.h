#pragma once

// For the entry-fault tests: this program replaces operator new, and the libraries under test
// resolve it here, so the n-th allocation on the calling thread can be made to fail.

#include <atomic>
#include <functional>

// The next allocations on this thread: the one at index n (0 = the next) throws bad_alloc;
// -1 lets every allocation through.
void FailAllocationAt(long n);
// True once the allocation set by FailAllocationAt has failed (or none was set).
bool AllocationFaultUsed();

// What a start's callbacks did: any call at all, and whether its final one (end marker or
// final status) came.
struct Calls
{
    std::atomic<int> calls{0};
    std::atomic<int> finals{0};
};

// Search callback: the null record is the end marker.
int SearchCallback(void* record, void* user);
// Status callback: every status counts as final.
void StatusCallback(int status, void* user);

// Polls pred every few milliseconds for at most ms; its last answer.
bool WaitFor(const std::function<bool()>& pred, int ms);
