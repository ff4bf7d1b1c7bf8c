// The head of the report (always written), the dump note and the environment.
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "crashreport/MemoryMap.h"
#include "crashreport/ProcFile.h"
#include "crashreport/ReportSections.h"

// The C library's environment array, read only through ReadWord below.
extern char** environ;

namespace crashreport {

namespace {

struct Name {
    int value;
    const char* text;
};

constexpr Name kSignals[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
                             {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"}};

struct CodeName {
    int signal;  // 0: any signal
    int code;
    const char* text;
};

// The same code number can mean different things for different signals, so each entry names its
// signal. Entries with signal 0 are codes set by a sender and match any signal, and the first
// match in order wins.
constexpr CodeName kCodes[] = {
    {0, SI_USER, "SI_USER"},         {0, SI_QUEUE, "SI_QUEUE"},         {0, SI_TKILL, "SI_TKILL"},
    {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"}, {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
    {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},    {SIGBUS, BUS_ADRERR, "BUS_ADRERR"}, {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},
    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},    {SIGFPE, FPE_INTOVF, "FPE_INTOVF"}, {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},
    {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"}, {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},
    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},    {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},
    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},    {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"}, {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
    {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"}, {SIGILL, ILL_PRVREG, "ILL_PRVREG"},
    {SIGILL, ILL_COPROC, "ILL_COPROC"},    {SIGILL, ILL_BADSTK, "ILL_BADSTK"},
};

// A signal outside the table is shown as "signal", with its number written beside it.
const char* SignalName(int signal)
{
    for (const Name& name : kSignals)
        if (name.value == signal)
            return name.text;
    return "signal";
}

const char* CodeText(int signal, int code)
{
    for (const CodeName& name : kCodes)
        if ((name.signal == 0 || name.signal == signal) && name.code == code)
            return name.text;
    return "other";
}

// The kernel raised it for a fault in the thread's own instruction (not sent by a process).
bool IsFault(const CrashContext& crash) { return crash.info->si_code > 0; }

// Decides whether the access-violation lines are written: only for a SIGSEGV or SIGBUS raised by
// the kernel, not for one sent by a process.
bool IsMemoryFault(const CrashContext& crash)
{
    return IsFault(crash) && (crash.signal == SIGSEGV || crash.signal == SIGBUS);
}

void WriteFileLine(ReportWriter& out, const char* label, const char* link)
{
    char path[kPathCapacity];
    // readlink does not NUL-terminate, so the length is passed on. On failure the label is written
    // with an empty value, and a longer target is cut to kPathCapacity - 1.
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    out.Text(label).Text(path, length > 0 ? static_cast<std::size_t>(length) : 0).EndLine();
}

void WriteCommandLine(ReportWriter& out)
{
    out.Text("Command Line: ");
    ProcFile file("/proc/self/cmdline");
    std::string_view chunk;
    bool first = true;
    // Arguments are NUL-separated; the whole command line is one "line" without LF.
    while (file.NextLine(chunk)) {
        for (const char c : chunk) {
            if (c == '\0') {
                first = false;
                continue;
            }
            if (!first) {
                out.Char(' ');
                first = true;
            }
            out.Char(c);
        }
    }
    out.EndLine();
}

// A NUL-terminated string at `address`, read in pieces; stops at unreadable memory.
void WriteForeignString(ReportWriter& out, std::uintptr_t address)
{
    char piece[256];
    for (;;) {
        // ReadMemory returns fewer bytes at unreadable memory, and strnlen stops at got, so either
        // a short read or a NUL ends the string. Only a full 256-byte piece without a NUL
        // continues. Example: a 300-byte string is written as 256 bytes, then 44.
        const std::size_t got = ReadMemory(address, piece, sizeof piece);
        const std::size_t length = strnlen(piece, got);
        out.Text(piece, length);
        if (length < sizeof piece)
            return;
        address += sizeof piece;
    }
}

}  // namespace

void WriteDateTime(ReportWriter& out, const CrashTime& when)
{
    // Writes the time first, then day, month and year, with the order spelled out after them.
    out.UDec(static_cast<unsigned>(when.hour), 2).Char(':').UDec(static_cast<unsigned>(when.minute), 2).Char(':');
    out.UDec(static_cast<unsigned>(when.second), 2).Char('.').UDec(static_cast<unsigned>(when.millisecond), 3);
    out.Char(' ').Dec(when.day).Char('/').Dec(when.month).Char('/').Dec(when.year).Text(" (D/M/Y)");
}

void WriteHead(ReportWriter& out, const CrashContext& crash)
{
    out.Text("-----------------------------------------------------").EndLine();
    out.Text("Time of Exception: ");
    WriteDateTime(out, crash.time);
    out.EndLine();
    // The code is the signal number, shown in hex.
    out.Text("Exception Code: 0x").Hex(static_cast<unsigned>(crash.signal), 8).EndLine();
    out.Text("Signal: ").Text(SignalName(crash.signal)).Text(" (").Dec(crash.signal).Text("), Code: ");
    out.Text(CodeText(crash.signal, crash.info->si_code)).Text(" (").Dec(crash.info->si_code).Char(')').EndLine();
    if (IsMemoryFault(crash)) {
        // Bit 1 of the page-fault error code is set for a write access.
        const bool write = (crash.context->uc_mcontext.gregs[REG_ERR] & 2) != 0;
        out.Text(write ? "Access Violation Exception: Due to the thread attempting to write to an inaccessible address"
                       : "Access Violation Exception: Due to the thread attempting to read from an inaccessible address")
            .EndLine();
        out.Text("Access Violation Address: 0x").Hex(reinterpret_cast<std::uintptr_t>(crash.info->si_addr), 8).EndLine();
    }
    // Faults raised by the kernel are reported as noncontinuable, and signals sent by a process as
    // continuable.
    out.Text(IsFault(crash) ? "Exception is noncontinuable" : "Exception is continuable").EndLine();
    // The details belong to the faulting instruction's address, which WriteAddressDetails looks
    // up.
    const std::uintptr_t address = crash.InstructionPointer();
    out.Text("Exception Address Details: 0x").Hex(address, 8);
    WriteAddressDetails(out, address);
    out.EndLine();
    WriteFileLine(out, "Process Path: ", "/proc/self/exe");
    WriteFileLine(out, "Current Directory: ", "/proc/self/cwd");
    WriteCommandLine(out);
    out.Text("Process ID: ").UDec(static_cast<unsigned>(::getpid())).EndLine();
    out.Text("Thread ID where exception has occurred: 0x").Hex(static_cast<unsigned>(crash.threadId), 8).EndLine();
    out.EndLine();
}

void WriteDumpNote(ReportWriter& out, const char* path)
{
    out.Text("Core Dump: ").Text(path).EndLine().EndLine();
}

void WriteEnvironment(ReportWriter& out)
{
    out.Text("Environment Strings:").EndLine();
    // The array and its strings may have been overwritten by the fault: read, never touch.
    const auto table = reinterpret_cast<std::uintptr_t>(environ);
    std::uintptr_t entry = 0;
    // Steps one word at a time and stops at a null array, an unreadable slot or the null entry
    // that ends the array.
    for (std::uintptr_t slot = table; table != 0 && ReadWord(slot, entry) && entry != 0; slot += sizeof entry) {
        out.Char(' ');
        WriteForeignString(out, entry);
        out.EndLine();
    }
    out.EndLine();
}

}  // namespace crashreport
