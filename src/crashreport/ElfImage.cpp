/*
 * Reads a loaded module's ELF file on demand with pread into stack or member buffers. The
 * constructor opens the file, checks for a 64-bit header and computes the load bias. Each lookup
 * then reads only the section headers, string tables, symbol entries or note bytes it needs.
 * FileAddress subtracts the bias so that runtime addresses are compared with the file's own
 * addresses. Every lookup fails when the header check did not pass, and the descriptor stays open
 * until destruction.
 */
#include "crashreport/ElfImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace crashreport {

namespace {

bool ReadAt(int fd, void* out, std::size_t length, std::uint64_t offset)
{
    // A short read counts as failure, so callers never use a partly filled structure.
    return ::pread(fd, out, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
}

bool HasElfHeader(const Elf64_Ehdr& header)
{
    // Only 64-bit files whose section header size matches Elf64_Shdr are accepted, since section i
    // is read at e_shoff + i * sizeof(Elf64_Shdr).
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_shentsize == sizeof(Elf64_Shdr);
}

// The lowest virtual address of a loadable segment: position-independent modules are mapped
// with this address at the module's base.
std::uintptr_t LowestLoadAddress(int fd, const Elf64_Ehdr& header)
{
    // The ELF standard orders PT_LOAD entries by virtual address, so the first one found is the
    // lowest; the result is 0 when none is found or a read fails.
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!ReadAt(fd, &segment, sizeof segment, header.e_phoff + std::uint64_t{i} * sizeof segment))
            break;
        if (segment.p_type == PT_LOAD)
            return segment.p_vaddr & ~static_cast<std::uintptr_t>(segment.p_align > 0 ? segment.p_align - 1 : 0);
    }
    return 0;
}

}  // namespace

ElfImage::ElfImage(const Module& module) : m_fd(::open(module.path, O_RDONLY | O_CLOEXEC))
{
    if (m_fd < 0 || !ReadAt(m_fd, &m_header, sizeof m_header, 0) || !HasElfHeader(m_header))
        return;
    m_valid = true;
    // A shared object whose lowest segment starts at 0 and is mapped at base 0x7f1234560000 gets
    // that base as its bias; a fixed-address executable keeps bias 0.
    if (m_header.e_type == ET_DYN)
        m_bias = module.base - LowestLoadAddress(m_fd, m_header);
}

ElfImage::~ElfImage()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ElfImage::ReadSection(unsigned index, Elf64_Shdr& section) const
{
    return index < m_header.e_shnum &&
           ReadAt(m_fd, &section, sizeof section, m_header.e_shoff + std::uint64_t{index} * sizeof section);
}

bool ElfImage::ReadString(const Elf64_Shdr& table, std::uint32_t offset, char* out, std::size_t capacity) const
{
    // An offset at or past the table's end fails; otherwise up to capacity - 1 bytes are read and
    // NUL-terminated, so a longer name is cut, e.g. to 8 characters for FindSection's buffer.
    if (offset >= table.sh_size)
        return false;
    std::uint64_t length = table.sh_size - offset;
    if (length > capacity - 1)
        length = capacity - 1;
    const ssize_t got = ::pread(m_fd, out, length, static_cast<off_t>(table.sh_offset + offset));
    if (got <= 0)
        return false;
    out[got] = '\0';
    return true;
}

bool ElfImage::FindSection(std::uintptr_t address, char (&name)[9], std::uintptr_t& offset) const
{
    Elf64_Shdr names{};
    if (!m_valid || !ReadSection(m_header.e_shstrndx, names))
        return false;
    const std::uintptr_t fileAddress = FileAddress(address);
    // Section 0 is the null entry and is skipped; only SHF_ALLOC sections occupy addresses at run
    // time.
    for (unsigned i = 1; i < m_header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!ReadSection(i, section))
            return false;
        if ((section.sh_flags & SHF_ALLOC) == 0 || fileAddress < section.sh_addr ||
            fileAddress >= section.sh_addr + section.sh_size)
            continue;
        offset = fileAddress - section.sh_addr;
        // A name that cannot be read leaves an empty name, but the section and offset are still
        // reported.
        if (!ReadString(names, section.sh_name, name, sizeof name))
            name[0] = '\0';
        return true;
    }
    return false;
}

bool ElfImage::FindSymbol(std::uintptr_t address, char (&name)[kNameCapacity], std::uintptr_t& displacement) const
{
    const std::uintptr_t fileAddress = FileAddress(address);
    // .symtab is searched first, and .dynsym is tried when .symtab gives no answer.
    return m_valid && (SearchSymbols(SHT_SYMTAB, fileAddress, name, displacement) ||
                       SearchSymbols(SHT_DYNSYM, fileAddress, name, displacement));
}

