/*
 * Parses lines of /proc/self/maps into Mapping records and finds the mapping or module that holds
 * an address. It reads the process's own memory with process_vm_readv, which reports an unmapped
 * address as a failed call rather than a fault.
 */
#include "crashreport/MemoryMap.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace crashreport {

namespace {

// Only lower-case digits are taken, as the kernel writes them; the digits are consumed from text,
// and false means there were none.
bool ParseHex(std::string_view& text, std::uintptr_t& value)
{
    value = 0;
    std::size_t used = 0;
    for (; used < text.size(); ++used) {
        const char c = text[used];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        value = (value << 4) | digit;
    }
    text.remove_prefix(used);
    return used > 0;
}

void SkipBlanks(std::string_view& text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
}

void SkipWord(std::string_view& text)
{
    SkipBlanks(text);
    while (!text.empty() && text.front() != ' ')
        text.remove_prefix(1);
}

}  // namespace

bool ParseMapsLine(std::string_view line, Mapping& mapping)
{
    // start-end perms offset dev inode path
    if (!ParseHex(line, mapping.start) || line.empty() || line.front() != '-')
        return false;
    line.remove_prefix(1);
    if (!ParseHex(line, mapping.end) || line.size() < 5)
        return false;
    // After the end address the text reads " r-xp ...", so index 1 is the read bit and index 3 the
    // execute bit; the 5 characters removed are the space and the four permission letters.
    mapping.readable = line[1] == 'r';
    mapping.executable = line[3] == 'x';
    line.remove_prefix(5);
    SkipBlanks(line);
    if (!ParseHex(line, mapping.fileOffset))
        return false;
    SkipWord(line);  // device
    SkipWord(line);  // inode
    SkipBlanks(line);
    // The rest of the line is the path, cut to kPathCapacity - 1 bytes; a line with nothing after
    // the inode gives an empty path.
    const std::size_t length = line.size() < kPathCapacity ? line.size() : kPathCapacity - 1;
    std::memcpy(mapping.path, line.data(), length);
    mapping.path[length] = '\0';
    return true;
}

bool FindMapping(std::uintptr_t address, Mapping& mapping)
{
    ProcFile maps("/proc/self/maps");
    std::string_view line;
    while (maps.NextLine(line)) {
        // The first line that holds the address wins, and lines that fail to parse are skipped.
        if (ParseMapsLine(line, mapping) && mapping.start <= address && address < mapping.end)
            return true;
    }
    return false;
}

bool FindModule(std::uintptr_t address, Module& module)
{
    bool found = false;
    ForEachModule([&](const Module& candidate) {
        // The found flag keeps the first matching module even if later modules are visited.
        if (!found && candidate.base <= address && address < candidate.end) {
            module = candidate;
            found = true;
        }
    });
    return found;
}

std::size_t ReadMemory(std::uintptr_t address, void* out, std::size_t length)
{
    iovec local{out, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    // Returns the bytes actually read, which can be fewer than asked when the range runs into
    // unmapped memory, and 0 on error.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool ReadWord(std::uintptr_t address, std::uintptr_t& value)
{
    // Only a full word counts; a partial read fails.
    return ReadMemory(address, &value, sizeof value) == sizeof value;
}

}  // namespace crashreport
