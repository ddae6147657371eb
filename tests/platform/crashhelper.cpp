// Child process of the crash-writer test: installs the writer and then fails as asked.
// Usage: crashhelper <segv|fpe|abort|bus|thread|after> <program folder> [fallback folder]
#include "platform/MiniDumper.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <thread>

namespace
{
// Read at run time, so the compiler can neither prove the faults nor drop them.
volatile int g_zero = 0;
volatile int g_result = 0;
int* volatile g_null = nullptr;

void WriteThrough()
{
    *g_null = 1;
}

void Fail(const char* kind)
{
    if (!std::strcmp(kind, "segv"))
    {
        WriteThrough();
    }
    else if (!std::strcmp(kind, "fpe"))
    {
        g_result = (g_result + 7) / g_zero; // 1 / x compiles to compares, not a division
    }
    else if (!std::strcmp(kind, "abort"))
    {
        std::abort();
    }
    else if (!std::strcmp(kind, "bus"))
    {
        std::raise(SIGBUS);
    }
    else if (!std::strcmp(kind, "thread"))
    {
        std::thread worker([] { WriteThrough(); });
        worker.join();
    }
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return 2;
    // No core files from the test's crashes.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);

    const char* kind = argv[1];
    const char* fallback = argc > 3 ? argv[3] : nullptr;
    if (!std::strcmp(kind, "after"))
    {
        {
            MiniDumper dumper(true, argv[2], fallback);
        }
        WriteThrough();
        return 3;
    }
    MiniDumper dumper(true, argv[2], fallback);
    Fail(kind);
    return 3; // not reached
}
