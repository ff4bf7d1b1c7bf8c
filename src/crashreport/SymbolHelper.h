// SymbolHelper: the crash handler's side of the symbol helper (SymbolRequest.h). At load the
// helper is looked for beside the library. At a crash, before the report's sections are
// written, the handler starts it (fork without the C library's fork handlers, then exec),
// hands it the registers of the fault and collects its answer into a fixed buffer, for at
// most a few seconds; a helper that is missing, fails or runs over its time gives no answer
// and the report says that variables are not available. Async-signal-safe except
// LocateSymbolHelper. Crashing thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crashreport/CrashContext.h"
#include "crashreport/ReportSections.h"

namespace crashreport {

// Remembers the helper's path (beside the library that holds this code). At load.
void LocateSymbolHelper();

// Runs the helper for the frames and variables that `crash.flags` asks for; false when there
// is no answer.
bool RunSymbolHelper(const CrashContext& crash);
bool HasSymbolAnswer();

// The report lines of the first block of `kind` for `key` at or after `cursor` (which then
// moves past it); false when there is none.
bool FindSymbolBlock(char kind, std::uintptr_t key, std::size_t& cursor, std::string_view& block);

// The frames as the helper unwound them (with the call frame information, which also gets
// through code without frame pointers), when it answered; otherwise `frames` stays as it is.
void TakeUnwoundFrames(FrameList& frames);

// Writes the lines of a block, each through the writer (so over-long lines are cut).
void WriteBlockLines(ReportWriter& out, std::string_view block);

}  // namespace crashreport
