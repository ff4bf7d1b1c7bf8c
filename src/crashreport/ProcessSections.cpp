// Processes, threads and modules, from /proc. The fields of a stat file are counted after the
// command name in parentheses, which may itself hold blanks and parentheses.
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "crashreport/ElfImage.h"
#include "crashreport/MemoryMap.h"
#include "crashreport/ProcFile.h"
#include "crashreport/ReportSections.h"
#include "crashreport/SymbolHelper.h"
#include "crashreport/SymbolRequest.h"

namespace crashreport {

namespace {

// Field numbers of proc(5) counted from the state field (field 3) as 0.
enum StatField { kParent = 1, kUserTime = 11, kSystemTime = 12, kPriority = 15, kNice = 16, kThreadCount = 17, kStartTime = 19 };

// Holds one stat file and splits it into the command name and the fields after it. Both views
// point into text, so they are valid only within this object.
struct StatRecord {
    char text[1024];
    std::string_view name;
    std::string_view fields;

    bool Read(const char* path)
    {
        if (!ReadSmallFile(path, text, sizeof text))
            return false;
        // The first '(' and the last ')' bound the name, so a name holding ')' stays whole: "7 (a)
        // b) S 1" gives the name "a) b" and the fields " S 1".
        const char* open = std::strchr(text, '(');
        const char* close = std::strrchr(text, ')');
        if (open == nullptr || close == nullptr || close < open)
            return false;
        name = std::string_view(open + 1, static_cast<std::size_t>(close - open - 1));
        // The fields start with the blank after ')', which Field skips, so index 0 is the state
        // field, as StatField expects.
        fields = std::string_view(close + 1);
        return true;
    }
    long long Number(StatField field) const
    {
        const std::string_view value = Field(fields, field);
        // The sign is handled here because ParseUnsigned reads digits only: a nice value of "-5"
        // gives -5, and a missing field gives 0.
        return !value.empty() && value.front() == '-' ? -static_cast<long long>(ParseUnsigned(value.substr(1)))
                                                      : static_cast<long long>(ParseUnsigned(value));
    }
};

// Only all-digit names are process or thread directories; every other entry is skipped.
bool IsNumber(std::string_view name) { return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos; }

// "/proc/<a>/<b>/<c>/stat" into `out`.
void ProcPath(char (&out)[128], std::string_view first, std::string_view second, std::string_view third)
{
    // The parts are copied in order, and the whole is clipped to 127 characters plus the NUL.
    // Empty parts add nothing, so ProcPath(path, "self/task/", "42", "") gives
    // "/proc/self/task/42/stat".
    std::size_t length = 0;
    for (const std::string_view part : {std::string_view("/proc/"), first, second, third, std::string_view("/stat")}) {
        const std::size_t take = part.size() < sizeof out - 1 - length ? part.size() : sizeof out - 1 - length;
        std::memcpy(out + length, part.data(), take);
        length += take;
    }
    out[length] = '\0';
}

long long BootTime()
{
    char scratch[64];
    std::string_view value;
    // The "btime" line is matched with a blank separator. When it is missing the result is 0, and
    // creation times below then count from the epoch instead of from boot.
    return FindKeyedValue("/proc/stat", "btime", value, scratch, sizeof scratch, ' ') ? static_cast<long long>(ParseUnsigned(value)) : 0;
}

}  // namespace

void WriteProcesses(ReportWriter& out)
{
    out.Text("Processes:").EndLine();
    ForEachDirectoryEntry("/proc", [&](std::string_view pid) {
        if (!IsNumber(pid))
            return;
        char path[128];
        ProcPath(path, pid, "", "");
        StatRecord stat;
        // A process that ended between the listing and this read fails here and is left out.
        if (!stat.Read(path))
            return;
        out.Text(" Name: ").Text(stat.name.data(), stat.name.size()).EndLine();
        out.Text(" Process ID: ").Text(pid.data(), pid.size()).EndLine();
        out.Text(" Threads: ").Dec(stat.Number(kThreadCount)).EndLine();
        out.Text(" Parent Process ID: ").Dec(stat.Number(kParent)).EndLine();
        out.Text(" Base Priority: ").Dec(stat.Number(kPriority)).EndLine().EndLine();
    });
}

void WriteThreads(ReportWriter& out)
{
    out.Text("Threads:").EndLine();
    const long long bootTime = BootTime();
    // Falls back to 100 ticks per second when no count was recorded, which also keeps the
    // divisions below from dividing by zero.
    const long ticks = State().clockTicksPerSecond > 0 ? State().clockTicksPerSecond : 100;
    ForEachDirectoryEntry("/proc/self/task", [&](std::string_view tid) {
        char path[128];
        ProcPath(path, "self/task/", tid, "");
        StatRecord stat;
        if (!IsNumber(tid) || !stat.Read(path))
            return;
        out.Text(" Thread ID: 0x").Hex(ParseUnsigned(tid), 8).EndLine();
        out.Text(" Name: ").Text(stat.name.data(), stat.name.size()).EndLine();
        out.Text(" Priority Level: ").Dec(stat.Number(kPriority)).EndLine();
        out.Text(" Delta Priority: ").Dec(stat.Number(kNice)).EndLine();
        out.Text(" Creation Time: ");
        // The start time is in ticks since boot. Example: with btime 1000 and a start of 2550 at
        // 100 ticks, the result is 1000 + 25 = 1025 seconds, with the fraction dropped. No
        // time-zone offset is added here, unlike in CurrentLocalTime.
        WriteDateTime(out, CalendarTime(bootTime + stat.Number(kStartTime) / ticks, 0));
        out.EndLine();
        out.Text("  Kernel Time (Seconds): ").Dec(stat.Number(kSystemTime) / ticks).EndLine();
        out.Text(" User Time: (Seconds) ").Dec(stat.Number(kUserTime) / ticks).EndLine().EndLine();
    });
}

namespace {

void WriteModuleVariables(ReportWriter& out, const Module& module)
{
    if (!HasSymbolAnswer()) {
        out.Text(" Variables for this Module: Debug Help dll not availble, Cannot display variable details").EndLine();
        return;
    }
    out.Text(" Variables for this Module").EndLine();
    std::size_t cursor = 0;
    std::string_view block;
    // The cursor starts at 0, so only the first block found for this module's base address is
    // written.
    if (FindSymbolBlock(kModuleBlock, module.base, cursor, block))
        WriteBlockLines(out, block);
}

}  // namespace

void WriteModules(ReportWriter& out, std::uint32_t flags)
{
    out.Text("Modules:").EndLine();
    ForEachModule([&](const Module& module) {
        // The name is the text after the last '/', or the whole path when it has none.
        const char* slash = std::strrchr(module.path, '/');
        out.Text(" Name: ").Text(slash != nullptr ? slash + 1 : module.path).EndLine();
        out.Text(" Path: ").Text(module.path).EndLine();
        out.Text(" HMODULE: 0x").Hex(module.base, 8).EndLine();
        // The size runs from the lowest to the highest address of the file's mappings, so any gaps
        // between them are counted too.
        out.Text(" Size: ").UDec(module.end - module.base).EndLine();
        char buildId[ElfImage::kBuildIdCapacity];
        // The Build ID line is written only when one is found.
        if (ElfImage(module).FindBuildId(buildId))
            out.Text(" Build ID: ").Text(buildId).EndLine();
        if ((flags & kModuleVariables) != 0)
            WriteModuleVariables(out, module);
        out.EndLine();
    });
}

}  // namespace crashreport
