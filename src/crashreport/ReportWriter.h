// ReportWriter: formats report lines into one fixed buffer and writes them to the report file
// with write(2). It allocates nothing and calls only async-signal-safe functions, so it is used
// inside the crash handler. Text is UTF-8 with CR LF line ends. A line longer than the buffer
// is cut at a character boundary and ends with "..." and its line end. Write errors are
// ignored: there is nobody left to tell. One thread (the crashing one).
#pragma once

#include <cstddef>
#include <cstdint>

namespace crashreport {

class ReportWriter {
public:
    static constexpr std::size_t kCapacity = 4096;

    explicit ReportWriter(int fd) : m_fd(fd) {}
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;
    ~ReportWriter() { Flush(); }

    ReportWriter& Text(const char* text);
    ReportWriter& Text(const char* text, std::size_t length);
    ReportWriter& Dec(long long value, int width = 0);
    ReportWriter& UDec(unsigned long long value, int width = 0);
    // Upper-case hexadecimal, zero-padded to `width` digits.
    ReportWriter& Hex(unsigned long long value, int width = 0);
    ReportWriter& Char(char c) { return Text(&c, 1); }
    // Ends the line with CR LF and writes it out.
    ReportWriter& EndLine();
    // Writes what is buffered without ending the line.
    void Flush();

private:
    ReportWriter& Number(unsigned long long value, unsigned base, int width);
    void Append(const char* text, std::size_t length);
    void Cut();

    int m_fd;
    char m_buffer[kCapacity];
    std::size_t m_length = 0;
    bool m_cut = false;
};

// Writes all of `data` with write(2), going on after interruptions; false on an error.
bool WriteAll(int fd, const void* data, std::size_t length);

// Formats `value` as decimal / upper-case hexadecimal into `out` (at least 21 / 16 bytes);
// returns the length. No terminator.
std::size_t FormatUnsigned(unsigned long long value, char* out);
std::size_t FormatHex(unsigned long long value, char* out);

}  // namespace crashreport
