/*
 * Writes a small ELF core file for the crashed process. The notes (the signal's registers,
 * floating-point state and siginfo, process info, auxiliary vector, mapped-file table) are built
 * first in a static buffer. Then the segments to save are picked: the stack around the stack
 * pointer and the first page of each file-backed ELF image. WriteCoreDump lays out the header, a
 * PT_NOTE, one PT_LOAD per segment, the notes, and the segment bytes from the next page boundary.
 * All state is static, so the steps run in that fixed order.
 */
#include "crashreport/CoreDump.h"

#include <asm/prctl.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/procfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "crashreport/MemoryMap.h"
#include "crashreport/ProcFile.h"
#include "crashreport/ReportWriter.h"

namespace crashreport {

namespace {

// The page size used for the data offset, the NT_FILE offsets and the rounding of segment starts.
constexpr std::uintptr_t kPage = 4096;
// The stack from the stack pointer up; frames of a normal call chain fit many times over.
constexpr std::uintptr_t kStackReach = 1024 * 1024;
// Below the stack pointer: the red zone that leaf functions use without moving it.
constexpr std::uintptr_t kRedZone = 128;

struct Segment {
    std::uintptr_t start;
    std::uintptr_t size;
};

// A fixed-capacity list of ranges to save; Add silently drops empty ranges and any range past the
// 512th.
struct Segments {
    static constexpr std::size_t kCapacity = 512;
    Segment entries[kCapacity] = {};
    std::size_t count = 0;
    void Add(std::uintptr_t start, std::uintptr_t size)
    {
        if (count < kCapacity && size > 0)
            entries[count++] = {start, size};
    }
};

// The notes, built in one buffer before anything is written, since their size decides where
// the memory segments start.
class NoteBuffer {
public:
    // A note that would run past 256 KiB is refused whole, so the core file then simply lacks it.
    static constexpr std::size_t kCapacity = 256 * 1024;

