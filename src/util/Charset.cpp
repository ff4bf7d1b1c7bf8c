/*
 * Converts bytes from outside into UTF-8 text, and UTF-8 back into Windows-1252. DecodeUtf8At is
 * the one decoder behind validation, repair, per-character iteration and the reverse mapping.
 * AppendUtf8 encodes the code points that the Windows-1252 table and the replacement paths
 * produce. One table serves both Windows-1252 directions, so the two stay inverse. ConvertToUtf8
 * sends UTF-8 and Windows-1252 to these built-in paths and passes any other charset, after a name
 * check, to iconv through a handle that owns the descriptor. No state is shared between calls.
 */
#include "util/Charset.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "util/Text.h"

namespace util {
namespace detail {

// Requires pos < bytes.size(). Example: E2 82 AC gives 2, then (2<<6)|0x02 = 0x82, then
// (0x82<<6)|0x2C = 0x20AC, with length 3.
size_t DecodeUtf8At(std::string_view bytes, size_t pos, char32_t& codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 are excluded because they could only start overlong two-byte forms, and
    // 0xF5 and above would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > bytes.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if (codePoint < minimum || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace detail

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Owns one iconv descriptor, and copying is deleted so it is closed once. A failed iconv_open
// leaves (iconv_t)-1, which IsOpen tests and the destructor skips.
class IconvHandle {
public:
    explicit IconvHandle(const std::string& fromCharset)
        : m_handle(iconv_open("UTF-8", fromCharset.c_str())) {}
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle()
    {
        if (IsOpen())
            iconv_close(m_handle);
    }
    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Runs the whole input through iconv. A byte the charset does not define is replaced by
// `undefinedByte(byte)` and skipped, so one bad byte never loses the rest of the text.
template <class Replacement>
std::string Convert(const IconvHandle& converter, std::string_view bytes, Replacement undefinedByte)
{
    std::string result;
    char buffer[1024];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    for (;;) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // Once all input is consumed, one call with null input writes any closing shift sequence,
        // and then the result is returned.
        const bool flushing = inLeft == 0;
        const size_t rc = flushing ? iconv(converter.Get(), nullptr, nullptr, &out, &outLeft)
                                   : iconv(converter.Get(), &in, &inLeft, &out, &outLeft);
        const int error = rc == static_cast<size_t>(-1) ? errno : 0;
        result.append(buffer, out);
        // E2BIG only means the chunk filled up, so the chunk is appended and iconv is called again
        // from the same input position.
        if (error == E2BIG)
            continue;
        // iconv leaves `in` at the offending byte, so only that byte is replaced and conversion
        // resumes right after it.
        if (error == EILSEQ || error == EINVAL) {
            // EINVAL: an incomplete sequence at the end of the input.
            AppendUtf8(result, undefinedByte(static_cast<unsigned char>(*in)));
            ++in, --inLeft;
            continue;
        }
        if (flushing)
            return result;
    }
}

// Charset names come from mail headers. Only the characters of a MIME charset token may reach
// iconv_open; '/' would let a header add iconv's "//IGNORE"-style suffixes.
bool IsCharsetName(std::string_view name)
{
    // The name arrives lowercased from ConvertToUtf8, so uppercase letters need no place in the
    // set.
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                        c == '.' || c == ':' || c == '+';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes)
{
    char32_t codePoint = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t length = detail::DecodeUtf8At(bytes, pos, codePoint);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::size_t Utf8SafeCut(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    constexpr std::size_t kMostContinuationBytes = 3;
    const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    std::size_t cut = maxBytes;
    // Steps back over at most three continuation bytes to a position that starts a character.
    // Example: "aé" is 61 C3 A9, and with maxBytes 2, text[2] is A9, so cut moves to 1, where C3
    // starts, and 1 is returned.
    while (cut > 0 && maxBytes - cut < kMostContinuationBytes && continues(cut))
        --cut;
    // A continuation byte still there after three steps cannot belong to one character, so the cut
    // stays at maxBytes.
    if (continues(cut))
        cut = maxBytes;
    // When no boundary lies after the first byte, or maxBytes is 0, at least one byte is returned
    // so repeated cutting advances, even inside a character.
    return cut > 0 ? cut : std::max<std::size_t>(1, maxBytes);
}

// Expects a code point of at most U+10FFFF. Example: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 =
// A9.
void AppendUtf8(std::string& text, char32_t codePoint)
{
    const auto put = [&](char32_t value) { text.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

namespace {

char32_t Windows1252CodePoint(unsigned char byte)
{
    // 0x80-0x9F differ from Latin-1; the five bytes Windows-1252 leaves undefined keep their
    // C1 code point, as the Windows conversion does.
    static constexpr char32_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Bytes below 0x80 and from 0xA0 up map to the same code point, as in Latin-1.
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char32_t{byte};
}

}  // namespace

// Our own table, not iconv: this fallback must work where the system's charset modules are
// missing.
std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    for (const char byte : bytes)
        AppendUtf8(text, Windows1252CodePoint(static_cast<unsigned char>(byte)));
    return text;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    char32_t codePoint = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = detail::DecodeUtf8At(text, pos, codePoint);
        if (length == 0)
            return std::nullopt;
        pos += length;
        int byte = 0;
        // A linear search of the 256 entries. Each entry maps to a distinct code point, so the
        // byte found round-trips through Windows1252ToUtf8. Example: U+20AC is found at 0x80.
        while (byte < 256 && Windows1252CodePoint(static_cast<unsigned char>(byte)) != codePoint)
            ++byte;
        if (byte == 256)
            return std::nullopt;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

std::string BytesToText(std::string_view bytes)
{
    // The choice is all or nothing: one invalid sequence makes every high byte read as
    // Windows-1252, even bytes that formed valid UTF-8.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

std::string RepairUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    char32_t codePoint = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t length = detail::DecodeUtf8At(bytes, pos, codePoint);
        // Only the byte at pos is reread, and decoding restarts at the next byte. Example: C3 28
        // yields U+00C3 as C3 83, then '(' unchanged.
        if (length == 0) {
            AppendUtf8(text, Windows1252CodePoint(static_cast<unsigned char>(bytes[pos])));
            ++pos;
        } else {
            text.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return text;
}

platform::Result<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string name = ToLower(charset);
    if (name == "utf-8" || name == "utf8")
        return BytesToText(bytes);
    if (name == "windows-1252" || name == "cp1252")
        return Windows1252ToUtf8(bytes);
    // The name is checked before iconv_open, so no header value with characters outside the token
    // set reaches it.
    if (!IsCharsetName(name))
        return platform::PermanentFailure("invalid charset name '" + std::string(charset) + "'");
    const IconvHandle converter(name);
    if (!converter.IsOpen())
        return platform::PermanentFailure("charset '" + std::string(charset) +
                                          "' cannot be converted: unknown name, or the system's conversion "
                                          "module for it is not installed (iconv_open: " +
                                          std::strerror(errno) + ")");
    // Every byte iconv rejects becomes U+FFFD, whatever its value.
    return Convert(converter, bytes, [](unsigned char) { return kReplacementCharacter; });
}

}  // namespace util
