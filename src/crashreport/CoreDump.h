// CoreDump: writes the ".dmp" file of a crash as a small ELF core file, readable by gdb,
// eu-stack and eu-unstrip: the crashing thread's registers (general and floating point), its
// signal information, the process's auxiliary vector, the list of mapped files (NT_FILE), the
// crashing thread's stack from the stack pointer up, and the first page of every loaded ELF
// module (its headers and build-id note, by which tools find the matching files and their
// debug information). Nothing else of the process's memory goes into it: the heap and the
// other threads may hold mail and passwords, and the kernel's full core is never asked for.
// The caller creates the file (0600, exclusively, in the report folder). Async-signal-safe:
// fixed buffers, /proc reads, process_vm_readv and write only. Crashing thread only.
#pragma once

#include "crashreport/CrashContext.h"

namespace crashreport {

// Writes the core into `fd`; false when a write failed (the file is then incomplete).
bool WriteCoreDump(int fd, const CrashContext& crash);

}  // namespace crashreport
