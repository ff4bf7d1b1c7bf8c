// Small text helpers shared by every subsystem: ASCII case-insensitive comparison, trimming
// and case mapping. Pure functions on UTF-8 text; only ASCII letters change case, so
// multibyte characters are never split. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace util {

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Position of `needle` in `haystack` ignoring case, npos when absent.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);
// Whether one entry of `list` equals `text` ignoring case.
bool ContainsNoCase(const std::vector<std::string>& list, std::string_view text);
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
// Strips blanks, tabs, CR and LF at both ends.
std::string Trim(std::string_view text);
// Runs of blanks, tabs, CR and LF as one blank, none at either end: a text on one line.
std::string FoldWhiteSpace(std::string_view text);
// Every CR shown as the two characters "\r" and every LF as "\n": the text fits on one line
// (of a log file), and what it held stays readable.
std::string EscapeLineBreaks(std::string_view text);
// Whether `text` ends with one of the escapes EscapeLineBreaks writes ("\r" or "\n"): what
// follows in the escaped text stood at the start of a line.
bool EndsWithLineBreakEscape(std::string_view text);
// A letter, digit or '_' of ASCII: a character that joins its neighbours into one word. Every
// other byte separates words, each byte of 0x80 or above included: typographic quotes and
// ellipses („x“, «x», x…) come as such bytes in UTF-8 and in Latin-1 alike, and a value beside
// them must still count as a word of its own.
bool IsWordCharacter(char c);

// A part [begin, end) of a text.
struct TextSpan {
    size_t begin;
    size_t end;
};
// `text` with each span replaced by "***", in one pass from left to right; a span that begins
// inside one already replaced extends it.
std::string MaskSpans(std::string_view text, std::vector<TextSpan> spans);

}  // namespace util

// Removes leading and trailing blanks and tabs of a text in place (CR and LF stay, unlike
// util::Trim).
void TrimBlanksAndTabs(std::string& text);
