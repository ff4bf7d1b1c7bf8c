// DwarfSymbolWriter: the variable lines of the crash report, from a module's DWARF debug
// information. One line per variable: "   Parameter: " or "   Local:     " (a frame's) or " "
// (a module's), the name, where it is (", Register", ", Register Relative, Address: 7FFC...",
// ", Address: 55D0..." or ", Value: 5" for a constant) and its value by type
// (DwarfTypeWriter). A variable whose location at the frame's address is unknown (optimised
// away) gets its name only. Symbol helper only; one thread.
#pragma once

#include <elfutils/libdwfl.h>

#include <string>

#include "crashreport/ProcessMemory.h"

namespace crashreport {

// The parameters and locals in scope at `address` (the fault address or a return address
// minus one) of the frame `frame`, whose registers locate them.
void WriteFrameVariables(std::string& out, Dwfl_Module* module, Dwarf_Addr address, Dwfl_Frame* frame,
                         const ProcessMemory& memory);

// The variables with static storage of the module (at most a few thousand).
void WriteModuleVariables(std::string& out, Dwfl_Module* module, const ProcessMemory& memory);

}  // namespace crashreport
