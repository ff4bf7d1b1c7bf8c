/*
 * Writes the variables of one stack frame, or the static variables of a whole module, as report
 * text through libdw and libdwfl. Each variable's DWARF location expression is evaluated by a
 * small stack machine against the frame's registers, the module's load bias, the frame base and
 * the process memory read through ProcessMemory. WriteFrameVariables finds the scopes around a
 * code address and writes the function's parameters and locals, then those of the blocks inside
 * it. WriteModuleVariables walks every compilation unit and its namespaces, shows each address
 * once, and stops at a fixed cap.
 */
#include "crashreport/DwarfSymbolWriter.h"

#include <dwarf.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unordered_set>
#include <vector>

#include "crashreport/DwarfTypeWriter.h"

namespace crashreport {

namespace {

// The cap is shared by all units of one module. Every variable that has a location counts toward
// it, including those later dropped as duplicates.
constexpr std::size_t kMaxModuleVariables = 5000;

// Where a location expression put a variable.
struct Place {
    // Memory: the variable is stored at `address`. Register: the variable's content is in `value`.
    // Value: the expression computed the variable itself (DW_OP_stack_value).
    enum class Kind { Memory, Register, Value } kind = Kind::Memory;
    bool registerRelative = false;  // the address was computed from a register (the stack)
    std::uint64_t address = 0;
    std::uint64_t value = 0;  // Register: the register's content; Value: the computed value
};

// What a location expression may refer to: the frame's registers (none for a module's
// variables), the module's load bias and the frame's base address.
struct Scope {
    Dwfl_Module* module = nullptr;
    Dwarf_Addr bias = 0;
    Dwarf_Addr address = 0;  // the code address in the process
    // Null for a module's variables, so any register-based operation fails for them.
    Dwfl_Frame* frame = nullptr;
    const ProcessMemory* memory = nullptr;
    // Comes from the function's DW_AT_frame_base; DW_OP_fbreg fails when it is empty.
    std::optional<std::uint64_t> frameBase;
    // A module's variables: the addresses written so far. A variable defined in a header
    // (inline, template static) is described by every unit that uses it; it is shown once.
    std::unordered_set<std::uint64_t>* shown = nullptr;
};

// Reads a DWARF register number from the unwound frame. It returns false when there is no frame or
// when libdwfl cannot supply that register.
bool ReadRegister(const Scope& scope, unsigned number, std::uint64_t& value)
{
    Dwarf_Word word = 0;
    if (scope.frame == nullptr || dwfl_frame_reg(scope.frame, number, &word) != 0)
        return false;
    value = word;
    return true;
}

// Declared ahead because FrameAddress and Evaluate call each other through DW_OP_call_frame_cfa.
bool Evaluate(const Dwarf_Op* ops, std::size_t count, const Scope& scope, Place& place);

// The canonical frame address (the stack pointer before the call), from the module's call
// frame information.
std::optional<std::uint64_t> FrameAddress(const Scope& scope)
{
    Dwarf_Addr cfiBias = 0;
    // Tries .eh_frame first, then .debug_frame; cfiBias turns the process address into the address
    // the CFI section uses.
    for (Dwarf_CFI* cfi : {dwfl_module_eh_cfi(scope.module, &cfiBias), dwfl_module_dwarf_cfi(scope.module, &cfiBias)}) {
        Dwarf_Frame* frame = nullptr;
        if (cfi == nullptr || dwarf_cfi_addrframe(cfi, scope.address - cfiBias, &frame) != 0)
            continue;
        Dwarf_Op* ops = nullptr;
        std::size_t count = 0;
        Place place;
        // The CFA rule is itself an expression, usually a register plus an offset, so it is
        // evaluated with the same registers.
        const bool found = dwarf_frame_cfa(frame, &ops, &count) == 0 && Evaluate(ops, count, scope, place);
        // dwarf_cfi_addrframe allocates the frame, so it is freed whether or not evaluation
        // succeeded.
        std::free(frame);
        if (found)
            return place.kind == Place::Kind::Register ? place.value : place.address;
    }
    return std::nullopt;
}

bool Evaluate(const Dwarf_Op* ops, std::size_t count, const Scope& scope, Place& place)
{
    std::vector<std::uint64_t> stack;
    for (std::size_t i = 0; i < count; ++i) {
        const Dwarf_Op& op = ops[i];
        std::uint64_t value = 0;
        if (op.atom >= DW_OP_reg0 && op.atom <= DW_OP_reg31) {
            place.kind = Place::Kind::Register;
            // A register location names where the variable lives rather than an address, so it is
            // accepted only as the sole operation.
            return count == 1 && ReadRegister(scope, op.atom - DW_OP_reg0, place.value);
        }
        if (op.atom == DW_OP_regx) {
            place.kind = Place::Kind::Register;
            return count == 1 && ReadRegister(scope, static_cast<unsigned>(op.number), place.value);
        }
        if (op.atom >= DW_OP_breg0 && op.atom <= DW_OP_breg31) {
            if (!ReadRegister(scope, op.atom - DW_OP_breg0, value))
                return false;
            // breg adds a signed offset stored in unsigned form, and the addition wraps to the
            // right result: 0x7ffc1000 with offset -16 gives 0x7ffc0ff0.
            stack.push_back(value + op.number);
            place.registerRelative = true;
        } else if (op.atom >= DW_OP_lit0 && op.atom <= DW_OP_lit31) {
            stack.push_back(op.atom - DW_OP_lit0);
        } else {
            switch (op.atom) {
            case DW_OP_addr:
                // DW_OP_addr holds a link-time address; adding the bias moves it to where the
                // module is loaded.
                stack.push_back(op.number + scope.bias);
                break;
            case DW_OP_bregx:
                if (!ReadRegister(scope, static_cast<unsigned>(op.number), value))
                    return false;
                stack.push_back(value + op.number2);
                place.registerRelative = true;
                break;
            case DW_OP_fbreg:
                if (!scope.frameBase)
                    return false;
                stack.push_back(*scope.frameBase + op.number);
                place.registerRelative = true;
                break;
            case DW_OP_call_frame_cfa: {
                const auto cfa = FrameAddress(scope);
                if (!cfa)
                    return false;
                stack.push_back(*cfa);
                place.registerRelative = true;
                break;
            }
            case DW_OP_const1u: case DW_OP_const1s: case DW_OP_const2u: case DW_OP_const2s:
            case DW_OP_const4u: case DW_OP_const4s: case DW_OP_const8u: case DW_OP_const8s:
            case DW_OP_constu: case DW_OP_consts:
                stack.push_back(op.number);
                break;
            case DW_OP_plus_uconst:
                if (stack.empty())
                    return false;
                stack.back() += op.number;
                break;
            case DW_OP_plus:
            case DW_OP_minus:
                if (stack.size() < 2)
                    return false;
                value = stack.back();
                stack.pop_back();
                stack.back() = op.atom == DW_OP_plus ? stack.back() + value : stack.back() - value;
                break;
            case DW_OP_deref:
                // Reads eight bytes of the crashed process at the address on top; an unreadable
                // address ends the evaluation with failure.
                if (stack.empty() || !scope.memory->Read(stack.back(), &value, sizeof value))
                    return false;
                stack.back() = value;
                break;
            case DW_OP_stack_value:
                if (stack.empty())
                    return false;
                place.kind = Place::Kind::Value;
                place.value = stack.back();
                // The expression ends at stack_value; any operations after it are not read.
                return true;
            default:
                return false;  // pieces, entry values, TLS: not shown
            }
        }
    }
    if (stack.empty())
        return false;
    place.kind = Place::Kind::Memory;
    // Without stack_value, the entry on top is the variable's address.
    place.address = stack.back();
    return true;
}

// Gives the result as a bare number for callers that only need that (the frame base), and fills
// `place` for callers that need its kind. A register location gives the register's content.
std::optional<std::uint64_t> EvaluateAttribute(Dwarf_Die* die, unsigned name, const Scope& scope, Place& place)
{
    Dwarf_Attribute attr;
    Dwarf_Op* ops = nullptr;
    std::size_t count = 0;
    // The code address is made module-relative so a location list picks the entry that covers it;
    // only the first matching expression is taken.
    if (dwarf_attr(die, name, &attr) == nullptr || dwarf_getlocation_addr(&attr, scope.address - scope.bias, &ops, &count, 1) <= 0 ||
        !Evaluate(ops, count, scope, place))
        return std::nullopt;
    return place.kind == Place::Kind::Memory ? place.address : place.value;
}

void Append(std::string& out, const char* format, std::uint64_t value)
{
    char text[32];
    // 32 bytes hold any of the formats used here: ", Address: " plus 16 hex digits is 27
    // characters, and ", Value: " plus 20 decimal digits is 29.
    const int length = std::snprintf(text, sizeof text, format, value);
    if (length > 0)
        out.append(text, static_cast<std::size_t>(length));
}

void WriteConstant(std::string& out, Dwarf_Attribute& attr)
{
    Dwarf_Word value = 0;
    Dwarf_Sword signedValue = 0;
    // The unsigned form is tried first. A signed constant is printed through its two's complement
    // bits, so -1 shows as 18446744073709551615.
    if (dwarf_formudata(&attr, &value) == 0)
        Append(out, ", Value: %" PRIu64, value);
    else if (dwarf_formsdata(&attr, &signedValue) == 0)
        Append(out, ", Value: %" PRIu64, static_cast<std::uint64_t>(signedValue));
}

void WriteSymbol(std::string& out, const char* prefix, Dwarf_Die* variable, const Scope& scope)
{
    const char* name = NameOf(variable);
    if (name == nullptr)
        return;
    // Remembers where this line starts, so a duplicate can be removed together with its name.
    const std::size_t start = out.size();
    out.append(prefix).append(" ").append(name);
    Dwarf_Attribute attr;
    Dwarf_Die type;
    Place place;
    const bool hasType = TypeOf(variable, type);
    // A compile-time constant has no location, so its value is written instead.
    if (dwarf_attr_integrate(variable, DW_AT_const_value, &attr) != nullptr)
        WriteConstant(out, attr);
    else if (EvaluateAttribute(variable, DW_AT_location, scope, place)) {
        if (place.kind == Place::Kind::Value) {
            Append(out, ", Value: %" PRIu64, place.value);
        } else if (place.kind == Place::Kind::Register) {
            out += ", Register";
            if (hasType)
                WriteValue(out, &type, ValueBytes::Held(*scope.memory, &place.value, sizeof place.value));
        } else if (scope.shown != nullptr && !scope.shown->insert(place.address).second) {
            out.resize(start);
            return;
        } else {
            if (place.registerRelative)
                out += ", Register Relative";
            Append(out, ", Address: %" PRIX64, place.address);
            if (hasType)
                WriteValue(out, &type, ValueBytes::InMemory(*scope.memory, place.address));
        }
    }
    // A variable whose location cannot be evaluated still gets a line with its name but no value.
    out += "\r\n";
}

bool IsFunction(int tag) { return tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine; }

// The variables declared directly in `scopeDie` (a function, an inlined call or a block).
void WriteScopeVariables(std::string& out, Dwarf_Die* scopeDie, const Scope& scope)
{
    Dwarf_Die child;
    if (dwarf_child(scopeDie, &child) != 0)
        return;
    do {
        const int tag = dwarf_tag(&child);
        // Parameters are written only when the scope is a function or an inlined call.
        if (tag == DW_TAG_formal_parameter && IsFunction(dwarf_tag(scopeDie)))
            WriteSymbol(out, "   Parameter: ", &child, scope);
        else if (tag == DW_TAG_variable)
            WriteSymbol(out, "   Local:     ", &child, scope);
    } while (dwarf_siblingof(&child, &child) == 0);
}

// Variables with static storage of a unit or namespace, namespaces walked into.
void WriteStaticVariables(std::string& out, Dwarf_Die* parent, const Scope& scope, std::size_t& written)
{
    Dwarf_Die child;
    if (dwarf_child(parent, &child) != 0)
        return;
    do {
        const int tag = dwarf_tag(&child);
        if (tag == DW_TAG_namespace) {
            // `written` is shared by reference, so the cap holds across nested namespaces.
            WriteStaticVariables(out, &child, scope, written);
        } else if (tag == DW_TAG_variable && dwarf_hasattr(&child, DW_AT_location)) {
            WriteSymbol(out, " ", &child, scope);
            ++written;
        }
    } while (written < kMaxModuleVariables && dwarf_siblingof(&child, &child) == 0);
}

}  // namespace

void WriteFrameVariables(std::string& out, Dwfl_Module* module, Dwarf_Addr address, Dwfl_Frame* frame,
                         const ProcessMemory& memory)
{
    Scope scope;
    scope.module = module;
    scope.address = address;
    scope.frame = frame;
    scope.memory = &memory;
    // Finds the compilation unit that holds the address, together with the module's bias.
    Dwarf_Die* unit = dwfl_module_addrdie(module, address, &scope.bias);
    Dwarf_Die* scopes = nullptr;
    // dwarf_getscopes lists the scopes that contain the address, innermost first; a result of zero
    // or less leaves the loops below empty.
    const int count = unit != nullptr ? dwarf_getscopes(unit, address - scope.bias, &scopes) : 0;
    int function = 0;
    // The first subprogram found from the inside is the function itself; any inlined calls and
    // blocks come before it in the list.
    while (function < count && dwarf_tag(&scopes[function]) != DW_TAG_subprogram)
        ++function;
    if (function < count) {
        Place base;
        // The frame base is evaluated once, into a place that is then discarded. When it fails,
        // variables addressed through fbreg are written without a value.
        scope.frameBase = EvaluateAttribute(&scopes[function], DW_AT_frame_base, scope, base);
        // The function's own parameters and locals first, then those of the blocks inside it.
        for (int i = function; i >= 0; --i)
            WriteScopeVariables(out, &scopes[i], scope);
    }
    // dwarf_getscopes allocates the array; free on a null pointer does nothing when no scopes were
    // found.
    std::free(scopes);
}

void WriteModuleVariables(std::string& out, Dwfl_Module* module, const ProcessMemory& memory)
{
    Scope scope;
    scope.module = module;
    scope.memory = &memory;
    std::unordered_set<std::uint64_t> shown;
    scope.shown = &shown;
    // A module without DWARF gets nothing written.
    Dwarf* dwarf = dwfl_module_getdwarf(module, &scope.bias);
    if (dwarf == nullptr)
        return;
    std::size_t written = 0;
    Dwarf_Off offset = 0;
    Dwarf_Off next = 0;
    std::size_t headerSize = 0;
    // Each unit's DIE starts right after its header; dwarf_nextcu supplies the next unit's offset.
    while (written < kMaxModuleVariables && dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die unit;
        if (dwarf_offdie(dwarf, offset + headerSize, &unit) != nullptr)
            WriteStaticVariables(out, &unit, scope, written);
        offset = next;
    }
}

}  // namespace crashreport
