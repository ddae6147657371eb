#include "platform/MiniDumper.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
// The position in this list is also the index into m_oldActions, and the loops run to
// kSignalCount, so a signal added here needs the count in the header raised too.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Has to hold the handler's whole call chain. Its local buffers alone take about 10.5 KB: a path
// and a read chunk of 4096 bytes each, two 1024-byte writers and 64 frame pointers.
constexpr std::size_t kAltStackSize = 64 * 1024;

MiniDumper* g_pInstance = nullptr;
// Set by the first thread to enter the handler and not cleared again, since that thread goes on to
// end the process.
std::atomic_flag g_busy = ATOMIC_FLAG_INIT;

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Appends text to a fixed buffer and writes it out in one go; no allocation, no stdio.
class SafeWriter
{
public:
    explicit SafeWriter(int fd) : m_fd(fd) {}
    ~SafeWriter() { Flush(); }

    SafeWriter& Text(const char* text)
    {
        while (*text)
            Put(*text++);
        return *this;
    }
    // Collects the digits from the lowest up, then emits them backwards; the do loop makes 0 print
    // as "0".
    SafeWriter& Dec(long long value)
    {
        char digits[24];
        int n = 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // counterpart does not fit the signed type.
        unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do
        {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0)
            Put('-');
        while (n)
            Put(digits[--n]);
        return *this;
    }
    // Keeps the last two digits and pads with a zero: 7 becomes "07".
    SafeWriter& Dec2(int value)
    {
        Put(char('0' + value / 10 % 10));
        Put(char('0' + value % 10));
        return *this;
    }
    // Prints all sixteen digits, so 255 becomes 0x00000000000000ff and the columns line up.
    SafeWriter& Hex(unsigned long long value)
    {
        Text("0x");
        for (int shift = 60; shift >= 0; shift -= 4)
            Put("0123456789abcdef"[(value >> shift) & 0xf]);
        return *this;
    }
    // Writes a large block past the buffer. The flush comes first, or earlier text would land
    // behind the block.
    SafeWriter& Raw(const char* data, std::size_t length)
    {
        Flush();
        WriteAll(data, length);
        return *this;
    }
    // Empties the buffer even after a failed write, so Put() has room again. Once a write has
    // failed, the result stays false.
    bool Flush()
    {
        WriteAll(m_buffer, m_used);
        m_used = 0;
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

private:
    // write() may take part of the data: if it takes 600 of 1000 bytes, the next round offers the
    // other 400. An interrupted call is repeated; a result of 0 counts as failure, or the loop
    // could spin forever.
    void WriteAll(const char* data, std::size_t length)
    {
        std::size_t done = 0;
        while (done < length && !m_failed)
        {
            const ssize_t n = ::write(m_fd, data + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                m_failed = true;
                break;
            }
            done += std::size_t(n);
        }
    }

    void Put(char c)
    {
        if (m_used == sizeof(m_buffer))
            Flush();
        m_buffer[m_used++] = c;
    }

    int m_fd;
    char m_buffer[1024];
    std::size_t m_used = 0;
    bool m_failed = false;
};

// Two-digit or four-digit decimal into out; returns the new end.
char* PutNumber(char* out, int value, int width)
{
    // Fills from the right, so 7 with width 2 becomes "07". No terminator is written; the caller
    // adds its own.
    for (int i = width - 1; i >= 0; --i)
    {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// Copies the whole text with its terminator or nothing: on false, out keeps what it held before.
bool CopyText(char* out, std::size_t capacity, const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length + 1 > capacity)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

void WriteRegisters(SafeWriter& out, const void* context)
{
    out.Text("\nregisters:\n");
    if (!context)
    {
        out.Text("  not available\n");
        return;
    }
    // With SA_SIGINFO the handler gets the interrupted thread's state as a void pointer to
    // ucontext_t, so these are the values at the moment of the signal.
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    struct Reg
    {
        const char* name;
        int index;
    };
    static const Reg regs[] = {
        {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP},    {"rax", REG_RAX}, {"rbx", REG_RBX},
        {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},    {"rdi", REG_RDI}, {"r8", REG_R8},
        {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11},    {"r12", REG_R12}, {"r13", REG_R13},
        {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL},
    };
    for (const Reg& reg : regs)
        out.Text("  ")
            .Text(reg.name)
            .Text(" ")
            .Hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[reg.index]))
            .Text("\n");
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i)
        out.Text("  x").Dec(i).Text(" ").Hex(uc->uc_mcontext.regs[i]).Text("\n");
    out.Text("  sp ").Hex(uc->uc_mcontext.sp).Text("\n  pc ").Hex(uc->uc_mcontext.pc).Text("\n");
#else
    (void)uc;
    out.Text("  not available on this architecture\n");
#endif
}

