/*
 * Formats report text into the writer's fixed buffer and hands finished lines to the file with
 * write(2). Text, Char and the number methods all feed Append, which copies into the buffer and,
 * when a line would overflow, calls Cut to end it with "..." and ignore the rest until EndLine.
 * EndLine adds CR LF, flushes the line and clears the cut state, so each call starts a fresh line.
 * kReserve keeps the last bytes of the buffer free for the mark and the line end.
 */
#include "crashreport/ReportWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace crashreport {

namespace {

constexpr char kEllipsis[] = "...";
constexpr char kLineEnd[] = "\r\n";
// Room kept free for the cut mark and the line end, so a cut line still ends properly.
constexpr std::size_t kReserve = sizeof kEllipsis - 1 + sizeof kLineEnd - 1;

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Digits of `value` in base 10 or 16 (upper case), most significant first.
std::size_t FormatNumber(unsigned long long value, unsigned base, char* out)
{
    // The do-while writes at least one digit, so zero formats as "0". The 24-byte scratch holds
    // the 20 decimal digits of the largest 64-bit value.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write is treated as an error, so the loop cannot spin without progress.
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

std::size_t FormatUnsigned(unsigned long long value, char* out) { return FormatNumber(value, 10, out); }

std::size_t FormatHex(unsigned long long value, char* out) { return FormatNumber(value, 16, out); }

ReportWriter& ReportWriter::Text(const char* text) { return Text(text, std::strlen(text)); }

ReportWriter& ReportWriter::Text(const char* text, std::size_t length)
{
    Append(text, length);
    return *this;
}

ReportWriter& ReportWriter::Dec(long long value, int width)
{
    if (value >= 0)
        return UDec(static_cast<unsigned long long>(value), width);
    // The sign takes one place of the width, so Dec(-5, 3) gives "-05". The negation is done in
    // unsigned arithmetic, which also covers the most negative value.
    Char('-');
    return UDec(0ULL - static_cast<unsigned long long>(value), width > 0 ? width - 1 : 0);
}

ReportWriter& ReportWriter::UDec(unsigned long long value, int width) { return Number(value, 10, width); }

ReportWriter& ReportWriter::Hex(unsigned long long value, int width) { return Number(value, 16, width); }

ReportWriter& ReportWriter::Number(unsigned long long value, unsigned base, int width)
{
    char digits[24];
    const std::size_t count = FormatNumber(value, base, digits);
    // Pads with zeros only when the digits are fewer than `width`; a wider number is printed in
    // full.
    for (int pad = width - static_cast<int>(count); pad > 0; --pad)
        Char('0');
    return Text(digits, count);
}

ReportWriter& ReportWriter::EndLine()
{
    // The reserve guarantees room for the line end even after a cut.
    std::memcpy(m_buffer + m_length, kLineEnd, sizeof kLineEnd - 1);
    m_length += sizeof kLineEnd - 1;
    Flush();
    m_cut = false;
    return *this;
}

void ReportWriter::Flush()
{
    (void)WriteAll(m_fd, m_buffer, m_length);
    m_length = 0;
}

void ReportWriter::Append(const char* text, std::size_t length)
{
    if (m_cut)
        return;
    // Append never fills the reserved bytes. A line that fills the buffer is therefore cut rather
    // than flushed part-way.
    const std::size_t room = kCapacity - kReserve - m_length;
    if (length <= room) {
        std::memcpy(m_buffer + m_length, text, length);
        m_length += length;
        return;
    }
    std::memcpy(m_buffer + m_length, text, room);
    m_length += room;
    Cut();
}

// If the bytes before the cut end in a lead byte and its continuation bytes, that whole sequence
// is removed. For example, a buffer ending 'a' 0xC3 is cut back to end at 'a'. When the buffer
// ends in an ASCII byte, or holds only continuation bytes, nothing is removed.
void ReportWriter::Cut()
{
    // Drop a UTF-8 sequence that the cut split, so the line stays valid text.
    std::size_t end = m_length;
    while (end > 0 && IsContinuationByte(m_buffer[end - 1]))
        --end;
    if (end > 0 && (static_cast<unsigned char>(m_buffer[end - 1]) & 0x80) != 0)
        --end;
    else
        end = m_length;
    m_length = end;
    std::memcpy(m_buffer + m_length, kEllipsis, sizeof kEllipsis - 1);
    m_length += sizeof kEllipsis - 1;
    // Append discards the rest of the line until EndLine clears this flag.
    m_cut = true;
}

}  // namespace crashreport
