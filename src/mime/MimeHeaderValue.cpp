#include "mime/MimeHeaderValue.h"

#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipBlanks(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// Reads a quoted string starting at the opening quote; `pos` ends after the closing quote
// (or at the end of the text when the quote is never closed).
std::string ReadQuoted(std::string_view text, size_t& pos)
{
    std::string result;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            break;
        }
        if (c == '\\' && pos + 1 < text.size())
            ++pos;
        result += text[pos];
    }
    return result;
}

std::string ReadToken(std::string_view text, size_t& pos)
{
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ';' && !IsBlank(text[pos]))
        ++pos;
    return std::string(text.substr(start, pos - start));
}

// Moves `pos` past the next ';' that is not inside a quoted string.
void SkipToNextParameter(std::string_view text, size_t& pos)
{
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        if (text[pos] == '\\' && quoted)
            ++pos;
        else if (text[pos] == '"')
            quoted = !quoted;
        else if (text[pos] == ';' && !quoted) {
            ++pos;
            return;
        }
    }
}

}  // namespace

std::string MediaTypeOf(std::string_view value)
{
    const size_t end = value.find(';');
    return util::ToLower(util::Trim(value.substr(0, end)));
}

std::string HeaderParameter(std::string_view value, std::string_view name)
{
    size_t pos = 0;
    SkipToNextParameter(value, pos);
    while (pos < value.size()) {
        SkipBlanks(value, pos);
        const size_t nameStart = pos;
        while (pos < value.size() && value[pos] != '=' && value[pos] != ';')
            ++pos;
        const std::string paramName = util::Trim(value.substr(nameStart, pos - nameStart));
        if (pos < value.size() && value[pos] == '=' && util::EqualsNoCase(paramName, name)) {
            ++pos;
            SkipBlanks(value, pos);
            if (pos < value.size() && value[pos] == '"')
                return ReadQuoted(value, pos);
            return ReadToken(value, pos);
        }
        SkipToNextParameter(value, pos);
    }
    return {};
}

}  // namespace kvSpamScanFramework
