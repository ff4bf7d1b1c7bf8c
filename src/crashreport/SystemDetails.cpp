// "System Details:": the Linux sources that stand for the Windows ones (uname, sysconf,
// /proc/meminfo, /proc/self/status, /proc/cpuinfo, /etc/os-release). Groups without a Linux
// source print the report's "not available" text or leave their lines out.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "crashreport/ProcFile.h"
#include "crashreport/ReportSections.h"

namespace crashreport {

namespace {

// Highest user-space address of x86-64 with 4-level page tables.
constexpr unsigned long long kHighestUserAddress = 0x00007FFFFFFFEFFFULL;

// Reports in `found` whether the key was present in the file. When it was not, the result is 0.
unsigned long long KeyedNumber(const char* path, std::string_view key, bool& found)
{
    char scratch[128];
    std::string_view value;
    found = FindKeyedValue(path, key, value, scratch, sizeof scratch);
    return found ? ParseUnsigned(value) : 0;
}

void WriteNames(ReportWriter& out, const utsname& system)
{
    // The host name comes from uname's nodename. The user name is read from State(), and an empty
    // one prints as [UNKNOWN].
    out.Text(" Computer Name: ").Text(system.nodename).EndLine();
    const char* user = State().userName;
    if (user[0] != '\0')
        out.Text(" User Name: ").Text(user).EndLine();
    else
        out.Text(" User Name: [UNKNOWN]").EndLine();
}

void WriteSystemInformation(ReportWriter& out)
{
    char text[64];
    const unsigned long long lowest =
        ReadSmallFile("/proc/sys/vm/mmap_min_addr", text, sizeof text) ? ParseUnsigned(text) : 0;
    out.Text(" System information: Using sysconf").EndLine();
    out.Text("  Number of Processors: ").Dec(State().processorCount).EndLine();
    out.Text("  Page size: ").Dec(State().pageSize).Text(" bytes").EndLine();
    out.Text("  Lowest Memory Address: 0x").Hex(lowest, 8).EndLine();
    // Hex pads only to 8 digits, so this prints the full "0x7FFFFFFFEFFF".
    out.Text("  Highest Memory Address: 0x").Hex(kHighestUserAddress, 8).EndLine();
}

void WriteMemoryStatus(ReportWriter& out)
{
    bool found = false;
    const unsigned long long total = KeyedNumber("/proc/meminfo", "MemTotal", found);
    // Without MemTotal, the whole group is a single [UNKNOWN] line. The later lookups reuse
    // `found` but do not test it.
    if (!found) {
        out.Text(" Global Memory Status: [UNKNOWN]").EndLine();
        return;
    }
    const unsigned long long available = KeyedNumber("/proc/meminfo", "MemAvailable", found);
    const unsigned long long swapTotal = KeyedNumber("/proc/meminfo", "SwapTotal", found);
    const unsigned long long swapFree = KeyedNumber("/proc/meminfo", "SwapFree", found);
    const unsigned long long virtualUsed = KeyedNumber("/proc/self/status", "VmSize", found);
    // The user address space in Kbytes: 0x7FFFFFFFF000 / 1024 = 137438953468.
    const unsigned long long virtualTotal = (kHighestUserAddress + 1) / 1024;
    out.Text(" Global Memory Status: Using /proc/meminfo").EndLine();
    // The percentage of memory in use. For example, total 16000000 and available 4000000 give
    // 12000000 * 100 / 16000000 = 75. A zero total prints 0 instead of dividing by zero.
    out.Text("  Memory Load: ").UDec(total > 0 ? (total - available) * 100 / total : 0).EndLine();
    out.Text("  Physical Memory: ").UDec(total).Text(" Kbytes").EndLine();
    out.Text("  Physical Memory (available): ").UDec(available).Text(" Kbytes").EndLine();
    out.Text("  Page File: ").UDec(swapTotal).Text(" kbytes").EndLine();
    out.Text("  Page File (available): ").UDec(swapFree).Text(" Kbytes").EndLine();
    out.Text("  Virtual Memory: ").UDec(virtualTotal).Text(" Kbytes").EndLine();
    out.Text("  Virtual Memory (available): ").UDec(virtualTotal - virtualUsed).Text(" Kbytes").EndLine();
}

void WriteProcessMemory(ReportWriter& out)
{
    char stat[1024];
    if (!ReadSmallFile("/proc/self/stat", stat, sizeof stat))
        return;
    // Fields after the command name, which may hold blanks: minflt is the 10th, majflt the 12th.
    const char* close = std::strrchr(stat, ')');
    // The command name in /proc/self/stat is in parentheses and may itself contain ')', so the
    // search starts at the last one.
    const std::string_view rest = close != nullptr ? std::string_view(close + 1) : std::string_view();
    // Counting the state field after ')' as index 0, index 7 is the 10th field of the line
    // (minflt) and index 9 the 12th (majflt).
    const unsigned long long faults = ParseUnsigned(Field(rest, 7)) + ParseUnsigned(Field(rest, 9));
    bool found = false;
    out.Text(" Process Memory Status: Using /proc/self/status").EndLine();
    out.Text("  Page Faults: ").UDec(faults).EndLine();
    out.Text("  Peak Working Set Size: ").UDec(KeyedNumber("/proc/self/status", "VmHWM", found)).Text(" Kbytes").EndLine();
    out.Text("  Working Set Size: ").UDec(KeyedNumber("/proc/self/status", "VmRSS", found)).Text(" Kbytes").EndLine();
    out.Text("  Peak Pagefile usage: ").UDec(KeyedNumber("/proc/self/status", "VmPeak", found)).Text(" Kbytes").EndLine();
    out.Text("  Pagefile usage: ").UDec(KeyedNumber("/proc/self/status", "VmSize", found)).Text(" Kbytes").EndLine();
    out.Text("  Private usage: ").UDec(KeyedNumber("/proc/self/status", "RssAnon", found)).Text(" Kbytes").EndLine();
}

// The handle count is the number of entries reported for /proc/self/fd, which lists the process's
// open descriptors.
void WriteObjectCounts(ReportWriter& out)
{
    unsigned handles = 0;
    ForEachDirectoryEntry("/proc/self/fd", [&](std::string_view) { ++handles; });
    out.Text(" Object Counts").EndLine();
    out.Text("  User32.dll is not loaded, not bothering to report GUI resource usage").EndLine();
    out.Text("  Handle Count: ").UDec(handles).EndLine();
}

void WriteVersion(ReportWriter& out, const utsname& system)
{
    out.Text(" OS Version Info").EndLine();
    const std::string_view release(system.release);
    // "6.1.0-13-amd64": major, minor and the patch level as the build.
    std::size_t at = 0;
    unsigned long long parts[3] = {};
    for (unsigned long long& part : parts) {
        part = ParseUnsigned(release.substr(at));
        while (at < release.size() && release[at] >= '0' && release[at] <= '9')
            ++at;
        if (at < release.size() && release[at] == '.')
            ++at;
    }
    out.Text("  ").Text(system.sysname).Text(" v").UDec(parts[0]).Char('.').UDec(parts[1]).EndLine();
    out.Text("  Current Build: ").UDec(parts[2]).EndLine();
    out.Text("  Kernel: ").Text(system.release).Char(' ').Text(system.version).Char(' ').Text(system.machine).EndLine();
    char scratch[256];
    std::string_view pretty;
    // The separator is '='. A value in double quotes loses them, so PRETTY_NAME="Example 1" prints
    // as Example 1. Without the file or key, the line is left out.
    if (FindKeyedValue("/etc/os-release", "PRETTY_NAME", pretty, scratch, sizeof scratch, '=')) {
        if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
            pretty = pretty.substr(1, pretty.size() - 2);
        out.Text("  Distribution: ").Text(pretty.data(), pretty.size()).EndLine();
    }
}

// One row of the feature table: the flag name to look for, and the line to print when it is
// present or absent.
struct Feature {
    const char* flag;  // name in the "flags" line of /proc/cpuinfo
    const char* present;
    const char* absent;
};

// Every row prints exactly one line, chosen by whether its flag appears among the CPU flags. "pni"
// is the kernel's name for SSE3.
constexpr Feature kFeatures[] = {
    {"3dnow", "  3D-Now instruction set is available", "  3D-Now instruction set is not available"},
    {"cx8", "  The Atomic Compare and Exchange operation (cmpxchg) is available",
     "  The Atomic Compare and Exchange operation cmpxchg) is not available"},
    {"cx16", "  The Atomic Compare and Exchange 128-bit operation (cmpxchg16b) is available",
     "  The Atomic Compare and Exchange 128-bit operation (cmpxchg16b) is not available"},
    {"cmp8xchg16", "  The Atomic Compare 64 and Exchange 128-bit operation (cmp8xchg16b) is available",
     "  The Atomic Compare 64 and Exchange 128-bit operation (cmp8xchg16) is not available"},
    {"fpu", "  Floating-point operations are implemented using hardware",
     "  Floating-point operations are emulated using software"},
    {"mmx", "  MMX instruction set is available", "  MMX instruction set is not available"},
    {"nx", "  Data execution prevention (DEP) is enabled", "  Data execution prevention (DEP) is not enabled"},
    {"pae", "  Physical Address Extension is (PAE) enabled", "  Physical Address Extension is (PAE) not enabled"},
    {"tsc", "  The RDTSC instruction is available", "  The RDTSC instruction is not available"},
    {"sse", "  The SSE instruction set is available", "  The SSE instruction set is not available"},
    {"sse2", "  The SSE2 instruction set is available", "  The SSE2 instruction set is not available"},
    {"pni", "  The SSE3 instruction set is available", "  The SSE3 instruction set is not available"},
};

// Compares whole blank-separated fields, so "sse" does not match "sse2". The first empty field
// ends the search.
bool HasWord(std::string_view words, std::string_view word)
{
    for (int index = 0;; ++index) {
        const std::string_view field = Field(words, index);
        if (field.empty())
            return false;
        if (field == word)
            return true;
    }
}

void WriteProcessorFeatures(ReportWriter& out)
{
    char flags[4096];
    std::string_view words;
    // The key includes the tab that follows the name in /proc/cpuinfo. The buffer is large because
    // the flags line is long. If the line cannot be read, the whole group is left out.
    if (!FindKeyedValue("/proc/cpuinfo", "flags\t", words, flags, sizeof flags))
        return;
    out.Text(" Processor Features").EndLine();
    for (const Feature& feature : kFeatures)
        out.Text(HasWord(words, feature.flag) ? feature.present : feature.absent).EndLine();
    // The kernel's name for the Pentium FDIV erratum.
    char bugs[1024];
    std::string_view bugWords;
    // This line is printed only when the kernel reports "yes" for that erratum.
    if (FindKeyedValue("/proc/cpuinfo", "fdiv_bug\t", bugWords, bugs, sizeof bugs) && bugWords == "yes")
        out.Text("  Floating-point precision error can occur in rate circumstances (Pentium FDIV bug)").EndLine();
}

}  // namespace

void WriteSystemDetails(ReportWriter& out)
{
    // Zero-initialised, so if uname fails its fields are empty strings.
    utsname system{};
    ::uname(&system);
    out.Text("System Details:").EndLine();
    WriteNames(out, system);
    WriteSystemInformation(out);
    WriteMemoryStatus(out);
    WriteProcessMemory(out);
    WriteObjectCounts(out);
    WriteVersion(out, system);
    WriteProcessorFeatures(out);
    // getsid(0) is the session of the calling process.
    out.Text(" Session ID: ").UDec(static_cast<unsigned>(::getsid(0))).EndLine();
    out.EndLine();
}

}  // namespace crashreport
