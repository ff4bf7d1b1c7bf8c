// CrashContext: the facts of one crash as the signal handler received them, handed to every
// report section. A plain record owned by the handler's frame.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <ucontext.h>

#include <cstdint>

#include "crashreport/ReportFile.h"

namespace crashreport {

struct CrashContext {
    int signal = 0;
    const siginfo_t* info = nullptr;
    const ucontext_t* context = nullptr;
    CrashTime time{};
    pid_t threadId = 0;
    std::uint32_t flags = 0;

    std::uintptr_t InstructionPointer() const;
    std::uintptr_t StackPointer() const;
    std::uintptr_t FramePointer() const;
};

}  // namespace crashreport
