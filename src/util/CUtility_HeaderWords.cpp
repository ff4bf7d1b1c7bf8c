// Decoding of RFC 2047 encoded words in header values, and the charset conversions behind it.
// Header text becomes UTF-8: each word is converted from its charset with iconv, and text
// outside the words that is not UTF-8 is read as Windows-1252.
#include "util/CUtility.h"

#include <algorithm>
#include <optional>

#include "util/Charset.h"
#include "util/Text.h"

namespace {

struct EncodedWord {
    size_t begin = 0;  // the "=?"
    size_t end = 0;    // after the "?="
    std::string_view inner;  // charset?encoding?data
};

// The next complete encoded word from `from`, or none when the value holds no further "=?" that
// is closed as charset, encoding letter and data.
std::optional<EncodedWord> FindEncodedWord(std::string_view value, size_t from)
{
    const size_t openAt = value.find("=?", from);
    if (openAt == std::string_view::npos)
        return std::nullopt;
    const size_t charsetEnd = value.find('?', openAt + 2);
    if (charsetEnd == std::string_view::npos)
        return std::nullopt;
    const size_t encodingEnd = value.find('?', charsetEnd + 1);
    if (encodingEnd == std::string_view::npos)
        return std::nullopt;
    const size_t close = value.find("?=", encodingEnd + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return EncodedWord{openAt, close + 2, value.substr(openAt + 2, close - openAt - 2)};
}

// The word's data decoded by its encoding letter; an unknown letter leaves the data as it is.
std::string DecodeWordData(std::string_view encoding, std::string_view data)
{
    if (util::EqualsNoCase(encoding, "Q"))
        return CUtility::QDecodeWord(data);
    if (util::EqualsNoCase(encoding, "B")) {
        std::string bytes = CUtility::Base64Decode(data).bytes;
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        return bytes;
    }
    return std::string(data);
}

// One encoded word's inner text (charset?encoding?data) as UTF-8 text.
std::string DecodeEncodedWord(std::string_view inner)
{
    const size_t charsetEnd = inner.find('?');
    const size_t encodingEnd = inner.find('?', charsetEnd + 1);
    if (charsetEnd == std::string_view::npos || encodingEnd == std::string_view::npos)
        return util::BytesToText(inner);
    // RFC 2231 lets a language follow the charset name: "utf-8*de".
    const std::string_view charset = inner.substr(0, std::min(charsetEnd, inner.find('*')));
    const std::string_view encoding = inner.substr(charsetEnd + 1, encodingEnd - charsetEnd - 1);
    std::string bytes = DecodeWordData(encoding, inner.substr(encodingEnd + 1));
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));

    return CUtility::CharsetBytesToText(bytes, charset);
}

bool IsOnlyWhiteSpace(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string CUtility::DecodeHeaderText(std::string_view value)
{
    std::string result;
    size_t scan = 0;
    bool afterWord = false;
    while (scan < value.size()) {
        const std::optional<EncodedWord> word = FindEncodedWord(value, scan);
        if (!word) {
            result += util::BytesToText(value.substr(scan));
            break;
        }
        const std::string_view between = value.substr(scan, word->begin - scan);
        // RFC 2047 6.2: white space between two adjacent encoded words is not part of the text,
        // so a word that a mailer split across encoded words reads whole.
        if (!(afterWord && IsOnlyWhiteSpace(between)))
            result += util::BytesToText(between);
        result += DecodeEncodedWord(word->inner);
        afterWord = true;
        scan = word->end;
    }
    return util::Trim(result);
}

std::string CUtility::CharsetBytesToText(std::string_view bytes, std::string_view charset)
{
    std::string text;
    if (util::EqualsNoCase(charset, "utf-8")) {
        CUtility::Utf8ToAnsi(bytes, text);
        return text;
    }
    if (util::EqualsNoCase(charset, "iso-2022-jp") && CUtility::Iso2022JpToAnsi(bytes, text))
        return text;
    if (auto converted = util::ConvertToUtf8(bytes, charset); converted.Ok())
        return std::move(converted).Value();
    return util::BytesToText(bytes);  // unknown charset: the bytes as they are
}

int CUtility::Utf8ToAnsi(std::string_view utf8, std::string& output)
{
    output = util::BytesToText(utf8);
    return 1;
}

int CUtility::Iso2022JpToAnsi(std::string_view iso2022jp, std::string& output)
{
    auto converted = util::ConvertToUtf8(iso2022jp, "ISO-2022-JP");
    if (!converted.Ok())
        return 0;
    output = std::move(converted).Value();
    return 1;
}