bool ElfImage::SearchSymbols(std::uint32_t tableType, std::uintptr_t fileAddress, char (&name)[kNameCapacity],
                             std::uintptr_t& displacement) const
{
    // The first table of the requested type with Elf64_Sym-sized entries decides the result; a
    // failed section read ends the search.
    for (unsigned i = 1; i < m_header.e_shnum; ++i) {
        Elf64_Shdr table{};
        if (!ReadSection(i, table))
            return false;
        if (table.sh_type != tableType || table.sh_entsize != sizeof(Elf64_Sym))
            continue;
        Elf64_Shdr strings{};
        if (!ReadSection(table.sh_link, strings))
            return false;
        // The best symbol: the one holding the address, else the closest start below it.
        Elf64_Sym best{};
        bool found = false;
        // Reading 128 entries per pread keeps the buffer on the stack (3072 bytes) while scanning
        // tables of any size.
        Elf64_Sym chunk[128];
        const std::uint64_t count = table.sh_size / sizeof(Elf64_Sym);
        for (std::uint64_t at = 0; at < count; at += 128) {
            const std::uint64_t take = count - at < 128 ? count - at : 128;
            if (!ReadAt(m_fd, chunk, take * sizeof(Elf64_Sym), table.sh_offset + at * sizeof(Elf64_Sym)))
                break;
            for (std::uint64_t k = 0; k < take; ++k) {
                const Elf64_Sym& symbol = chunk[k];
                const unsigned type = ELF64_ST_TYPE(symbol.st_info);
                // Only defined functions and objects that start at or below the address are
                // candidates.
                if ((type != STT_FUNC && type != STT_OBJECT) || symbol.st_shndx == SHN_UNDEF ||
                    symbol.st_value > fileAddress)
                    continue;
                const bool holds = fileAddress < symbol.st_value + symbol.st_size;
                const bool bestHolds = found && fileAddress < best.st_value + best.st_size;
                // A symbol holding the address beats one that does not, and between two of the
                // same kind the higher start wins. With a at 0x1000 size 0x20 and b at 0x1100 size
                // 0x10, address 0x1108 picks b with displacement 8, and 0x1200 also picks b, with
                // displacement 0x100.
                if (!found || (holds && !bestHolds) || (holds == bestHolds && symbol.st_value > best.st_value)) {
                    best = symbol;
                    found = true;
                }
            }
        }
        if (found && ReadString(strings, best.st_name, name, sizeof name)) {
            displacement = fileAddress - best.st_value;
            return true;
        }
        return false;
    }
    return false;
}

bool ElfImage::FindBuildId(char (&hex)[kBuildIdCapacity]) const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Each PT_NOTE segment is scanned, at most its first 1024 bytes.
    for (unsigned i = 0; m_valid && i < m_header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!ReadAt(m_fd, &segment, sizeof segment, m_header.e_phoff + std::uint64_t{i} * sizeof segment))
            return false;
        if (segment.p_type != PT_NOTE)
            continue;
        unsigned char notes[1024];
        const std::size_t size = segment.p_filesz < sizeof notes ? segment.p_filesz : sizeof notes;
        if (!ReadAt(m_fd, notes, size, segment.p_offset))
            continue;
        // Each note: name size, descriptor size, type, then name and descriptor padded to 4.
        for (std::size_t at = 0; at + sizeof(Elf64_Nhdr) <= size;) {
            Elf64_Nhdr note{};
            std::memcpy(&note, notes + at, sizeof note);
            const std::size_t name = at + sizeof note;
            // Name and descriptor are padded to 4 bytes: a 4-byte "GNU" name and a 20-byte id put
            // the next note 12 + 4 + 20 = 36 bytes further on.
            const std::size_t descriptor = name + ((note.n_namesz + 3u) & ~3u);
            const std::size_t next = descriptor + ((note.n_descsz + 3u) & ~3u);
            if (next > size)
                break;
            // The hex text must fit with its NUL in the 129-byte buffer, so ids up to 64 bytes are
            // accepted; a 20-byte id gives 40 hex digits.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0 &&
                note.n_descsz * 2 < sizeof hex) {
                for (std::size_t k = 0; k < note.n_descsz; ++k) {
                    hex[2 * k] = kDigits[notes[descriptor + k] >> 4];
                    hex[2 * k + 1] = kDigits[notes[descriptor + k] & 0xF];
                }
                hex[2 * note.n_descsz] = '\0';
                return true;
            }
            at = next;
        }
    }
    return false;
}

}  // namespace crashreport