    // Starts a "CORE" note of `type` whose description is `size` bytes; returns where the
    // description goes (zeroed), or nullptr when it does not fit.
    unsigned char* Begin(std::uint32_t type, std::size_t size)
    {
        // Each note is a 12-byte header, "CORE" with its NUL padded to 8 bytes, then the zeroed
        // description padded to a multiple of 4; a 10-byte description takes 12 + 8 + 12 = 32
        // bytes.
        const std::size_t total = sizeof(Elf64_Nhdr) + 8 + Align4(size);
        if (m_length + total > kCapacity)
            return nullptr;
        Elf64_Nhdr header{};
        header.n_namesz = 5;
        header.n_descsz = static_cast<Elf64_Word>(size);
        header.n_type = type;
        unsigned char* at = m_data + m_length;
        std::memset(at, 0, total);
        std::memcpy(at, &header, sizeof header);
        std::memcpy(at + sizeof header, "CORE", 5);
        m_length += total;
        return at + sizeof header + 8;
    }
    void Add(std::uint32_t type, const void* description, std::size_t size)
    {
        if (unsigned char* at = Begin(type, size))
            std::memcpy(at, description, size);
    }
    const unsigned char* Data() const { return m_data; }
    std::size_t Length() const { return m_length; }
    void Clear() { m_length = 0; }

private:
    static std::size_t Align4(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

    alignas(8) unsigned char m_data[kCapacity];
    std::size_t m_length = 0;
};

NoteBuffer g_notes;
Segments g_segments;

// Each piece is written at a computed offset; a failed seek or a short write reports false.
bool WriteAt(int fd, const void* data, std::size_t length, off_t offset)
{
    return ::lseek(fd, offset, SEEK_SET) == offset && WriteAll(fd, data, length);
}

// The thread pointer (FS base) is not among the signal's registers, so it is asked of the kernel;
// if the call fails it stays 0.
unsigned long FsBase()
{
    unsigned long base = 0;
    ::syscall(SYS_arch_prctl, ARCH_GET_FS, &base);
    return base;
}

// The signal's register set in the kernel's core layout (struct user_regs_struct).
void AddStatus(const CrashContext& crash)
{
    const greg_t* gregs = crash.context->uc_mcontext.gregs;
    auto reg = [gregs](int index) { return static_cast<unsigned long long>(gregs[index]); };
    elf_prstatus status{};
    status.pr_info.si_signo = crash.signal;
    status.pr_info.si_code = crash.info->si_code;
    status.pr_cursig = static_cast<short>(crash.signal);
    status.pr_pid = crash.threadId;
    status.pr_ppid = ::getppid();
    status.pr_pgrp = ::getpgrp();
    status.pr_sid = ::getsid(0);
    // REG_CSGSFS packs four 16-bit selectors: cs in bits 0-15, gs in 16-31, fs in 32-47 and ss in
    // 48-63, which is how the list below splits it into user_regs_struct order.
    const auto selectors = static_cast<unsigned long long>(gregs[REG_CSGSFS]);
    const unsigned long long values[] = {
        reg(REG_R15), reg(REG_R14), reg(REG_R13), reg(REG_R12), reg(REG_RBP), reg(REG_RBX), reg(REG_R11),
        reg(REG_R10), reg(REG_R9),  reg(REG_R8),  reg(REG_RAX), reg(REG_RCX), reg(REG_RDX), reg(REG_RSI),
        reg(REG_RDI), ~0ULL /* orig_rax: not in a system call */, reg(REG_RIP), selectors & 0xFFFF,
        reg(REG_EFL), reg(REG_RSP), selectors >> 48, FsBase(), 0 /* gs_base */, 0, 0, (selectors >> 32) & 0xFFFF,
        (selectors >> 16) & 0xFFFF};
    static_assert(sizeof values == sizeof status.pr_reg);
    std::memcpy(&status.pr_reg, values, sizeof values);
    // The context may hold no floating-point state; then only this flag says so and no NT_FPREGSET
    // note follows.
    status.pr_fpvalid = crash.context->uc_mcontext.fpregs != nullptr ? 1 : 0;
    g_notes.Add(NT_PRSTATUS, &status, sizeof status);
    if (crash.context->uc_mcontext.fpregs != nullptr)
        g_notes.Add(NT_FPREGSET, crash.context->uc_mcontext.fpregs, sizeof(elf_fpregset_t));
    g_notes.Add(0x53494749 /* NT_SIGINFO */, crash.info, sizeof(siginfo_t));
}

void AddProcessInfo()
{
    elf_prpsinfo info{};
    info.pr_sname = 'R';
    info.pr_pid = ::getpid();
    info.pr_ppid = ::getppid();
    info.pr_pgrp = ::getpgrp();
    info.pr_sid = ::getsid(0);
    info.pr_uid = ::getuid();
    info.pr_gid = ::getgid();
    char name[sizeof info.pr_fname + 1];
    if (ReadSmallFile("/proc/self/comm", name, sizeof name))
        std::memcpy(info.pr_fname, name, std::strlen(name));
    // The arguments, NUL-separated in the file, blank-separated in the note.
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // One byte less than pr_psargs is read, so its zeroed last byte keeps the text terminated;
        // a longer command line is cut.
        const ssize_t got = ::read(fd, info.pr_psargs, sizeof info.pr_psargs - 1);
        ::close(fd);
        // The last byte read is left alone: for "prog\0-v\0" (8 bytes) only index 4 turns into a
        // blank, giving "prog -v" and its NUL.
        for (ssize_t i = 0; i + 1 < got; ++i)
            if (info.pr_psargs[i] == '\0')
                info.pr_psargs[i] = ' ';
    }
    g_notes.Add(NT_PRPSINFO, &info, sizeof info);
}

void AddAuxiliaryVector()
{
    static unsigned char vector[4096];
    const int fd = ::open("/proc/self/auxv", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t got = ::read(fd, vector, sizeof vector);
    ::close(fd);
    if (got > 0)
        g_notes.Add(NT_AUXV, vector, static_cast<std::size_t>(got));
}

// NT_FILE: count, page size, then start, end and file offset (in pages) of every mapped file,
// then their names. Two passes over the maps: the count first, since the names follow the table.
void AddMappedFiles()
{
    static Mapping mapping;
    // The first pass counts file-backed mappings (paths starting with '/') and the bytes their
    // NUL-terminated names take.
    std::size_t count = 0;
    std::size_t namesSize = 0;
    {
        ProcFile maps("/proc/self/maps");
        std::string_view line;
        while (maps.NextLine(line))
            if (ParseMapsLine(line, mapping) && mapping.path[0] == '/') {
                ++count;
                namesSize += std::strlen(mapping.path) + 1;
            }
    }
    // Count and page size, then three 64-bit words per file: with 3 files, 16 + 72 = 88 bytes
    // before the names.
    const std::size_t tableSize = 2 * sizeof(std::uint64_t) + count * 3 * sizeof(std::uint64_t);
    // When the note does not fit, no file table is added at all.
    unsigned char* description = g_notes.Begin(NT_FILE, tableSize + namesSize);
    if (description == nullptr)
        return;
    auto* table = reinterpret_cast<std::uint64_t*>(description);
    char* names = reinterpret_cast<char*>(description + tableSize);
    table[0] = count;
    table[1] = kPage;
    std::size_t entry = 0;
    ProcFile maps("/proc/self/maps");
    std::string_view line;
    // The maps may have changed between the passes (another thread): keep within the counts.
    while (entry < count && maps.NextLine(line)) {
        if (!ParseMapsLine(line, mapping) || mapping.path[0] != '/')
            continue;
        const std::size_t length = std::strlen(mapping.path) + 1;
        // Stops when a name no longer fits the space counted in the first pass, so the names stay
        // inside the reserved description.
        if (length > namesSize)
            break;
        table[2 + entry * 3] = mapping.start;
        table[2 + entry * 3 + 1] = mapping.end;
        table[2 + entry * 3 + 2] = mapping.fileOffset / kPage;
        std::memcpy(names, mapping.path, length);
        names += length;
        namesSize -= length;
        ++entry;
    }
    table[0] = entry;
}

void CollectSegments(const CrashContext& crash)
{
    g_segments.count = 0;
    static Mapping mapping;
    const std::uintptr_t stackPointer = crash.StackPointer();
    if (FindMapping(stackPointer, mapping)) {
        // The stack segment starts at the page holding the red zone below the stack pointer, but
        // never below the mapping: sp 0x7ffd1234 gives 0x7ffd11b4, rounded down to 0x7ffd1000.
        const std::uintptr_t start = ((stackPointer - kRedZone) & ~(kPage - 1)) < mapping.start
                                         ? mapping.start
                                         : (stackPointer - kRedZone) & ~(kPage - 1);
        // It runs to the mapping's end, or at most 1 MiB past that start when the mapping is
        // larger.
        const std::uintptr_t end = mapping.end - start > kStackReach ? start + kStackReach : mapping.end;
        g_segments.Add(start, end - start);
    }
    ProcFile maps("/proc/self/maps");
    std::string_view line;
    while (maps.NextLine(line)) {
        // Only readable, file-backed mappings at file offset 0 are candidates, that is the start
        // of a mapped file.
        if (!ParseMapsLine(line, mapping) || mapping.path[0] != '/' || mapping.fileOffset != 0 || !mapping.readable)
            continue;
        unsigned char magic[SELFMAG];
        // One page is saved for each such mapping that begins with the ELF magic.
        if (ReadMemory(mapping.start, magic, sizeof magic) == sizeof magic && std::memcmp(magic, ELFMAG, SELFMAG) == 0)
            g_segments.Add(mapping.start, kPage);
    }
}

// Writes the ELF header, the note header and one PT_LOAD per segment, giving segments consecutive
// file offsets from dataOffset in the order WriteCoreDump writes their bytes.
bool WriteHeaders(int fd, std::size_t programHeaders, off_t notesOffset, off_t dataOffset)
{
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_NONE;
    header.e_type = ET_CORE;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof header;
    header.e_ehsize = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = static_cast<Elf64_Half>(programHeaders);
    if (!WriteAt(fd, &header, sizeof header, 0))
        return false;
    Elf64_Phdr note{};
    note.p_type = PT_NOTE;
    note.p_offset = static_cast<Elf64_Off>(notesOffset);
    note.p_filesz = g_notes.Length();
    note.p_align = 4;
    off_t at = sizeof header;
    if (!WriteAt(fd, &note, sizeof note, at))
        return false;
    at += sizeof note;
    off_t data = dataOffset;
    for (std::size_t i = 0; i < g_segments.count; ++i) {
        const Segment& segment = g_segments.entries[i];
        Elf64_Phdr load{};
        load.p_type = PT_LOAD;
        load.p_flags = PF_R | PF_W;
        load.p_offset = static_cast<Elf64_Off>(data);
        load.p_vaddr = segment.start;
        load.p_filesz = segment.size;
        load.p_memsz = segment.size;
        load.p_align = kPage;
        if (!WriteAt(fd, &load, sizeof load, at))
            return false;
        at += sizeof load;
        data += static_cast<off_t>(segment.size);
    }
    return true;
}

// Copies the segment from memory; pages that cannot be read stay zero.
bool WriteSegment(int fd, const Segment& segment, off_t offset)
{
    // The copy goes through a 64 KiB buffer, so a 1 MiB stack takes 16 reads and writes.
    static unsigned char chunk[64 * 1024];
    for (std::uintptr_t done = 0; done < segment.size;) {
        const std::size_t length = segment.size - done < sizeof chunk ? segment.size - done : sizeof chunk;
        const std::size_t got = ReadMemory(segment.start + done, chunk, length);
        // Bytes ReadMemory could not read are zeroed, so the file keeps the segment's full size
        // and later offsets stay right.
        std::memset(chunk + got, 0, length - got);
        if (!WriteAt(fd, chunk, length, offset + static_cast<off_t>(done)))
            return false;
        done += length;
    }
    return true;
}

}  // namespace

bool WriteCoreDump(int fd, const CrashContext& crash)
{
    // The notes must be complete before the layout below, because their length fixes where the
    // segment data starts.
    g_notes.Clear();
    AddStatus(crash);
    AddProcessInfo();
    AddAuxiliaryVector();
    AddMappedFiles();
    CollectSegments(crash);

    const std::size_t programHeaders = 1 + g_segments.count;
    const off_t notesOffset = static_cast<off_t>(sizeof(Elf64_Ehdr) + programHeaders * sizeof(Elf64_Phdr));
    // Data starts at the next page boundary after the notes: with 3 headers (64 + 3 * 56 = 232)
    // and 5000 bytes of notes, 5232 rounds up to 8192.
    const off_t dataOffset =
        static_cast<off_t>((static_cast<std::uintptr_t>(notesOffset) + g_notes.Length() + kPage - 1) & ~(kPage - 1));
    if (!WriteHeaders(fd, programHeaders, notesOffset, dataOffset) ||
        !WriteAt(fd, g_notes.Data(), g_notes.Length(), notesOffset))
        return false;
    off_t data = dataOffset;
    for (std::size_t i = 0; i < g_segments.count; ++i) {
        if (!WriteSegment(fd, g_segments.entries[i], data))
            return false;
        data += static_cast<off_t>(g_segments.entries[i].size);
    }
    return true;
}

}  // namespace crashreport
