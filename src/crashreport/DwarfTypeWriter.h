// DwarfTypeWriter: the value of one variable as report text, walked by its DWARF type. A
// structure, class or union writes its name, then one line per data member (base classes
// first, as DWARF lists them), indented by one tab per level, nested types member by member;
// everything else is a basic value ("int, len: 2, value(s): 1 2 ", "double, Value: ...").
// Memory that cannot be read gives "Error displaying symbol". Text read from the process
// (char arrays and the text a char pointer points to) is written with control characters as
// '.', so a variable cannot forge report lines. Symbol helper only; one thread.
#pragma once

#include <elfutils/libdw.h>

#include <cstdint>
#include <string>

#include "crashreport/ProcessMemory.h"

namespace crashreport {

// The variable's or member's name (also through its abstract origin or declaration).
const char* NameOf(Dwarf_Die* die);
// The type `die` names, without typedefs and qualifiers.
bool TypeOf(Dwarf_Die* die, Dwarf_Die& type);
std::uint64_t TypeSize(Dwarf_Die* type);

// For a type: its name and its members, at `depth` tabs. For a member: its name and the
// members of its type. False when there are no members to walk (then only the name, if any,
// was written and the caller writes the basic value).
bool WriteUserDefinedType(std::string& out, Dwarf_Die* die, const ValueBytes& bytes, int depth);
void WriteBasicTypeValue(std::string& out, Dwarf_Die* type, std::uint64_t length, const ValueBytes& bytes);

// The walk for a variable of `type` at `bytes`: the members, or ", " and the basic value.
void WriteValue(std::string& out, Dwarf_Die* type, const ValueBytes& bytes);

}  // namespace crashreport
