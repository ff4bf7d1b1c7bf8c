// TelmoraErrorReportingSymbols: the crash reporter's symbol helper. Started by the crash
// handler with a SymbolRequest on its standard input, it reports the crashed process's
// modules from /proc, unwinds the crashing thread from the registers of the fault with the
// modules' call frame information (libdwfl), and writes the frames with, when asked, their
// variables, and the variables of every module to its standard output in the blocks
// SymbolRequest.h describes.
// Every block is flushed when complete, so a helper stopped by the handler's time limit still
// leaves what it had.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "crashreport/CrashState.h"
#include "crashreport/DwarfSymbolWriter.h"
#include "crashreport/ProcessMemory.h"
#include "crashreport/SymbolRequest.h"

namespace crashreport {

namespace {

constexpr int kMaxFrames = 64;

struct Session {
    SymbolRequest request;
    ProcessMemory* memory = nullptr;
    Dwfl* dwfl = nullptr;
    int frames = 0;
};

void WriteBlock(char kind, std::uint64_t key, std::uint64_t detail, const std::string& text)
{
    std::printf("%c%c%" PRIx64 " %" PRIx64 "\n", kBlockMarker, kind, key, detail);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The one thread the request names, with the registers of the fault.
pid_t NextThread(Dwfl*, void* session, void** thread)
{
    if (*thread != nullptr)
        return 0;
    *thread = session;
    return static_cast<Session*>(session)->request.tid;
}

bool ReadWord(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* session)
{
    return static_cast<Session*>(session)->memory->Read(address, result, sizeof *result);
}

bool SetInitialRegisters(Dwfl_Thread* thread, void* session)
{
    const SymbolRequest& request = static_cast<Session*>(session)->request;
    static_assert(sizeof(Dwarf_Word) == sizeof request.registers[0]);
    const auto* registers = reinterpret_cast<const Dwarf_Word*>(request.registers);
    dwfl_thread_state_register_pc(thread, registers[SymbolRequest::kRegisterCount - 1]);
    return dwfl_thread_state_registers(thread, 0, SymbolRequest::kRegisterCount, registers);
}

int OnFrame(Dwfl_Frame* frame, void* argument)
{
    auto& session = *static_cast<Session*>(argument);
    Dwarf_Addr pc = 0;
    bool activation = false;
    if (++session.frames > kMaxFrames || !dwfl_frame_pc(frame, &pc, &activation))
        return DWARF_CB_ABORT;
    // A caller's address is its return address: the call itself is the byte before.
    const Dwarf_Addr address = activation ? pc : pc - 1;
    std::string text;
    Dwfl_Module* module = dwfl_addrmodule(session.dwfl, address);
    if (module != nullptr && (session.request.flags & kFrameVariables) != 0)
        WriteFrameVariables(text, module, address, frame, *session.memory);
    // The frame pointer as the frame left it; where it is unknown, the stack pointer.
    Dwarf_Word framePointer = 0;
    if (dwfl_frame_reg(frame, 6, &framePointer) != 0 && dwfl_frame_reg(frame, 7, &framePointer) != 0)
        framePointer = 0;
    WriteBlock(kFrameBlock, address, framePointer, text);
    return DWARF_CB_OK;
}

int OnModule(Dwfl_Module* module, void**, const char*, Dwarf_Addr start, void* argument)
{
    auto& session = *static_cast<Session*>(argument);
    std::string text;
    WriteModuleVariables(text, module, *session.memory);
    WriteBlock(kModuleBlock, start, 0, text);
    return DWARF_CB_OK;
}

bool ReadRequest(SymbolRequest& request)
{
    return std::fread(&request, sizeof request, 1, stdin) == 1 && request.magic == SymbolRequest::kMagic &&
           request.pid > 0 && request.tid > 0;
}

}  // namespace

}  // namespace crashreport

int main()
{
    using namespace crashreport;
    Session session;
    if (!ReadRequest(session.request))
        return 2;
    ProcessMemory memory(session.request.pid);
    session.memory = &memory;
    static char* debugInfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {
        dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &debugInfoPath};
    session.dwfl = dwfl_begin(&callbacks);
    if (session.dwfl == nullptr)
        return 1;
    dwfl_report_begin(session.dwfl);
    const int reported = dwfl_linux_proc_report(session.dwfl, session.request.pid);
    dwfl_report_end(session.dwfl, nullptr, nullptr);
    if (reported == 0) {
        // The frames first: they matter most if the time runs out.
        static const Dwfl_Thread_Callbacks threads = {NextThread, nullptr, ReadWord, SetInitialRegisters, nullptr, nullptr};
        if ((session.request.flags & kCallStack) != 0 &&
            dwfl_attach_state(session.dwfl, nullptr, session.request.pid, &threads, &session))
            dwfl_getthread_frames(session.dwfl, session.request.tid, OnFrame, &session);
        if ((session.request.flags & kModuleVariables) != 0)
            dwfl_getmodules(session.dwfl, OnModule, &session, 0);
    }
    // The waiting handler reads up to the end of the output: end it before cleaning up.
    std::fclose(stdout);
    dwfl_end(session.dwfl);
    return 0;
}
