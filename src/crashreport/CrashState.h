// CrashState: the library's process-wide state, one instance. Everything the signal handler
// needs and cannot get safely at crash time (user name, time zone offset, page size, processor
// count, executable name) is gathered here once at load, so the handler only reads fixed
// buffers. The flags word and the report folder may be changed by the host at any time through
// the exports; the handler reads them when a crash happens.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace crashreport {

// Which parts of the report are written (bit set = part written; 0x0080 has no meaning).
enum ReportFlag : std::uint32_t {
    kThreads = 0x0001,
    kModules = 0x0002,
    kModuleVariables = 0x0004,
    kRegisters = 0x0008,
    kCallStack = 0x0010,
    kFrameVariables = 0x0020,
    kNormalAttributes = 0x0040,
    kMachineCode = 0x0100,
    kRawStack = 0x0200,
    kAllProcesses = 0x0400,
    kSystemDetails = 0x0800,
    kEnvironment = 0x1000,
    kModuleVersions = 0x2000,
    kProcessVersions = 0x4000,
    kDumpFile = 0x8000,
};

// Everything except the module variables.
inline constexpr std::uint32_t kDefaultFlags = 0xFF7B;
inline constexpr std::size_t kPathCapacity = 4096;
inline constexpr std::size_t kNameCapacity = 256;

struct CrashState {
    std::atomic<std::uint32_t> flags{kDefaultFlags};
    char directory[kPathCapacity] = {};
    char executablePath[kPathCapacity] = {};
    char executableName[kNameCapacity] = {};
    char userName[kNameCapacity] = {};
    long timeZoneOffsetSeconds = 0;  // local time minus UTC, taken at load
    long pageSize = 4096;
    long processorCount = 1;
    long clockTicksPerSecond = 100;
};

CrashState& State();

// Copies `path` into the report folder without one trailing '/'; a path that does not fit is
// refused and the folder stays as it was. Not for the signal handler.
void SetReportDirectory(const char* path);

// Gathers the load-time facts above; the folder and the flags are left alone.
void CaptureProcessFacts();

}  // namespace crashreport
