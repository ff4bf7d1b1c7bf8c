#include "util/PasswordValues.h"

#include "util/ForwardSearch.h"
#include "util/Text.h"
#include "util/UrlPassword.h"

namespace util {

namespace {

constexpr std::string_view kMasked = "***";

struct Value {
    size_t begin;  // the first character inside the quotes
    size_t end;    // the closing quote, or the end of a bare value
};

// Where the word that ends right before the '=' at `equals` starts.
size_t KeyStart(std::string_view text, size_t equals)
{
    size_t start = equals;
    while (start > 0 && IsWordCharacter(text[start - 1]))
        --start;
    return start;
}

// Whether the word that ends right before the '=' at `equals` names a password field whose
// value is `value`. "PWD" is also the shell's working folder ("PWD=/var/lib/sorvane" in an
// environment), so it names one only as a field of a connection text: with its value in
// braces or quotes (as the program writes it), or with ';' before it or after its bare value.
bool IsPasswordField(std::string_view text, size_t equals, const Value& value)
{
    const size_t start = KeyStart(text, equals);
    const std::string_view key = text.substr(start, equals - start);
    if (EqualsNoCase(key, "password"))
        return true;
    if (!EqualsNoCase(key, "pwd"))
        return false;
    const bool quoted = value.begin > equals + 1;
    const bool listed = (start > 0 && text[start - 1] == ';') || (value.end < text.size() && text[value.end] == ';');
    return quoted || listed;
}

// The end of a quoted value that starts after `open` at `begin`: the closing quote, or the
// end of the text when it is cut off.
size_t ClosingQuote(std::string_view text, size_t begin, char open)
{
    size_t pos = begin;
    while (pos < text.size()) {
        const char c = text[pos];
        if (open == '\'' && c == '\\') {
            pos += 2;
        } else if (open == '{' && c == '}') {
            if (pos + 1 < text.size() && text[pos + 1] == '}')
                pos += 2;
            else
                return pos;
        } else if ((open == '\'' || open == '"') && c == open) {
            return pos;
        } else {
            ++pos;
        }
    }
    return text.size();
}

// Whether a bare value ends at `pos`: at white space or ';'.
bool EndsBareValue(std::string_view text, size_t pos)
{
    switch (text[pos]) {
    case ' ': case '\t': case ';': case '\r': case '\n':
        return true;
    default:
        return false;
    }
}

// Whether the bare value of a link's query parameter ("?password=x&a=1") ends at `pos`: also at
// the next parameter, at the fragment and at a ':' before a blank, where the link ends in a
// text ("GET <link>: <error>").
bool EndsParameterValue(std::string_view text, size_t pos)
{
    switch (text[pos]) {
    case '&': case '#':
        return true;
    case ':':
        return pos + 1 == text.size() || text[pos + 1] == ' ' || text[pos + 1] == '\t';
    default:
        return EndsBareValue(text, pos);
    }
}

// Finds the password fields of one text from left to right. The ends of bare values are
// searched forward only, so a text of many '=' costs time linear in its length.
class FieldReader {
public:
    explicit FieldReader(std::string_view text)
        : m_text(text), m_bareEnds(text, EndsBareValue), m_parameterEnds(text, EndsParameterValue)
    {
    }

    // The value of the field whose '=' is at `equals`.
    Value FieldValue(size_t equals)
    {
        const size_t start = equals + 1;
        if (start < m_text.size() && (m_text[start] == '\'' || m_text[start] == '"' || m_text[start] == '{'))
            return {start + 1, ClosingQuote(m_text, start + 1, m_text[start])};
        const size_t key = KeyStart(m_text, equals);
        const bool queryParameter = key > 0 && (m_text[key - 1] == '?' || m_text[key - 1] == '&');
        return {start, (queryParameter ? m_parameterEnds : m_bareEnds).From(start)};
    }

private:
    std::string_view m_text;
    ForwardSearch m_bareEnds;
    ForwardSearch m_parameterEnds;
};

// Whether the word that ends right before the '=' at `equals` is "password" or "pwd".
bool MayNamePasswordField(std::string_view text, size_t equals)
{
    const size_t start = KeyStart(text, equals);
    const std::string_view key = text.substr(start, equals - start);
    return EqualsNoCase(key, "password") || EqualsNoCase(key, "pwd");
}

std::string MaskPasswordFields(std::string_view text)
{
    FieldReader reader(text);
    std::string masked;
    size_t copied = 0;
    for (size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
        if (equals < copied || !MayNamePasswordField(text, equals))
            continue;
        const Value value = reader.FieldValue(equals);
        if (value.end == value.begin || !IsPasswordField(text, equals, value))
            continue;
        masked.append(text.substr(copied, value.begin - copied));
        masked += kMasked;
        copied = value.end;
    }
    masked.append(text.substr(copied));
    return masked;
}

}  // namespace

std::string MaskPasswordValues(std::string_view text)
{
    return MaskUrlPasswords(MaskPasswordFields(text));
}

}  // namespace util
