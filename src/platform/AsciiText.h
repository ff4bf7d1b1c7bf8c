// The one implementation of the ASCII text primitives every layer needs: case mapping of
// ASCII letters (other bytes, such as parts of UTF-8 characters, stay), case-insensitive
// equality and trimming. util/Text.h gives the named helpers over them; platform code, which
// cannot see util, uses them directly. Pure functions; any thread.
#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

constexpr char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// `text` without the characters of `chars` at both ends.
inline std::string_view TrimChars(std::string_view text, std::string_view chars)
{
    const size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

}  // namespace platform
