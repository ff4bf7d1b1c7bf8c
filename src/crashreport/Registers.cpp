// "Registers:": the general registers of x86-64 at the crash, from the signal's context.
#include <cstdint>

#include "crashreport/ReportSections.h"

namespace crashreport {

namespace {

// Pairs a label, already padded to the value column, with the register's index in gregs.
struct Register {
    const char* label;
    int index;
};

// Lists only registers printed straight from gregs; RIP, RSP and RBP come through CrashContext
// below.
constexpr Register kGeneralRegisters[] = {
    {" RAX    ", REG_RAX}, {" RBX    ", REG_RBX}, {" RCX    ", REG_RCX}, {" RDX    ", REG_RDX},
    {" RSI    ", REG_RSI}, {" RDI    ", REG_RDI}, {" R8     ", REG_R8},  {" R9     ", REG_R9},
    {" R10    ", REG_R10}, {" R11    ", REG_R11}, {" R12    ", REG_R12}, {" R13    ", REG_R13},
    {" R14    ", REG_R14}, {" R15    ", REG_R15},
};

}  // namespace

void WriteRegisters(ReportWriter& out, const CrashContext& crash)
{
    // gregs is the register set saved when the signal arrived, not the handler's own registers.
    const greg_t* registers = crash.context->uc_mcontext.gregs;
    // CSGSFS packs the selectors: CS in bits 0-15, GS 16-31, FS 32-47 (SS is saved from 5.16 on).
    const auto selectors = static_cast<std::uint64_t>(registers[REG_CSGSFS]);
    out.Text("Registers:").EndLine();
    for (const Register& reg : kGeneralRegisters)
        out.Text(reg.label).Hex(static_cast<std::uint64_t>(registers[reg.index]), 16).EndLine();
    out.Text(" CS:RIP ").Hex(selectors & 0xFFFF, 4).Char(':').Hex(crash.InstructionPointer(), 16).EndLine();
    // SS comes from bits 48-63 of the same packed word.
    out.Text(" SS:RSP ").Hex(selectors >> 48, 4).Char(':').Hex(crash.StackPointer(), 16).EndLine();
    out.Text(" RBP    ").Hex(crash.FramePointer(), 16).EndLine();
    out.Text(" FS     ").Hex((selectors >> 32) & 0xFFFF, 4).EndLine();
    out.Text(" GS     ").Hex((selectors >> 16) & 0xFFFF, 4).EndLine();
    out.Text(" Flags  ").Hex(static_cast<std::uint64_t>(registers[REG_EFL]), 8).EndLine();
    out.Text(" Error  ").Hex(static_cast<std::uint64_t>(registers[REG_ERR]), 8).EndLine();
    out.Text(" Trap   ").Hex(static_cast<std::uint64_t>(registers[REG_TRAPNO]), 8).EndLine();
    out.EndLine();
}

}  // namespace crashreport
