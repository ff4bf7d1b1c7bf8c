/*
 * Reads, writes and checks the line records an account keeps in its spool folder. ReadRecordLines
 * turns a whole file into its non-empty lines with line ends stripped. WriteRecordLines writes
 * them back one per line, or removes the file once the list is empty, so reading after a write
 * gives the same list. IsRecordedMailId screens an entry before it is used as a name, and
 * PrintableRecordText makes a rejected entry fit for a log line.
 */
#include "spool/RecordLines.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "logging/CLogging.h"
#include "platform/DurableFile.h"
#include "platform/LogLine.h"
#include "platform/WholeFile.h"

namespace {

// Longest accepted ID; it equals PrintableRecordText's default cut, so a rejected ID is cut only
// when it is too long anyway.
constexpr std::size_t kLongestMailId = 128;

// C0 controls (0x00 to 0x1F) and DEL; the cast stops bytes from 0x80 up, negative as a signed
// char, from counting as controls.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::string PrintableRecordText(std::string_view text, std::size_t longest)
{
    std::string shown;
    for (const char c : text.substr(0, longest)) {
        // Bytes that are no ASCII would make the line that shows them no valid UTF-8.
        if (!IsControl(c) && static_cast<unsigned char>(c) < 0x80) {
            shown += c;
            continue;
        }
        char escaped[8];
        // Byte 0x0A appends the four characters \x0A; the 8-byte buffer holds those four and the
        // NUL.
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
        shown += escaped;
    }
    // The cut counts input bytes: with longest 3, "abcdef" gives "abc...".
    return text.size() > longest ? shown + "..." : shown;
}

platform::Result<std::vector<std::string>> ReadRecordLines(const std::string& path)
{
    auto read = platform::ReadWholeFileIfExists(path);
    if (!read)
        return read.Error();
    std::vector<std::string> lines;
    // A missing file reads as no lines, not as a failure.
    if (!read.Value())
        return lines;
    std::istringstream in(*read.Value());
    for (std::string line; std::getline(in, line);) {
        // Every CR before the LF: a line once written with two would otherwise keep one in its
        // entry, and each rewrite would change the entry again.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are dropped, so an empty line never becomes an entry.
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

platform::Result<void> WriteRecordLines(const std::string& path, const std::vector<std::string>& lines,
                                        const platform::IFileIo& io)
{
    // An empty list removes the file rather than leaving an empty one; both read back as no lines.
    if (lines.empty())
        return platform::RemoveFileDurably(path, io);
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    return platform::WriteFileAtomically(path, bytes, 0600, io);
}

bool IsRecordedMailId(std::string_view id, const std::string& record, const CLogging& log)
{
    const bool plain = !id.empty() && id.size() <= kLongestMailId && id != "." && id != ".." &&
                       std::none_of(id.begin(), id.end(), [](char c) {
                           return IsControl(c) || c == '/' || c == '\\' || c == ' ';
                       });
    if (!plain)
        log.WriteOldLogEntry(LogLevelNormal, LogKindReceive,
                             record + ": the entry \"" + PrintableRecordText(id) + "\" names no mail, it is skipped");
    return plain;
}
