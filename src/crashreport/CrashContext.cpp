/*
 * Reads the crashed thread's instruction, stack and frame pointers from the x86-64 general
 * registers saved in the signal's ucontext; `context` must be set.
 */
#include "crashreport/CrashContext.h"

namespace crashreport {

std::uintptr_t CrashContext::InstructionPointer() const { return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]); }
std::uintptr_t CrashContext::StackPointer() const { return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]); }
std::uintptr_t CrashContext::FramePointer() const { return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RBP]); }

}  // namespace crashreport
