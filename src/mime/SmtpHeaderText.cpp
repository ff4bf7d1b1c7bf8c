/*
 * Builds the header lines of composed mails: a Subject line through Q-encoding, a display name as
 * a quoted string or as B-encoded words, any long line folded at UTF-8 character bounds, and a
 * Date line from local time. The functions share only the two size constants and do not call one
 * another.
 */
#include "mime/SmtpHeaderText.h"

#include <cstdio>
#include <cstdlib>

#include "util/CUtility.h"
#include "util/Charset.h"

namespace kvEmailFramework {
namespace {

// Each folded line holds at most 78 bytes: the first piece 78, and every later piece 77 plus the
// leading blank of its continuation line.
constexpr std::size_t kMaxLine = 78;
// 45 bytes give 60 Base64 characters: with "=?utf-8?B?" and "?=" a word stays under 75.
constexpr std::size_t kDisplayNamePiece = 45;

// A quote or backslash would end or escape the quoted string that EncodeDisplayName writes, so
// they force encoding just as control bytes, DEL and non-ASCII bytes do.
bool NeedsEncoding(std::string_view name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\')
            return true;
    }
    return false;
}

}  // namespace

std::string FormatSubjectHeader(std::string_view subject, std::string_view charset)
{
    // QEncodeHeader alone cuts the subject into words (at most 75 characters, never inside a
    // character, the first one sized for the rest of this line).
    const std::string_view name = "Subject: ";
    return std::string(name) + CUtility::QEncodeHeader(subject, charset, name.size()).bytes;
}

std::string EncodeDisplayName(std::string_view name)
{
    if (!NeedsEncoding(name))
        return "\"" + std::string(name) + "\"";
    std::string words;
    // Each word takes up to 45 bytes, cut by Utf8SafeCut so no character splits, and every word
    // after the first goes on a continuation line; 100 ASCII bytes with one umlaut give pieces of
    // 45, 45 and 10 when the cuts fall on character bounds.
    while (!name.empty()) {
        const std::size_t cut = util::Utf8SafeCut(name, kDisplayNamePiece);
        if (!words.empty())
            words += "\r\n ";
        words += "=?utf-8?B?" + CUtility::Base64Encode(name.substr(0, cut), CUtility::Base64NoLineBreaks).bytes + "?=";
        name.remove_prefix(cut);
    }
    return words;
}

std::string FoldHeaderLine(std::string_view line)
{
    std::string text(line);
    // Blanking CR and LF first keeps a value from starting a header line of its own.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string_view rest = text;
    std::string folded;
    std::size_t piece = kMaxLine;
    // A 200-byte ASCII line gives pieces of 78 and 77, and the last 45 bytes stay unfolded;
    // multibyte characters can make a piece shorter.
    while (rest.size() > kMaxLine) {
        const std::size_t cut = util::Utf8SafeCut(rest, piece);
        folded += std::string(rest.substr(0, cut)) + "\r\n ";
        rest.remove_prefix(cut);
        piece = kMaxLine - 1;
    }
    return folded + std::string(rest);
}

std::string FormatDateHeader(platform::TimePoint when)
{
    // Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January).
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm local = platform::LocalTime(when);
    // tm_gmtoff is in seconds east of UTC; -16200 gives -270 minutes, written as "-0430" because
    // the sign is printed apart and labs drops it from both the hours and the minutes.
    const long offsetMinutes = local.tm_gmtoff / 60;
    char text[96];
    std::snprintf(text, sizeof text, "Date: %s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld\r\n", kDays[local.tm_wday],
                  local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offsetMinutes < 0 ? '-' : '+', std::labs(offsetMinutes) / 60,
                  std::labs(offsetMinutes) % 60);
    return text;
}

}  // namespace kvEmailFramework
