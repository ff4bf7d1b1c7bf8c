// MemoryMap: what the crash handler knows about the process's address space, from
// /proc/self/maps, and reads of memory that may be unreadable through process_vm_readv (a bad
// address gives an error, never a second fault). Page protections are never changed.
// Async-signal-safe; fixed buffers only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crashreport/CrashState.h"

namespace crashreport {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t fileOffset = 0;
    bool readable = false;
    bool executable = false;
    char path[kPathCapacity] = {};
};

// One line of /proc/self/maps; false when it cannot be parsed.
bool ParseMapsLine(std::string_view line, Mapping& mapping);

// The mapping holding `address`; false when none does.
bool FindMapping(std::uintptr_t address, Mapping& mapping);

// A loaded file: the lowest and highest address of all its mappings.
struct Module {
    std::uintptr_t base = 0;
    std::uintptr_t end = 0;
    char path[kPathCapacity] = {};
};

// The module (mapped file) whose mappings hold `address`; false for anonymous memory.
bool FindModule(std::uintptr_t address, Module& module);

// Calls `visit(const Module&)` once per mapped file, in address order.
template <class Visit>
void ForEachModule(Visit&& visit);

// Copies `length` bytes from `address`; the number of bytes read (short at unreadable memory).
std::size_t ReadMemory(std::uintptr_t address, void* out, std::size_t length);
bool ReadWord(std::uintptr_t address, std::uintptr_t& value);

}  // namespace crashreport

#include "crashreport/ProcFile.h"

namespace crashreport {

template <class Visit>
void ForEachModule(Visit&& visit)
{
    ProcFile maps("/proc/self/maps");
    static Mapping mapping;
    static Module module;
    module.path[0] = '\0';
    std::string_view line;
    while (maps.NextLine(line)) {
        if (!ParseMapsLine(line, mapping) || mapping.path[0] != '/')
            continue;
        if (std::string_view(module.path) == mapping.path) {
            module.end = mapping.end;
            continue;
        }
        if (module.path[0] != '\0')
            visit(static_cast<const Module&>(module));
        module.base = mapping.start;
        module.end = mapping.end;
        std::size_t i = 0;
        for (; mapping.path[i] != '\0'; ++i)
            module.path[i] = mapping.path[i];
        module.path[i] = '\0';
    }
    if (module.path[0] != '\0')
        visit(static_cast<const Module&>(module));
}

}  // namespace crashreport
