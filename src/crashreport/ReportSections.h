// The sections of the crash report, each written through a ReportWriter in the order the
// handler calls them. All of them are async-signal-safe except WriteSourceLines, which starts
// addr2line and runs only after everything else has been written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crashreport/CrashContext.h"
#include "crashreport/ReportWriter.h"

namespace crashreport {

// The return addresses found on the crashing thread's stack, the crash address first.
struct FrameList {
    static constexpr std::size_t kCapacity = 64;
    std::uintptr_t programCounter[kCapacity] = {};
    std::uintptr_t framePointer[kCapacity] = {};
    std::size_t count = 0;
};

// "hh:mm:ss.mmm D/M/Y (D/M/Y)", the report's form of a point in time.
void WriteDateTime(ReportWriter& out, const CrashTime& when);
void WriteHead(ReportWriter& out, const CrashContext& crash);
// "Core Dump: <path>", the dump file written beside the report.
void WriteDumpNote(ReportWriter& out, const char* path);
void WriteSystemDetails(ReportWriter& out);
void WriteEnvironment(ReportWriter& out);
void WriteProcesses(ReportWriter& out);
void WriteThreads(ReportWriter& out);
void WriteModules(ReportWriter& out, std::uint32_t flags);
void WriteRegisters(ReportWriter& out, const CrashContext& crash);
void CollectFrames(const CrashContext& crash, FrameList& frames);
void WriteCallStack(ReportWriter& out, const FrameList& frames, std::uint32_t flags);
// " [section]:0xOFFSET path" for the address, or " [UNKNOWN]"; true when a module holds it.
bool WriteAddressDetails(ReportWriter& out, std::uintptr_t address);
// Hex dump of the readable memory around `address`, centred on it, in 64-byte lines.
void DumpMemoryAround(ReportWriter& out, std::uintptr_t address);
// Source file and line of every frame with debug information, through addr2line.
void WriteSourceLines(ReportWriter& out, const FrameList& frames);

}  // namespace crashreport
