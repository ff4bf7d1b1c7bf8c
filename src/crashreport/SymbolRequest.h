// SymbolRequest: what the crash handler hands its symbol helper (the program
// "TelmoraErrorReportingSymbols" beside the library) on the helper's standard input, and the
// form of the helper's answer on its standard output.
//
// Reading DWARF needs memory allocation, files and libraries that a signal handler must not
// use, so the variables of the frames and modules are read by a separate process: it reads
// the crashed process's memory through /proc/<pid>/mem while that process waits in its
// handler, unwinds the crashing thread from the registers of the fault with the modules' call
// frame information, and writes report text. The answer is a series of blocks, each opened by
// a marker line and followed by finished report lines (CR LF):
//   "\x1F" "F" <hex address> " " <hex frame pointer> "\n"
//        the variables of the frame whose code address this is (the fault address, or a
//        return address minus one); the frames come innermost first, as unwound with the
//        modules' call frame information
//   "\x1F" "M" <hex address> " 0\n"  the variables of the module loaded at this address
#pragma once

#include <cstdint>

namespace crashreport {

inline constexpr char kSymbolHelperName[] = "TelmoraErrorReportingSymbols";
inline constexpr char kBlockMarker = '\x1F';
inline constexpr char kFrameBlock = 'F';
inline constexpr char kModuleBlock = 'M';

struct SymbolRequest {
    static constexpr std::uint32_t kMagic = 0x544D5331;  // "TMS1"
    static constexpr unsigned kRegisterCount = 17;

    std::uint32_t magic = kMagic;
    std::uint32_t flags = 0;  // the report's flags word: frame and module variables
    std::int32_t pid = 0;
    std::int32_t tid = 0;
    // x86-64 in DWARF numbering: RAX RDX RCX RBX RSI RDI RBP RSP R8-R15, then RIP.
    std::uint64_t registers[kRegisterCount] = {};
};

}  // namespace crashreport