void CopyFile(SafeWriter& out, const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        out.Text("  not readable\n");
        return;
    }
    char chunk[4096];
    // Reads until read() returns 0 instead of asking for the size first, because files under /proc
    // report a size of 0.
    for (;;)
    {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.Raw(chunk, std::size_t(n));
    }
    ::close(fd);
}
} // namespace

MiniDumper::MiniDumper(bool debugOutput, const char* programFolder, const char* fallbackFolder)
    : m_bDebugOutput(debugOutput)
{
    // Program folder and name from the executable's path: folder with its trailing '/',
    // name without its extension.
    char exe[kPathSize] = {};
    // readlink() adds no terminator, hence the byte held back and the explicit zero below.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length > 0)
    {
        exe[length] = 0;
        char* slash = std::strrchr(exe, '/');
        const char* base = slash ? slash + 1 : exe;
        // base points into exe, so the name is copied before slash[1] = 0 cuts it off.
        // "/opt/demo/demo.bin" gives the name "demo" and the folder "/opt/demo/".
        CopyText(m_szAppName, sizeof(m_szAppName), base);
        if (char* dot = std::strrchr(m_szAppName, '.'); dot && dot != m_szAppName)
            *dot = 0;
        if (slash)
        {
            slash[1] = 0;
            CopyText(m_szAppFolder, sizeof(m_szAppFolder), exe);
        }
    }
    // Covers both an unreadable link and a name too long for the buffer, which CopyText() leaves
    // empty.
    if (!m_szAppName[0])
        CopyText(m_szAppName, sizeof(m_szAppName), "Telvo");
    if (programFolder && programFolder[0])
    {
        // A folder given by the caller replaces the one found above. The capacity is one short to
        // leave room for the '/' that FormatDumpPath() relies on.
        CopyText(m_szAppFolder, sizeof(m_szAppFolder) - 1, programFolder);
        if (m_szAppFolder[std::strlen(m_szAppFolder) - 1] != '/')
            std::strcat(m_szAppFolder, "/");
    }

    if (fallbackFolder && fallbackFolder[0])
    {
        CopyText(m_szFallbackFolder, sizeof(m_szFallbackFolder) - 1, fallbackFolder);
        if (m_szFallbackFolder[std::strlen(m_szFallbackFolder) - 1] != '/')
            std::strcat(m_szFallbackFolder, "/");
    }
    else
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        char folder[kPathSize] = {};
        // Relative paths are passed over. The space held back takes the later strcat() calls: 7
        // characters for "/Telvo/", and 8 more for "/.config" in the HOME case.
        if (config && config[0] == '/')
            CopyText(folder, sizeof(folder) - 16, config);
        else if (home && home[0] == '/' && CopyText(folder, sizeof(folder) - 32, home))
            std::strcat(folder, "/.config");
        if (folder[0])
        {
            std::strcat(folder, "/Telvo/");
            CopyText(m_szFallbackFolder, sizeof(m_szFallbackFolder), folder);
        }
    }

    // localtime_r is not safe inside the handler: keep the offset of the local time now.
    const std::time_t now = std::time(nullptr);
    struct tm local = {};
    // If this fails the offset stays 0 and the dump shows UTC.
    if (::localtime_r(&now, &local))
        m_nUtcOffset = local.tm_gmtoff;

    // The first backtrace() loads the unwinder; do it here, not in the handler.
    void* frames[2];
    ::backtrace(frames, 2);

    // A stack overflow needs a stack of its own to run the handler on.
    m_pAltStack = std::malloc(kAltStackSize);
    // Without this memory the handlers are still installed; SA_ONSTACK then has no effect and they
    // run on the normal stack.
    if (m_pAltStack)
    {
        stack_t stack = {};
        stack.ss_sp = m_pAltStack;
        stack.ss_size = kAltStackSize;
        // An alternate stack belongs to the thread that sets it, here the one running the
        // constructor.
        if (::sigaltstack(&stack, nullptr) != 0)
        {
            std::free(m_pAltStack);
            m_pAltStack = nullptr;
        }
    }

    // Set before the handlers go in, so that a signal arriving right after sigaction() already
    // finds the object.
    g_pInstance = this;
    struct sigaction action = {};
    action.sa_sigaction = &MiniDumper::SignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // A second fault while the dump is written ends the process at once.
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &m_oldActions[i]);
}

