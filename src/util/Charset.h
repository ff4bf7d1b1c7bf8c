// Character-set conversions behind the text helpers: UTF-8 checks, the Windows-1252 reading of
// bytes that are not UTF-8, and iconv conversion of a named charset to UTF-8. Text in this
// system is UTF-8; bytes from outside that are not valid UTF-8 are read as Windows-1252, so no
// byte is ever dropped. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace util {

bool IsValidUtf8(std::string_view bytes);

// Windows-1252 to UTF-8. The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become U+0081 and so on, as the Windows code page conversion does.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes (the reverse of Windows1252ToUtf8); none when a character
// has no byte there or the text is not UTF-8.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

// Bytes that must become text: kept when they are valid UTF-8, else read as Windows-1252
// as a whole (one value from one source, such as a password of the Windows program).
std::string BytesToText(std::string_view bytes);

// A text that is meant to be UTF-8 but may hold stray bytes: every valid UTF-8 sequence is
// kept and every other byte is read as Windows-1252. A sequence reads the same whatever else
// the text holds, so the result written back as UTF-8 reads back unchanged.
std::string RepairUtf8(std::string_view bytes);

// The bytes converted from `charset` (an iconv or MIME name, any case) to UTF-8. A byte
// sequence the charset does not define becomes U+FFFD. Fails, with a text that says so, only
// when the charset is unknown or the system lacks its conversion module; UTF-8 and
// Windows-1252 never need one.
[[nodiscard]] platform::Result<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset);

// The longest prefix of at most `maxBytes` bytes that ends on a UTF-8 character boundary (at
// least one byte when the text is not empty, so cutting always advances). A character has at
// most four bytes, so the cut steps back over three continuation bytes at most: bytes that
// continue no character (stray continuation bytes) are cut at `maxBytes` itself.
std::size_t Utf8SafeCut(std::string_view text, std::size_t maxBytes);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& text, char32_t codePoint);

// Calls `visit(codePoint)` for each character of valid UTF-8 text.
template <class Visitor>
void ForEachCodePoint(std::string_view utf8, Visitor visit);

}  // namespace util

namespace util::detail {
// Length of the UTF-8 sequence that starts at `pos` and its code point; 0 when invalid there.
size_t DecodeUtf8At(std::string_view bytes, size_t pos, char32_t& codePoint);
}

template <class Visitor>
void util::ForEachCodePoint(std::string_view utf8, Visitor visit)
{
    char32_t codePoint = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t length = detail::DecodeUtf8At(utf8, pos, codePoint);
        INVARIANT(length != 0);
        visit(codePoint);
        pos += length;
    }
}
