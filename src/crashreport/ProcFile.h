// ProcFile: reads small system files (/proc, /sys, /etc) line by line and lists directories
// through getdents64, with fixed buffers and async-signal-safe calls only, for use inside the
// crash handler. A line longer than the buffer is handed over cut. One thread per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crashreport {

class ProcFile {
public:
    explicit ProcFile(const char* path);
    ProcFile(const ProcFile&) = delete;
    ProcFile& operator=(const ProcFile&) = delete;
    ~ProcFile();

    bool IsOpen() const { return m_fd >= 0; }
    // The next line without its LF; false at the end of the file.
    bool NextLine(std::string_view& line);

private:
    bool Fill();

    int m_fd;
    char m_buffer[4096];
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
};

// Calls `visit(name)` for every entry of the directory except "." and "..".
template <class Visit>
void ForEachDirectoryEntry(const char* path, Visit&& visit);

// The whole (short) file into `out`, NUL-terminated, trailing LF removed; false when unreadable.
bool ReadSmallFile(const char* path, char* out, std::size_t capacity);

// The value after "key:" in a "key: value" file such as /proc/meminfo (blanks and tabs may
// stand before the separator, which may be another character such as '='), copied into
// `scratch`; false when missing.
bool FindKeyedValue(const char* path, std::string_view key, std::string_view& value, char* scratch,
                    std::size_t capacity, char separator = ':');

// Leading decimal number of `text` (blanks skipped); 0 when there is none.
unsigned long long ParseUnsigned(std::string_view text);

// The `index`-th blank-separated field of `text` (0-based), empty when there are fewer.
std::string_view Field(std::string_view text, int index);

namespace detail {
int OpenDirectory(const char* path);
// Fills `buffer` with directory records; returns the byte count, 0 at the end or on error.
long ReadDirectory(int fd, char* buffer, std::size_t capacity);
void CloseFd(int fd);
struct DirectoryRecord {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};
}  // namespace detail

template <class Visit>
void ForEachDirectoryEntry(const char* path, Visit&& visit)
{
    const int fd = detail::OpenDirectory(path);
    if (fd < 0)
        return;
    alignas(8) char buffer[4096];
    for (long count; (count = detail::ReadDirectory(fd, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < count;) {
            const auto* record = reinterpret_cast<const detail::DirectoryRecord*>(buffer + at);
            const std::string_view name(record->name);
            if (name != "." && name != "..")
                visit(name);
            at += record->length;
        }
    }
    detail::CloseFd(fd);
}

}  // namespace crashreport
