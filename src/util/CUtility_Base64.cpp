// Base64 (RFC 2045) encoder and decoder of CUtility.
#include "util/CUtility.h"

#include <array>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 19 groups of 4 characters make the 76-character line.
constexpr size_t kGroupsPerLine = 19;  // 76 characters

// Maps each byte to its 6-bit value, or -1 for anything outside the alphabet, "=" included;
// Base64Decode skips those.
constexpr std::array<int, 256> MakeDecodeTable()
{
    std::array<int, 256> table{};
    for (int& entry : table)
        entry = -1;
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return table;
}

constexpr std::array<int, 256> kDecodeTable = MakeDecodeTable();

unsigned Byte(std::string_view bytes, size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

}  // namespace

_EncodedData CUtility::Base64Encode(std::string_view bytes, int flags)
{
    const bool lineBreaks = (flags & Base64NoLineBreaks) == 0;
    const bool padding = (flags & Base64NoPadding) == 0;
    const size_t groups = bytes.size() / 3;
    _EncodedData out;
    // 4 characters per group and 2 for each line break, plus room for the final partial group.
    out.bytes.reserve(groups * 4 + (lineBreaks ? groups / kGroupsPerLine * 2 : 0) + 4);

    for (size_t group = 0; group < groups; ++group) {
        // Example: "Man" is 0x4D616E, which gives "TWFu".
        const unsigned value = Byte(bytes, group * 3) << 16 | Byte(bytes, group * 3 + 1) << 8 | Byte(bytes, group * 3 + 2);
        for (int shift = 18; shift >= 0; shift -= 6)
            out.bytes.push_back(kAlphabet[(value >> shift) & 0x3F]);
        // Every full line ends with CR LF, also the last one; a shorter last line does not.
        if (lineBreaks && (group + 1) % kGroupsPerLine == 0)
            out.bytes += "\r\n";
    }

    const size_t rest = bytes.size() % 3;
    if (rest != 0) {
        const size_t start = groups * 3;
        // Missing bytes count as zero bits. Example: "M" alone gives "TQ", then "==" when padding
        // is on.
        const unsigned value = Byte(bytes, start) << 16 | (rest == 2 ? Byte(bytes, start + 1) << 8 : 0);
        out.bytes.push_back(kAlphabet[(value >> 18) & 0x3F]);
        out.bytes.push_back(kAlphabet[(value >> 12) & 0x3F]);
        if (rest == 2)
            out.bytes.push_back(kAlphabet[(value >> 6) & 0x3F]);
        if (padding)
            out.bytes.append(3 - rest, '=');
    }
    return out;
}

_EncodedData CUtility::Base64Decode(std::string_view text)
{
    _EncodedData out;
    out.bytes.reserve(text.size() / 4 * 3 + 3);
    unsigned bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        if (c == '\0')
            break;
        const int value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value < 0)
            continue;
        // The mask keeps the accumulator within 24 bits so the shift cannot overflow. After each
        // output byte, bitCount stays below 8.
        bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
        bitCount += 6;
        // Example: "TQ==" gives T=19, then Q=16, so bits=0x4D0 and bitCount=12. That emits 0x4D
        // and leaves 4 bits, which are dropped at the end.
        if (bitCount >= 8) {
            bitCount -= 8;
            out.bytes.push_back(static_cast<char>((bits >> bitCount) & 0xFF));
        }
    }
    return out;
}