MiniDumper::~MiniDumper()
{
    // The old handlers come back before the pointer is cleared and the stack freed, so new signals
    // no longer reach this object.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &m_oldActions[i], nullptr);
    g_pInstance = nullptr;
    if (m_pAltStack)
    {
        stack_t current = {};
        // Switched off only while it is still the current one, as other code may have set its own
        // since. Freeing it while still registered would let a later handler run on released
        // memory.
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_pAltStack)
        {
            stack_t off = {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        std::free(m_pAltStack);
    }
}

int MiniDumper::FormatDumpPath(char* out, std::size_t capacity, const char* folder, const char* name,
                               const CivilTime& time, int suffix)
{
    if (suffix < 0 || suffix > kMaxDumpSuffix)
        return -1;
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t nameLength = std::strlen(name);
    const int suffixWidth = suffix == 0 ? 0 : suffix < 10 ? 1 : 2;
    const std::size_t total = folderLength + nameLength + sizeof("_YYYY_MM_DD_hh_mm_ss.dmp") - 1 +
                              (suffixWidth ? std::size_t(suffixWidth) + 1 : 0);
    if (total + 1 > capacity || time.year < 0 || time.year > 9999)
        return -1;
    char* p = out;
    std::memcpy(p, folder, folderLength);
    p += folderLength;
    std::memcpy(p, name, nameLength);
    p += nameLength;
    const int parts[] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    for (int i = 0; i < 6; ++i)
    {
        *p++ = '_';
        p = PutNumber(p, parts[i], i == 0 ? 4 : 2);
    }
    if (suffixWidth)
    {
        *p++ = '_';
        p = PutNumber(p, suffix, suffixWidth);
    }
    std::memcpy(p, ".dmp", 5);
    return int(total);
}

MiniDumper::CivilTime MiniDumper::CivilFromSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a correction: -1 gives rest 86399
    // and day -1, which is 1969-12-31 23:59:59.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a proleptic Gregorian date (era arithmetic, no tables).
    days += 719468;
    // An era is 400 years, or 146097 days. Subtracting 146096 first makes the division round down
    // for negative days, which keeps doe in 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, which puts the leap day at the end of the year. For 1970-01-01 doy
    // is 306 and mp is 10, so the month is 1, the day 306 - 306 + 1 = 1, and the year 1969 + 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = int(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = int(rest / 3600);
    t.minute = int(rest % 3600 / 60);
    t.second = int(rest % 60);
    return t;
}

