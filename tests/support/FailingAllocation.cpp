#include "tests/support/FailingAllocation.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
thread_local long t_failAt = -1; // index of the allocation that fails; -1: none

void* Allocate(size_t size)
{
    if (t_failAt >= 0 && t_failAt-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void FailAllocationAt(long n)
{
    t_failAt = n;
}

bool AllocationFaultUsed()
{
    return t_failAt < 0;
}

int SearchCallback(void* record, void* user)
{
    auto* c = static_cast<Calls*>(user);
    ++c->calls;
    if (!record)
        ++c->finals;
    return 1;
}

void StatusCallback(int, void* user)
{
    auto* c = static_cast<Calls*>(user);
    ++c->calls;
    ++c->finals;
}

bool WaitFor(const std::function<bool()>& pred, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
