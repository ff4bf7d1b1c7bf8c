// "Call Stack:": the crashing thread's frames, each with its module, ELF section, symbol, its
// variables (from the symbol helper) and the memory around it. The frames are those the symbol
// helper unwound with the call frame information; without its answer they are found here by
// following the frame-pointer chain from the signal's context (and by scanning the stack for
// return addresses where code has no frame pointers). Every read of the stack goes through
// process_vm_readv, so a broken chain ends the walk instead of faulting again.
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

constexpr std::uintptr_t kDumpHalfWidth = 512;
constexpr std::uintptr_t kLineWidth = 64;

// The executable mappings, read once per walk so each candidate address is a range check.
struct CodeRanges {
    static constexpr std::size_t kCapacity = 1024;
    std::uintptr_t start[kCapacity] = {};
    std::uintptr_t end[kCapacity] = {};
    std::size_t count = 0;

    void Load()
    {
        static Mapping mapping;
        ProcFile maps("/proc/self/maps");
        std::string_view line;
        count = 0;
        while (count < kCapacity && maps.NextLine(line)) {
            if (ParseMapsLine(line, mapping) && mapping.executable) {
                start[count] = mapping.start;
                end[count] = mapping.end;
                ++count;
            }
        }
    }
    bool Holds(std::uintptr_t address) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (start[i] <= address && address < end[i])
                return true;
        return false;
    }
};

CodeRanges g_code;

// A return address follows a call: "call rel32" (E8) or "call r/m" (FF /2) of 2 to 7 bytes.
bool FollowsCall(std::uintptr_t returnAddress)
{
    unsigned char before[8];
    if (returnAddress < sizeof before || ReadMemory(returnAddress - sizeof before, before, sizeof before) != sizeof before)
        return false;
    if (before[8 - 5] == 0xE8)
        return true;
    for (const int length : {2, 3, 4, 6, 7})
        if (before[8 - length] == 0xFF && ((before[8 - length + 1] >> 3) & 7) == 2)
            return true;
    return false;
}

bool IsReturnAddress(std::uintptr_t address) { return address != 0 && g_code.Holds(address) && FollowsCall(address); }

// How far above the stack pointer a frame may lie, and how far a scan looks for the next one.
constexpr std::uintptr_t kFrameReach = 1024 * 1024;
constexpr std::uintptr_t kScanReach = 16 * 1024;

// One step along the frame-pointer chain: [fp] holds the caller's fp, [fp+8] the return address.
bool StepByFramePointer(std::uintptr_t& programCounter, std::uintptr_t& framePointer, std::uintptr_t& stackPointer)
{
    std::uintptr_t callerFrame = 0;
    std::uintptr_t returnAddress = 0;
    if (framePointer < stackPointer || framePointer - stackPointer > kFrameReach ||
        framePointer % sizeof(std::uintptr_t) != 0 || !ReadWord(framePointer, callerFrame) ||
        !ReadWord(framePointer + sizeof(std::uintptr_t), returnAddress) || callerFrame <= framePointer ||
        !IsReturnAddress(returnAddress))
        return false;
    stackPointer = framePointer + 2 * sizeof(std::uintptr_t);
    programCounter = returnAddress - 1;  // inside the call instruction, for symbol and line lookup
    framePointer = callerFrame;
    return true;
}

// Code built without frame pointers (the C library, optimised builds): look up the stack for
// the next word that is a return address, as debuggers do when the chain is broken.
bool StepByScanning(std::uintptr_t& programCounter, std::uintptr_t& stackPointer)
{
    for (std::uintptr_t slot = stackPointer; slot < stackPointer + kScanReach; slot += sizeof(std::uintptr_t)) {
        std::uintptr_t word = 0;
        if (!ReadWord(slot, word))
            return false;
        if (IsReturnAddress(word)) {
            programCounter = word - 1;
            stackPointer = slot + sizeof(std::uintptr_t);
            return true;
        }
    }
    return false;
}

void WriteDumpLine(ReportWriter& out, std::uintptr_t address, const unsigned char* bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.Text("   0x").Hex(address, 8);
    for (std::uintptr_t i = 0; i < kLineWidth; ++i) {
        const char hex[3] = {' ', kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0xF]};
        out.Text(hex, 3);
        if (i % 8 == 7 && i + 1 < kLineWidth)
            out.Text(" -");
    }
    out.EndLine();
}

