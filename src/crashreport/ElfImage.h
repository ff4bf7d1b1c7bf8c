// ElfImage: reads the section table and the symbol table of a loaded module from its file with
// pread into fixed buffers, so the crash handler can name the ELF section and the function
// that hold an address without allocating. Names come from .symtab, or .dynsym when the file
// was stripped; they are the linker's (mangled) names. One thread per object.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>

#include "crashreport/MemoryMap.h"

namespace crashreport {

class ElfImage {
public:
    static constexpr std::size_t kNameCapacity = 1024;
    static constexpr std::size_t kBuildIdCapacity = 2 * 64 + 1;

    // Opens the module's file; the load bias is the module's base for position-independent
    // files and 0 for fixed-address executables.
    explicit ElfImage(const Module& module);
    ElfImage(const ElfImage&) = delete;
    ElfImage& operator=(const ElfImage&) = delete;
    ~ElfImage();

    bool IsValid() const { return m_valid; }
    // The address as the file's own virtual address (what addr2line expects).
    std::uintptr_t FileAddress(std::uintptr_t address) const { return address - m_bias; }

    // The allocated section holding `address`: its name (at most 8 characters as the report
    // shows them, NUL-terminated) and the offset within it.
    bool FindSection(std::uintptr_t address, char (&name)[9], std::uintptr_t& offset) const;
    // The function or object symbol holding `address`, or the nearest one below it in the same
    // section, and the displacement from its start.
    bool FindSymbol(std::uintptr_t address, char (&name)[kNameCapacity], std::uintptr_t& displacement) const;

    // The GNU build id (what debuggers and symbol servers match files by) as lower-case hex.
    bool FindBuildId(char (&hex)[kBuildIdCapacity]) const;

private:
    bool ReadSection(unsigned index, Elf64_Shdr& section) const;
    bool ReadString(const Elf64_Shdr& table, std::uint32_t offset, char* out, std::size_t capacity) const;
    bool SearchSymbols(std::uint32_t tableType, std::uintptr_t fileAddress, char (&name)[kNameCapacity],
                       std::uintptr_t& displacement) const;

    int m_fd = -1;
    bool m_valid = false;
    Elf64_Ehdr m_header{};
    std::uintptr_t m_bias = 0;
};

}  // namespace crashreport
