// ProcessMemory: reads another process's memory through /proc/<pid>/mem (the symbol helper
// reading the crashed process that waits for it). Unreadable addresses give false. Also
// ValueBytes, where one variable's bytes are: at an address of that memory, or held here (a
// variable kept in a register or computed by its location expression). One thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace crashreport {

class ProcessMemory {
public:
    explicit ProcessMemory(pid_t pid);
    ProcessMemory(const ProcessMemory&) = delete;
    ProcessMemory& operator=(const ProcessMemory&) = delete;
    ~ProcessMemory();

    bool Read(std::uint64_t address, void* out, std::size_t length) const;

private:
    int m_fd = -1;
};

class ValueBytes {
public:
    static ValueBytes InMemory(const ProcessMemory& memory, std::uint64_t address);
    // Up to 16 bytes held by value (a register or a computed value), zero beyond them;
    // `memory` is where pointers among them point.
    static ValueBytes Held(const ProcessMemory& memory, const void* bytes, std::size_t size);

    bool Read(std::uint64_t offset, void* out, std::size_t length) const;
    // The bytes from `offset` on (a member of a structure).
    ValueBytes At(std::uint64_t offset) const;
    // The memory at `address` of the same process (where a pointer among these bytes points).
    ValueBytes Follow(std::uint64_t address) const { return InMemory(*m_memory, address); }

private:
    const ProcessMemory* m_memory = nullptr;
    bool m_isHeld = false;
    std::uint64_t m_address = 0;  // in memory: the address; held: the offset into m_held
    unsigned char m_held[16] = {};
};

}  // namespace crashreport
