// Header texts of composed mails: the Subject line, display names, folding and the Date line.
// Everything that came from a user or a feed is encoded (RFC 2047), so no CR or LF of a value
// reaches the header raw, and no encoded piece splits a UTF-8 character. Pure functions on
// UTF-8 text; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace kvEmailFramework {

// "Subject: " and the subject as Q-encoded words of at most 75 characters on lines of their own
// (CUtility::QEncodeHeader), the first line within 76 characters.
std::string FormatSubjectHeader(std::string_view subject, std::string_view charset);

// A quoted string for plain printable ASCII names, else B-encoded UTF-8 words.
std::string EncodeDisplayName(std::string_view name);

// Cuts a header line of more than 78 bytes into pieces of 78 and then 77 bytes joined by
// "\r\n "; CR and LF inside the line become blanks first.
std::string FoldHeaderLine(std::string_view line);

// "Date: Tue, 4 Mar 2025 09:05:01 +0100\r\n" in local time with the local offset.
std::string FormatDateHeader(platform::TimePoint when);

}  // namespace kvEmailFramework