// The frame's variables from the symbol helper's answer; frames come in the same order there,
// so the search goes on from the previous frame's block (a recursion repeats addresses).
void WriteFrameVariables(ReportWriter& out, std::uintptr_t programCounter, std::size_t& cursor)
{
    if (!HasSymbolAnswer()) {
        out.EndLine().Text("  Variables: Debug Help not availble. Cannot display variable details");
        return;
    }
    out.EndLine().Text("  Variables").EndLine();
    std::string_view block;
    if (FindSymbolBlock(kFrameBlock, programCounter, cursor, block))
        WriteBlockLines(out, block);
}

}  // namespace

bool WriteAddressDetails(ReportWriter& out, std::uintptr_t address)
{
    static Module module;
    char section[9] = {};
    std::uintptr_t offset = 0;
    if (FindModule(address, module)) {
        const ElfImage image(module);
        if (image.FindSection(address, section, offset)) {
            out.Text(" [").Text(section).Text("]:0x").Hex(offset, 8).Char(' ').Text(module.path);
            return true;
        }
    }
    out.Text(" [UNKNOWN]");
    return false;
}

void DumpMemoryAround(ReportWriter& out, std::uintptr_t address)
{
    static Mapping mapping;
    if (!FindMapping(address, mapping) || !mapping.readable) {
        out.Text("   Unable to get base address of the memory at 0x").Hex(address, 8).EndLine();
        return;
    }
    // Centred on the address, whole lines, clipped to the readable mapping that holds it.
    std::uintptr_t start = address > kDumpHalfWidth ? (address - kDumpHalfWidth) & ~(kLineWidth - 1) : 0;
    std::uintptr_t end = ((address + kDumpHalfWidth) & ~(kLineWidth - 1));
    if (start < mapping.start)
        start = (mapping.start + kLineWidth - 1) & ~(kLineWidth - 1);
    if (end > mapping.end)
        end = mapping.end & ~(kLineWidth - 1);
    for (std::uintptr_t line = start; line + kLineWidth <= end; line += kLineWidth) {
        unsigned char bytes[kLineWidth];
        if (ReadMemory(line, bytes, sizeof bytes) != sizeof bytes) {
            out.Text("   Unable to get read access to memory, Address: 0x").Hex(line, 8).Text(", Base Address: 0x");
            out.Hex(mapping.start, 8).Text(", Size: ").UDec(end - line).EndLine();
            return;
        }
        WriteDumpLine(out, line, bytes);
    }
}

void CollectFrames(const CrashContext& crash, FrameList& frames)
{
    g_code.Load();
    std::uintptr_t programCounter = crash.InstructionPointer();
    std::uintptr_t framePointer = crash.FramePointer();
    std::uintptr_t stackPointer = crash.StackPointer();
    frames.count = 0;
    while (frames.count < FrameList::kCapacity) {
        frames.programCounter[frames.count] = programCounter;
        frames.framePointer[frames.count] = framePointer;
        ++frames.count;
        if (!StepByFramePointer(programCounter, framePointer, stackPointer) &&
            !StepByScanning(programCounter, stackPointer))
            break;
    }
}

void WriteCallStack(ReportWriter& out, const FrameList& frames, std::uint32_t flags)
{
    out.Text("Call Stack:").EndLine();
    static Module module;
    std::size_t variablesCursor = 0;
    for (std::size_t i = 0; i < frames.count; ++i) {
        const std::uintptr_t programCounter = frames.programCounter[i];
        out.Text(" 0x").Hex(programCounter, 8);
        if (WriteAddressDetails(out, programCounter) && FindModule(programCounter, module)) {
            const ElfImage image(module);
            static char name[ElfImage::kNameCapacity];
            std::uintptr_t displacement = 0;
            if (image.FindSymbol(programCounter, name, displacement))
                out.Char(' ').Text(name).Text("+0x").Hex(displacement, 8);
        }
        if ((flags & kFrameVariables) != 0)
            WriteFrameVariables(out, programCounter, variablesCursor);
        out.EndLine().Text("  Frame Pointer: 0x").Hex(frames.framePointer[i], 8).EndLine();
        if ((flags & kRawStack) != 0) {
            out.EndLine().Text("  Raw Stack Dump").EndLine();
            DumpMemoryAround(out, frames.framePointer[i]);
        }
        if ((flags & kMachineCode) != 0) {
            out.EndLine().Text("  Machine code").EndLine();
            DumpMemoryAround(out, programCounter);
        }
        out.EndLine();
    }
    out.EndLine();
}

}  // namespace crashreport
