#include "SearchCap.h"

#include <cstdio>
#include <cstdlib>

namespace devlib
{

size_t SearchCapFromEnvironment(const char* variable)
{
    const char* v = variable ? std::getenv(variable) : nullptr;
    if (!v || !*v)
        return kSearchCap;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return (*end || n < 1 || size_t(n) > kSearchCap) ? kSearchCap : size_t(n);
}

void ReportSearchDrops(const char* library, unsigned handle, size_t kept, size_t dropped, size_t cap)
{
    if (dropped == 0)
        return;
    std::fprintf(stderr, "%s: search %#x ended with %zu answers; %zu more dropped beyond the cap of %zu\n",
                 library, handle, kept, dropped, cap);
}

} // namespace devlib
