/*
 * Reads another process's memory by using addresses as offsets into its /proc/<pid>/mem file,
 * which the constructor opens once. It also describes where one variable's bytes lie. Read repeats
 * pread until every byte has arrived, so a short read simply continues. A ValueBytes either
 * carries an address into that memory or holds up to 16 bytes of its own, and At and Read add
 * offsets to both kinds alike.
 */
#include "crashreport/ProcessMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace crashreport {

ProcessMemory::ProcessMemory(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/mem";
    // When the open fails, m_fd stays negative and every Read gives false.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

ProcessMemory::~ProcessMemory()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ProcessMemory::Read(std::uint64_t address, void* out, std::size_t length) const
{
    auto* bytes = static_cast<unsigned char*>(out);
    while (length > 0) {
        // Offsets above 2^63 (kernel addresses) do not fit off_t and are never readable.
        if (m_fd < 0 || address > static_cast<std::uint64_t>(INT64_MAX))
            return false;
        // pread takes the address as the file offset, so reads share no seek position.
        const ssize_t got = ::pread(m_fd, bytes, length, static_cast<off_t>(address));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of zero or an error means unreadable memory. The bytes already copied into out
        // stay there, but the call still gives false.
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
        address += static_cast<std::uint64_t>(got);
    }
    return true;
}

ValueBytes ValueBytes::InMemory(const ProcessMemory& memory, std::uint64_t address)
{
    ValueBytes value;
    value.m_memory = &memory;
    value.m_address = address;
    return value;
}

ValueBytes ValueBytes::Held(const ProcessMemory& memory, const void* bytes, std::size_t size)
{
    ValueBytes value;
    value.m_memory = &memory;
    value.m_isHeld = true;
    // More than 16 bytes are cut, and the bytes past size stay zero from the member initializer.
    std::memcpy(value.m_held, bytes, size < sizeof value.m_held ? size : sizeof value.m_held);
    return value;
}

bool ValueBytes::Read(std::uint64_t offset, void* out, std::size_t length) const
{
    if (!m_isHeld)
        return m_memory->Read(m_address + offset, out, length);
    // Held bytes are addressed by offset: after At(8), Read(0, out, 8) copies bytes 8 to 15, and
    // Read(0, out, 9) gives false.
    const std::uint64_t start = m_address + offset;
    if (start > sizeof m_held || length > sizeof m_held - start)
        return false;
    std::memcpy(out, m_held + start, length);
    return true;
}

ValueBytes ValueBytes::At(std::uint64_t offset) const
{
    ValueBytes value = *this;
    value.m_address += offset;
    return value;
}

}  // namespace crashreport
