// Hexadecimal text of bytes, two digits a byte, high nibble first. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace util {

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

}  // namespace util
