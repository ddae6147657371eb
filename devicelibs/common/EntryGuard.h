// The C entry points must never let an exception out: a C caller cannot catch it and it would end
// the program. GuardEntry runs the entry point's work and turns any exception (bad_alloc, a
// thread that cannot start, anything else) into the entry point's failure value.
#pragma once

#include <utility>

namespace devlib
{

template <typename R, typename F> R GuardEntry(R failValue, F&& work) noexcept
{
    try
    {
        return std::forward<F>(work)();
    }
    catch (...)
    {
        return failValue;
    }
}

// For entry points without a result: a failure simply ends the call.
template <typename F> void GuardEntry(F&& work) noexcept
{
    try
    {
        std::forward<F>(work)();
    }
    catch (...)
    {
    }
}

} // namespace devlib
