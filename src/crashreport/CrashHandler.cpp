#include "crashreport/CrashHandler.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "crashreport/CoreDump.h"
#include "crashreport/ReportSections.h"
#include "crashreport/SymbolHelper.h"

namespace crashreport {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
// The handler's own frames and the report's fixed buffers, with room for sanitizer red zones.
constexpr std::size_t kAlternateStackSize = 512 * 1024;
// Room for the symbol helper's time (SymbolHelper.cpp) and the source lines after it.
constexpr unsigned kWatchdogSeconds = 40;

struct sigaction g_previous[kSignalCount];
bool g_installed = false;
void* g_alternateStack = nullptr;
stack_t g_previousAlternateStack{};
std::atomic<pid_t> g_reportingThread{0};
std::atomic<bool> g_reportDone{false};
volatile sig_atomic_t g_crashSignal = 0;

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void RestorePreviousActions()
{
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

// The report hung: end the process with the crash signal's default action.
void OnWatchdog(int)
{
    const int signal = g_crashSignal;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

// Arms the watchdog for the report: a report that hangs (a stuck addr2line, a blocked write)
// must not keep the process from ending. Returns the alarm that was pending before.
unsigned ArmWatchdog(struct sigaction& previous)
{
    struct sigaction watchdog {};
    watchdog.sa_handler = OnWatchdog;
    ::sigaction(SIGALRM, &watchdog, &previous);
    return ::alarm(kWatchdogSeconds);
}

void DisarmWatchdog(unsigned pending, const struct sigaction& previous)
{
    ::alarm(pending);
    ::sigaction(SIGALRM, &previous, nullptr);
}

void WriteReport(int signal, const siginfo_t* info, const ucontext_t* context, pid_t threadId)
{
    CrashContext crash;
    crash.signal = signal;
    crash.info = info;
    crash.context = context;
    crash.time = CurrentLocalTime();
    crash.threadId = threadId;
    crash.flags = State().flags.load();
    const std::uint32_t flags = crash.flags;

    // The dump first: it shows the process as it was at the fault, before the report's reads.
    static CreatedFile dump;
    bool dumpWritten = false;
    if ((flags & kDumpFile) != 0) {
        CreateReportFile(State().directory, crash.time, State().executableName, ".dmp", false, dump);
        if (dump.fd >= 0) {
            dumpWritten = WriteCoreDump(dump.fd, crash);
            ::close(dump.fd);
        }
    }
    // The helper unwinds the call stack and reads the variables.
    if ((flags & kCallStack) != 0 || ((flags & kModules) != 0 && (flags & kModuleVariables) != 0))
        RunSymbolHelper(crash);
    static CreatedFile file;
    CreateReportFile(State().directory, crash.time, State().executableName, ".exception",
                     (flags & kNormalAttributes) == 0, file);
    if (file.fd < 0)
        return;
    static FrameList frames;
    frames.count = 0;
    {
        ReportWriter out(file.fd);
        WriteHead(out, crash);
        if (dumpWritten)
            WriteDumpNote(out, dump.path);
        if ((flags & kSystemDetails) != 0)
            WriteSystemDetails(out);
        if ((flags & kEnvironment) != 0)
            WriteEnvironment(out);
        if ((flags & kAllProcesses) != 0)
            WriteProcesses(out);
        if ((flags & kThreads) != 0)
            WriteThreads(out);
        if ((flags & kModules) != 0)
            WriteModules(out, flags);
        if ((flags & kRegisters) != 0)
            WriteRegisters(out, crash);
        if ((flags & kCallStack) != 0) {
            CollectFrames(crash, frames);
            TakeUnwoundFrames(frames);
            WriteCallStack(out, frames, flags);
        }
    }
    if (frames.count > 0) {
        ReportWriter out(file.fd);
        WriteSourceLines(out, frames);
    }
    ::close(file.fd);
}

void WriteReportUnderWatchdog(int signal, const siginfo_t* info, const ucontext_t* context, pid_t threadId)
{
    struct sigaction previous {};
    const unsigned pending = ArmWatchdog(previous);
    WriteReport(signal, info, context, threadId);
    DisarmWatchdog(pending, previous);
}

void OnCrash(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const pid_t threadId = CurrentThreadId();
    pid_t expected = 0;
    if (g_reportingThread.compare_exchange_strong(expected, threadId)) {
        g_crashSignal = signal;
        WriteReportUnderWatchdog(signal, info, static_cast<const ucontext_t*>(context), threadId);
        RestorePreviousActions();
        g_reportDone.store(true);
    } else if (expected != threadId) {
        // Another thread is writing the report; one report per process.
        const timespec pause{0, 10'000'000};
        while (!g_reportDone.load())
            ::nanosleep(&pause, nullptr);
    } else {
        // A fault inside the report itself: give up on it.
        RestorePreviousActions();
    }
    // A fault repeats when the handler returns; a signal sent by a process (abort, kill) does
    // not, so it is sent again, to be delivered once this handler has returned.
    if (info->si_code <= 0)
        ::raise(signal);
    errno = savedErrno;
}

}  // namespace

void InstallCrashHandler()
{
    if (g_installed)
        return;
    g_alternateStack = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (g_alternateStack != MAP_FAILED) {
        stack_t stack{};
        stack.ss_sp = g_alternateStack;
        stack.ss_size = kAlternateStackSize;
        ::sigaltstack(&stack, &g_previousAlternateStack);
    } else {
        g_alternateStack = nullptr;
    }
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void UninstallCrashHandler()
{
    if (!g_installed)
        return;
    RestorePreviousActions();
    if (g_alternateStack != nullptr) {
        stack_t current{};
        ::sigaltstack(nullptr, &current);
        if (current.ss_sp == g_alternateStack) {
            ::sigaltstack(&g_previousAlternateStack, nullptr);
            ::munmap(g_alternateStack, kAlternateStackSize);
        }
        // XXX: when the host replaced the alternate stack meanwhile, ours stays mapped: it may
        // still be in use by whoever installed theirs on top of it.
        g_alternateStack = nullptr;
    }
    g_installed = false;
}

}  // namespace crashreport
