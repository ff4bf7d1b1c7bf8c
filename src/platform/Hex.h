// Hexadecimal text of bytes, two digits a byte, high nibble first, and the value of one
// hexadecimal digit. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class HexCase { Upper, Lower };

inline std::string HexEncode(std::string_view bytes, HexCase letterCase = HexCase::Upper)
{
    const char* digits = letterCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace platform
