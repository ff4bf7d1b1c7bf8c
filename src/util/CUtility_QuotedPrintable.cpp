// Quoted-printable (RFC 2045) and the Q encoding of header words (RFC 2047) of CUtility.
#include "util/CUtility.h"

#include <algorithm>

#include "platform/Hex.h"

namespace {

constexpr size_t kSoftBreakColumn = 65;
constexpr size_t kLastBlankColumn = 64;
// RFC 2047 2: an encoded word is at most 75 characters, a header line holding one at most 76.
constexpr size_t kMaxEncodedWord = 75;
constexpr size_t kMaxEncodedLine = 76;
constexpr std::string_view kWordSeparator = "\r\n ";

bool IsLiteral(unsigned char byte)
{
    return (byte >= 33 && byte <= 60) || (byte >= 62 && byte <= 126);
}

void AppendEscape(std::string& out, unsigned char byte)
{
    const char c = static_cast<char>(byte);
    out.push_back('=');
    out += platform::HexEncode(std::string_view(&c, 1));
}

// The end of the character that starts at `pos`: a byte and the UTF-8 continuation bytes after
// it (three at most), so a word never ends inside a UTF-8 character. In a single-byte charset
// this only keeps a few bytes together.
size_t Utf8CharacterEnd(std::string_view bytes, size_t pos)
{
    size_t end = pos + 1;
    while (end < bytes.size() && end - pos < 4 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

// The Q form of some bytes: printable ASCII other than "=", "?" and "_" as it is, every other
// byte (the blank too) as an escape.
std::string QEncodeUnit(std::string_view bytes)
{
    std::string unit;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsLiteral(byte) && byte != '?' && byte != '_')
            unit.push_back(c);
        else
            AppendEscape(unit, byte);
    }
    return unit;
}

// The byte of an "=XY" escape at `pos`, -1 when the "=" there starts no escape. RFC 2045
// keeps such an "=" as it is (also a last "=" or one followed by a single character).
int EscapedByteAt(std::string_view text, size_t pos)
{
    if (pos + 2 >= text.size())
        return -1;
    const int high = platform::HexDigitValue(text[pos + 1]);
    const int low = platform::HexDigitValue(text[pos + 2]);
    return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

// Length of a soft line break at `pos`: "=", optional blanks and tabs a transport may have
// added, then CR LF or a bare LF. 0 when there is none.
size_t SoftBreakLength(std::string_view text, size_t pos)
{
    size_t end = pos + 1;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    if (end < text.size() && text[end] == '\n')
        return end + 1 - pos;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
        return end + 2 - pos;
    return 0;
}

}  // namespace

_EncodedData CUtility::QPEncode(std::string_view bytes)
{
    _EncodedData out;
    out.bytes.reserve(bytes.size() * 3 / 2 + 8);
    size_t lineLength = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const size_t before = out.bytes.size();
        // A blank or tab at the very end of the text is escaped: RFC 2045 lets transports strip
        // white space at the end of a line.
        const bool blank = (byte == ' ' || byte == '\t') && lineLength < kLastBlankColumn && i + 1 < bytes.size();
        if (IsLiteral(byte) || blank)
            out.bytes.push_back(static_cast<char>(byte));
        else
            AppendEscape(out.bytes, byte);
        lineLength += out.bytes.size() - before;
        if (lineLength >= kSoftBreakColumn) {
            out.bytes += "=\r\n";
            lineLength = 0;
        }
    }
    return out;
}

_EncodedData CUtility::QPDecode(std::string_view text)
{
    _EncodedData out;
    out.bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out.bytes.push_back(text[i]);
            continue;
        }
        if (const size_t softBreak = SoftBreakLength(text, i); softBreak != 0) {
            i += softBreak - 1;
        } else if (const int byte = EscapedByteAt(text, i); byte >= 0) {
            out.bytes.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            out.bytes.push_back('=');
        }
    }
    return out;
}

_EncodedData CUtility::QEncodeHeader(std::string_view bytes, std::string_view charset, size_t firstColumn)
{
    const std::string open = "=?" + std::string(charset) + "?Q?";
    constexpr std::string_view kClose = "?=";
    _EncodedData out;
    out.bytes.reserve(bytes.size() * 3 + (bytes.size() / 16 + 1) * (open.size() + 5));
    out.bytes += open;
    size_t wordLimit = std::min(kMaxEncodedWord, kMaxEncodedLine - std::min(firstColumn, kMaxEncodedLine - 1));
    size_t wordLength = open.size();
    for (size_t i = 0; i < bytes.size();) {
        const size_t characterEnd = Utf8CharacterEnd(bytes, i);
        const std::string unit = QEncodeUnit(bytes.substr(i, characterEnd - i));
        // A word holds at least one character, so a long charset name cannot stop the text.
        if (wordLength > open.size() && wordLength + unit.size() + kClose.size() > wordLimit) {
            out.bytes += kClose;
            out.bytes += kWordSeparator;
            out.bytes += open;
            wordLength = open.size();
            wordLimit = kMaxEncodedWord;
        }
        out.bytes += unit;
        wordLength += unit.size();
        i = characterEnd;
    }
    out.bytes += kClose;
    return out;
}

std::string CUtility::QDecodeWord(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        // "_" stands for a blank (RFC 2047 4.2); an escaped "=5F" stays an underscore.
        if (data[i] == '_') {
            out.push_back(' ');
        } else if (data[i] != '=') {
            out.push_back(data[i]);
        } else if (const int byte = EscapedByteAt(data, i); byte >= 0) {
            out.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            out.push_back('=');
        }
    }
    return out;
}
