#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

// Turns a fatal signal (SEGV, BUS, FPE, ILL, ABRT) anywhere in the process into a text dump
// <folder>/<program>_YYYY_MM_DD_hh_mm_ss.dmp, a file it creates itself with mode 0600 ("_<n>"
// before ".dmp" when that name is taken): signal, fault address, registers, backtrace and the
// memory map. Then the default action runs, so the exit status shows the signal. The handler
// uses async-signal-safe calls only; what needs more is prepared here.
class MiniDumper
{
public:
    struct CivilTime
    {
        int year = 1970;
        int month = 1; // 1-12
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    // The dump goes into the program folder when it can be written there, else into
    // fallbackFolder (the settings folder; null: $XDG_CONFIG_HOME/Telvo, else ~/.config/Telvo).
    explicit MiniDumper(bool debugOutput, const char* programFolder = nullptr,
                        const char* fallbackFolder = nullptr);
    ~MiniDumper();
    MiniDumper(const MiniDumper&) = delete;
    MiniDumper& operator=(const MiniDumper&) = delete;

    // Highest number put after a dump's name when the plain name is taken.
    static constexpr int kMaxDumpSuffix = 99;

    // "<folder><name>_YYYY_MM_DD_hh_mm_ss.dmp" into out (folder given with its trailing '/'),
    // with "_<suffix>" before ".dmp" when suffix is 1-99; returns the length, or -1 when it
    // does not fit or the suffix is out of range. Async-signal-safe.
    static int FormatDumpPath(char* out, std::size_t capacity, const char* folder, const char* name,
                              const CivilTime& time, int suffix = 0);
    // Seconds since the epoch (already shifted to local time) to a calendar date and time.
    static CivilTime CivilFromSeconds(std::int64_t seconds);

    const char* AppFolder() const { return m_szAppFolder; }
    const char* AppName() const { return m_szAppName; }
    const char* FallbackFolder() const { return m_szFallbackFolder; }

private:
    static void SignalHandler(int signal, siginfo_t* info, void* context);
    void WriteDump(int signal, const siginfo_t* info, const void* context);
    int OpenDumpFile(const char* folder);

    static constexpr std::size_t kPathSize = 4096;
    static constexpr int kSignalCount = 5;

    const siginfo_t* m_pExceptionInfo = nullptr; // the signal being handled
    char m_szDumpPath[kPathSize] = {};
    char m_szAppFolder[kPathSize] = {};
    char m_szAppName[256] = {};
    char m_szFallbackFolder[kPathSize] = {};
    bool m_bDebugOutput = false;
    long m_nUtcOffset = 0; // seconds east of UTC, taken when installed
    void* m_pAltStack = nullptr;
    struct sigaction m_oldActions[kSignalCount] = {}; // restored by the destructor
};
