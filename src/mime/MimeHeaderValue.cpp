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

// An unquoted value: the text up to the next ';' or the end, trimmed.
std::string ReadUnquoted(std::string_view text, size_t& pos)
{
    const size_t start = pos;
    pos = std::min(text.size(), text.find(';', pos));
    return util::Trim(text.substr(start, pos - start));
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

std::vector<MimeParameter> HeaderParameters(std::string_view value)
{
    std::vector<MimeParameter> parameters;
    size_t pos = 0;
    SkipToNextParameter(value, pos);
    while (pos < value.size()) {
        SkipBlanks(value, pos);
        const size_t nameStart = pos;
        while (pos < value.size() && value[pos] != '=' && value[pos] != ';')
            ++pos;
        if (pos < value.size() && value[pos] == '=') {
            MimeParameter parameter{util::Trim(value.substr(nameStart, pos - nameStart)), {}, false};
            ++pos;
            SkipBlanks(value, pos);
            parameter.quoted = pos < value.size() && value[pos] == '"';
            parameter.value = parameter.quoted ? ReadQuoted(value, pos) : ReadUnquoted(value, pos);
            parameters.push_back(std::move(parameter));
        }
        SkipToNextParameter(value, pos);
    }
    return parameters;
}

std::string HeaderParameter(std::string_view value, std::string_view name)
{
    for (const MimeParameter& parameter : HeaderParameters(value)) {
        if (!util::EqualsNoCase(parameter.name, name))
            continue;
        return parameter.quoted ? parameter.value : parameter.value.substr(0, parameter.value.find_first_of(" \t"));
    }
    return {};
}

}  // namespace kvSpamScanFramework