int MiniDumper::OpenDumpFile(const char* folder)
{
    if (!folder[0])
        return -1;
    const std::time_t now = std::time(nullptr);
    const CivilTime local = CivilFromSeconds(std::int64_t(now) + m_nUtcOffset);
    // Only a file this call creates receives the dump: in a shared folder a name that exists
    // may belong to someone else (or be a link), who would then read the dump.
    for (int suffix = 0; suffix <= kMaxDumpSuffix; ++suffix)
    {
        if (FormatDumpPath(m_szDumpPath, sizeof(m_szDumpPath), folder, m_szAppName, local, suffix) < 0)
            return -1;
        const int fd = ::open(m_szDumpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1; // errno stays EEXIST
}

void MiniDumper::SignalHandler(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (MiniDumper* self = g_pInstance)
    {
        if (g_busy.test_and_set())
        {
            // Another thread is writing the dump and will end the process.
            for (;;)
                ::pause();
        }
        self->WriteDump(signal, info, context);
    }
    // Let the default action end the process, so that its status shows the signal.
    struct sigaction fallback = {};
    // The signal is blocked while its handler runs, so raise() leaves it pending; it takes effect
    // with the default action once this function returns.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

void MiniDumper::WriteDump(int signal, const siginfo_t* info, const void* context)
{
    m_pExceptionInfo = info;
    int fd = OpenDumpFile(m_szAppFolder);
    int error = errno;
    if (fd < 0 && m_szFallbackFolder[0])
    {
        // The settings folder may not exist yet; create it and its parents.
        char folder[kPathSize];
        CopyText(folder, sizeof(folder), m_szFallbackFolder);
        // Cuts the path at each '/' in turn and creates that part, starting behind the root slash.
        // The trailing '/' makes sure the last folder is created too; mkdir() on an existing one
        // just fails and is ignored.
        for (char* p = folder + 1; *p; ++p)
        {
            if (*p == '/')
            {
                *p = 0;
                ::mkdir(folder, 0700);
                *p = '/';
            }
        }
        fd = OpenDumpFile(m_szFallbackFolder);
        error = errno;
    }

    // Buffered text for stderr goes out when this object is destroyed, on each return path.
    SafeWriter report(STDERR_FILENO);
    if (fd < 0)
    {
        if (m_bDebugOutput)
            report.Text("-----------MiniDumper-----------\nFailed to create the mini-dump file '")
                .Text(m_szDumpPath)
                .Text("' (error ")
                .Dec(error)
                .Text(")\n");
        return;
    }

    bool written = true;
    {
        // The inner block ends the writer, and with it the final flush, before the descriptor is
        // closed.
        SafeWriter out(fd);
        out.Text(m_szAppName).Text(" crash dump\npid: ").Dec(::getpid()).Text("\nsignal: ").Dec(signal);
        out.Text(" (").Text(SignalName(signal)).Text(")\n");
        if (info)
        {
            out.Text("code: ").Dec(info->si_code).Text("\n");
            out.Text("address: ").Hex(reinterpret_cast<unsigned long long>(info->si_addr)).Text("\n");
        }
        const std::time_t now = std::time(nullptr);
        const CivilTime local = CivilFromSeconds(std::int64_t(now) + m_nUtcOffset);
        out.Text("time: ").Dec(local.year).Text("-").Dec2(local.month).Text("-").Dec2(local.day).Text(" ");
        out.Dec2(local.hour).Text(":").Dec2(local.minute).Text(":").Dec2(local.second);
        out.Text(" (UTC offset ").Dec(m_nUtcOffset).Text(" s)\n");
        WriteRegisters(out, context);
        out.Text("\nbacktrace:\n");
        // backtrace_symbols_fd() writes straight to the descriptor, so the buffered heading must
        // go out first.
        out.Flush();
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        out.Text("\nmemory map (/proc/self/maps):\n");
        CopyFile(out, "/proc/self/maps");
        written = out.Flush();
        error = errno;
    }
    // close() can be the first call to report a write error; an earlier failure keeps its own
    // error number.
    if (::close(fd) != 0 && written)
    {
        written = false;
        error = errno;
    }
    if (!m_bDebugOutput)
        return;
    report.Text("-----------MiniDumper-----------\n");
    if (written)
        report.Text("Crash dump written to '").Text(m_szDumpPath).Text("'\n");
    else
        report.Text("Failed to save the mini-dump file to '")
            .Text(m_szDumpPath)
            .Text("' (error ")
            .Dec(error)
            .Text(")\n");
}
