/*
 * Buffered line reading and small parsing helpers for /proc, /sys and similar files, built from
 * open, read, memmove and memchr only. A ProcFile keeps one 4096-byte window. NextLine returns
 * views that run from m_start to the next LF, and Fill slides the unread tail to the front and
 * reads more. A returned view stays valid only until the next NextLine call, because Fill moves
 * the bytes under it. The free functions parse what the reader yields, and the detail functions
 * wrap the directory calls used by ForEachDirectoryEntry.
 */
#include "crashreport/ProcFile.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace crashreport {

// A failed open leaves m_fd negative, and NextLine then returns false at once, so a missing file
// reads as empty.
ProcFile::ProcFile(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC)) {}

ProcFile::~ProcFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Reads until an LF is in the buffer, the buffer is full or the file ends; a read error other than
// EINTR counts as the end. Returns whether any unread byte remains.
bool ProcFile::Fill()
{
    // Compacting first gives the read the most room and makes m_start zero, which NextLine relies
    // on when it searches again from m_buffer.
    if (m_start > 0) {
        std::memmove(m_buffer, m_buffer + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    while (!m_eof && m_end < sizeof m_buffer) {
        const ssize_t got = ::read(m_fd, m_buffer + m_end, sizeof m_buffer - m_end);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_eof = true;
            break;
        }
        m_end += static_cast<std::size_t>(got);
        if (std::memchr(m_buffer, '\n', m_end) != nullptr)
            break;
    }
    return m_end > m_start;
}

bool ProcFile::NextLine(std::string_view& line)
{
    if (m_fd < 0)
        return false;
    const char* newline = static_cast<const char*>(std::memchr(m_buffer + m_start, '\n', m_end - m_start));
    // With no LF left, refill. If the buffer is then full and still has no LF, all 4096 bytes come
    // back as one cut line, and the next call returns the rest of that line as a line of its own.
    // At the end of the file, a last line without an LF is returned as it is.
    if (newline == nullptr) {
        if (!Fill())
            return false;
        newline = static_cast<const char*>(std::memchr(m_buffer, '\n', m_end));
    }
    const std::size_t stop = newline != nullptr ? static_cast<std::size_t>(newline - m_buffer) : m_end;
    line = std::string_view(m_buffer + m_start, stop - m_start);
    m_start = newline != nullptr ? stop + 1 : m_end;
    return true;
}

bool ReadSmallFile(const char* path, char* out, std::size_t capacity)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t length = 0;
    // At most capacity - 1 bytes are read, so the NUL always fits. A longer file is kept cut, and
    // an empty file still gives true with an empty string.
    while (length + 1 < capacity) {
        const ssize_t got = ::read(fd, out + length, capacity - 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    while (length > 0 && out[length - 1] == '\n')
        --length;
    out[length] = '\0';
    return true;
}

bool FindKeyedValue(const char* path, std::string_view key, std::string_view& value, char* scratch,
                    std::size_t capacity, char separator)
{
    ProcFile file(path);
    std::string_view line;
    while (file.NextLine(line)) {
        // Example with separator ':' and key "MemTotal": "MemTotal:   8000 kB" gives "8000 kB",
        // while "MemTotalX: 1" is skipped because 'X' is not the separator.
        if (line.substr(0, key.size()) != key)
            continue;
        std::string_view rest = line.substr(key.size());
        const std::size_t blanks = rest.find_first_not_of(" \t");
        // With a blank separator, at least one blank must follow the key, so key "btime" does not
        // match a line starting "btimex".
        if (blanks == std::string_view::npos || (separator == ' ' && blanks == 0))
            continue;
        rest.remove_prefix(blanks);
        if (separator != ' ') {
            if (rest.front() != separator)
                continue;
            rest.remove_prefix(1);
        }
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        // The value is cut to capacity - 1 bytes. Scratch gets no NUL; only the view's length
        // marks the end.
        const std::size_t length = rest.size() < capacity ? rest.size() : capacity - 1;
        std::memcpy(scratch, rest.data(), length);
        value = std::string_view(scratch, length);
        return true;
    }
    return false;
}

unsigned long long ParseUnsigned(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // Example: "  42 kB" gives 42, because the first non-digit ends the number.
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

std::string_view Field(std::string_view text, int index)
{
    // Only spaces separate fields, and a run of them counts as one, so Field(" S 1 2", 1) gives
    // "1".
    std::size_t at = 0;
    for (int field = 0;; ++field) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ')
            ++end;
        if (at == end)
            return {};
        if (field == index)
            return text.substr(at, end - at);
        at = end;
    }
}

namespace detail {

int OpenDirectory(const char* path) { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

long ReadDirectory(int fd, char* buffer, std::size_t capacity)
{
    const long count = ::syscall(SYS_getdents64, fd, buffer, capacity);
    // Errors are folded into 0, so a listing stops quietly both at the end and at the first
    // failure.
    return count > 0 ? count : 0;
}

void CloseFd(int fd) { ::close(fd); }

}  // namespace detail

}  // namespace crashreport
