#include "util/Text.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace util {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return platform::EqualsNoCaseAscii(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(const std::vector<std::string>& list, std::string_view text)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return EqualsNoCase(entry, text); });
}

size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from)
{
    if (needle.size() > haystack.size())
        return std::string_view::npos;
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i)
        if (EqualsNoCase(haystack.substr(i, needle.size()), needle))
            return i;
    return std::string_view::npos;
}

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = platform::LowerAscii(c);
    return result;
}

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = platform::UpperAscii(c);
    return result;
}

std::string Trim(std::string_view text)
{
    return std::string(platform::TrimChars(text, " \t\r\n"));
}

std::string FoldWhiteSpace(std::string_view text)
{
    std::string folded;
    bool blankPending = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blankPending = !folded.empty();
            continue;
        }
        if (blankPending)
            folded += ' ';
        blankPending = false;
        folded += c;
    }
    return folded;
}

std::string EscapeLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool EndsWithLineBreakEscape(std::string_view text)
{
    return text.ends_with("\\r") || text.ends_with("\\n");
}

bool IsWordCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || c == '_';
}

std::string MaskSpans(std::string_view text, std::vector<TextSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](TextSpan a, TextSpan b) { return a.begin < b.begin; });
    std::string masked;
    masked.reserve(text.size());
    size_t copied = 0;
    for (const TextSpan span : spans) {
        if (span.begin < copied) {
            copied = std::max(copied, span.end);
            continue;
        }
        masked.append(text.substr(copied, span.begin - copied));
        masked += "***";
        copied = span.end;
    }
    masked.append(text.substr(copied));
    return masked;
}

}  // namespace util

void TrimBlanksAndTabs(std::string& text)
{
    text = std::string(platform::TrimChars(text, " \t"));
}
