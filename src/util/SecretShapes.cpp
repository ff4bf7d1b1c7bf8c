#include "util/SecretShapes.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "platform/Hex.h"
#include "platform/SecureClear.h"
#include "util/CUtility.h"
#include "util/Charset.h"
#include "util/Text.h"
#include "util/UrlPassword.h"

namespace util {

namespace {

struct NamedCharacter {
    std::string_view name;
    char32_t codePoint;
};

// The HTML names of ASCII punctuation (XML's five among them) and of the no-break space.
constexpr NamedCharacter kNamedCharacters[] = {
    {"Tab", U'\t'},     {"NewLine", U'\n'},   {"excl", U'!'},      {"quot", U'"'},         {"QUOT", U'"'},
    {"num", U'#'},      {"dollar", U'$'},     {"percnt", U'%'},    {"amp", U'&'},          {"AMP", U'&'},
    {"apos", U'\''},    {"lpar", U'('},       {"rpar", U')'},      {"ast", U'*'},          {"midast", U'*'},
    {"plus", U'+'},     {"comma", U','},      {"period", U'.'},    {"sol", U'/'},          {"colon", U':'},
    {"semi", U';'},     {"lt", U'<'},         {"LT", U'<'},        {"equals", U'='},       {"gt", U'>'},
    {"GT", U'>'},       {"quest", U'?'},      {"commat", U'@'},    {"lsqb", U'['},         {"lbrack", U'['},
    {"bsol", U'\\'},    {"rsqb", U']'},       {"rbrack", U']'},    {"Hat", U'^'},          {"lowbar", U'_'},
    {"UnderBar", U'_'}, {"grave", U'`'},      {"lcub", U'{'},      {"lbrace", U'{'},       {"verbar", U'|'},
    {"vert", U'|'},     {"rcub", U'}'},       {"rbrace", U'}'},    {"nbsp", U'\u00A0'},    {"DiacriticalGrave", U'`'},
    {"VerticalLine", U'|'}, {"NonBreakingSpace", U'\u00A0'}};

// The longest reference read: "&" with a name of this length and ";", or "&#" with as many
// digits (leading zeros included) and ";".
constexpr std::size_t kLongestReferenceName = 20;

struct Reference {
    char32_t codePoint;
    std::size_t length;
};

std::optional<char32_t> NamedCodePoint(std::string_view name)
{
    for (const NamedCharacter& named : kNamedCharacters)
        if (named.name == name)
            return named.codePoint;
    return std::nullopt;
}

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The numeric reference whose digits start at `digits` ("&#" or "&#x" before them).
std::optional<Reference> NumericReference(std::string_view text, std::size_t start, std::size_t digits, int base)
{
    char32_t value = 0;
    std::size_t pos = digits;
    for (; pos < text.size() && pos - digits < kLongestReferenceName; ++pos) {
        const int digit = platform::HexDigitValue(text[pos]);
        if (digit < 0 || digit >= base)
            break;
        value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    if (pos == digits || pos >= text.size() || text[pos] != ';')
        return std::nullopt;
    return Reference{value, pos + 1 - start};
}

// The character reference ("&#43;", "&#x2B;", "&plus;") that starts at the '&' at `pos`.
std::optional<Reference> CharacterReference(std::string_view text, std::size_t pos)
{
    if (pos + 1 >= text.size())
        return std::nullopt;
    if (text[pos + 1] == '#') {
        const bool hex = pos + 2 < text.size() && (text[pos + 2] == 'x' || text[pos + 2] == 'X');
        return NumericReference(text, pos, pos + (hex ? 3 : 2), hex ? 16 : 10);
    }
    std::size_t end = pos + 1;
    while (end < text.size() && end - pos <= kLongestReferenceName && IsAsciiLetterOrDigit(text[end]))
        ++end;
    if (end >= text.size() || text[end] != ';')
        return std::nullopt;
    const std::optional<char32_t> codePoint = NamedCodePoint(text.substr(pos + 1, end - pos - 1));
    if (!codePoint)
        return std::nullopt;
    return Reference{*codePoint, end + 1 - pos};
}

// The code point of a character of a secret's text; none for a byte that is no UTF-8.
std::optional<char32_t> CodePointOf(std::string_view character)
{
    char32_t codePoint = 0;
    if (character.empty() || detail::DecodeUtf8At(character, 0, codePoint) != character.size())
        return std::nullopt;
    return codePoint;
}

// Whether `text` holds, at `pos`, each byte of `character` as "%XX" (either case).
bool PercentEncodedAt(std::string_view text, std::size_t pos, std::string_view character)
{
    if (text.size() - pos < 3 * character.size())
        return false;
    for (std::size_t i = 0; i < character.size(); ++i) {
        const std::size_t at = pos + 3 * i;
        const int high = platform::HexDigitValue(text[at + 1]);
        const int low = platform::HexDigitValue(text[at + 2]);
        if (text[at] != '%' || high < 0 || low < 0 || high * 16 + low != static_cast<unsigned char>(character[i]))
            return false;
    }
    return true;
}

// Whether `character` is one that a quoted string escapes with a backslash.
bool IsBackslashEscaped(std::string_view character)
{
    return character == "\"" || character == "\\";
}

// The escapes of `character`, each written one way, for telling the start of one at a text's
// cut end: percent-encoded, references, a backslash before it.
std::vector<std::string> EscapesOf(std::string_view character)
{
    std::vector<std::string> escapes = {"%" + platform::HexEncode(character, platform::HexCase::Upper)};
    for (std::size_t at = 3; at < 3 * character.size(); at += 3)
        escapes.front().insert(at, "%");
    if (IsBackslashEscaped(character))
        escapes.push_back("\\" + std::string(character));
    const std::optional<char32_t> codePoint = CodePointOf(character);
    if (!codePoint)
        return escapes;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(*codePoint));
    escapes.push_back("&#" + std::to_string(*codePoint) + ";");
    escapes.push_back("&#x" + std::string(hex) + ";");
    for (const NamedCharacter& named : kNamedCharacters)
        if (named.codePoint == *codePoint)
            escapes.push_back("&" + std::string(named.name) + ";");
    return escapes;
}

// `text` with every '+' read as a blank, as a form's values are read, before their %XX.
std::string FormDecoded(std::string_view text)
{
    std::string blanks(text);
    std::replace(blanks.begin(), blanks.end(), '+', ' ');
    std::string decoded = PercentDecoded(blanks);
    platform::SecureClear(blanks);
    return decoded;
}

bool IsOnlyWhiteSpace(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The table's texts, gathered once each.
class Texts {
public:
    void Add(std::string text)
    {
        if (text.empty() || std::find(m_texts.begin(), m_texts.end(), text) != m_texts.end())
            platform::SecureClear(text);
        else
            m_texts.push_back(std::move(text));
    }
    // A text decoded from the value: one of nothing but white space is no secret's shape.
    void AddDecoded(std::string text)
    {
        if (IsOnlyWhiteSpace(text))
            platform::SecureClear(text);
        else
            Add(std::move(text));
    }
    void AddBase64(std::string bytes)
    {
        std::string padded = CUtility::EncodeBase64Text(bytes);
        platform::SecureClear(bytes);
        std::string bare = padded.substr(0, padded.find('='));
        Add(std::move(padded));
        Add(std::move(bare));
    }
    std::vector<std::string> Take() { return std::move(m_texts); }

private:
    std::vector<std::string> m_texts;
};

void AddValueTexts(Texts& texts, std::string_view value)
{
    texts.Add(std::string(value));
    texts.AddDecoded(PercentDecoded(value));
    texts.AddDecoded(FormDecoded(value));
    for (std::string& scrambled : CUtility::ScrambledForms(value))
        texts.Add(std::move(scrambled));
    texts.AddBase64(std::string(value));
    if (std::optional<std::string> windows1252 = Utf8ToWindows1252(value)) {
        texts.AddBase64(*windows1252);
        texts.Add(std::move(*windows1252));
    }
}

// The pieces one after the other, in one buffer: no copy of a secret is left behind unwiped.
std::string Joined(std::initializer_list<std::string_view> pieces)
{
    std::size_t size = 0;
    for (const std::string_view piece : pieces)
        size += piece.size();
    std::string joined;
    joined.reserve(size);
    for (const std::string_view piece : pieces)
        joined.append(piece);
    return joined;
}

void AddCredentialTexts(Texts& texts, std::string_view value, std::string_view user)
{
    const std::string_view nul("\0", 1);
    texts.AddBase64(std::string(user));
    texts.AddBase64(Joined({nul, user, nul, value}));
    texts.AddBase64(Joined({user, nul, user, nul, value}));
    texts.AddBase64(Joined({user, ":", value}));
}

}  // namespace

std::vector<std::string> SecretTexts(std::string_view value, std::optional<std::string_view> user)
{
    Texts texts;
    if (!value.empty())
        AddValueTexts(texts, value);
    // Without a user name and a value the credentials would be a few fixed bytes ("\0\0").
    if (user && !(user->empty() && value.empty()))
        AddCredentialTexts(texts, value, *user);
    return texts.Take();
}

std::size_t SecretCharacterLength(std::string_view secret, std::size_t pos)
{
    char32_t codePoint = 0;
    return std::max<std::size_t>(1, detail::DecodeUtf8At(secret, pos, codePoint));
}

FormEnds WrittenFormEnds(std::string_view text, std::size_t pos, std::string_view character)
{
    FormEnds found;
    const auto add = [&found](std::size_t end) { found.ends[found.count++] = end; };
    if (text.substr(pos).starts_with(character))
        add(pos + character.size());
    if (pos >= text.size())
        return found;
    switch (text[pos]) {
    case '%':
        if (PercentEncodedAt(text, pos, character))
            add(pos + 3 * character.size());
        break;
    case '&':
        if (const std::optional<Reference> reference = CharacterReference(text, pos);
            reference && CodePointOf(character) == reference->codePoint)
            add(pos + reference->length);
        break;
    case '+':
        if (character == " ")
            add(pos + 1);
        break;
    case '\\':
        if (IsBackslashEscaped(character) && pos + 1 < text.size() && text[pos + 1] == character.front())
            add(pos + 2);
        break;
    default:
        break;
    }
    return found;
}

bool StartsWrittenForm(std::string_view rest, std::string_view character)
{
    // No form is longer: a longer rest is no cut end.
    constexpr std::size_t kLongestForm = 3 + kLongestReferenceName;
    if (rest.empty() || rest.size() >= kLongestForm)
        return false;
    if (rest.size() < character.size() && character.starts_with(rest))
        return true;
    if (rest.front() != '%' && rest.front() != '&' && rest.front() != '\\')
        return false;
    std::vector<std::string> escapes = EscapesOf(character);
    const bool starts = std::any_of(escapes.begin(), escapes.end(), [rest](const std::string& escape) {
        return rest.size() < escape.size() && StartsWithNoCase(escape, rest);
    });
    for (std::string& escape : escapes)
        platform::SecureClear(escape);
    return starts;
}

int EscapedFirstByte(std::string_view text, std::size_t pos)
{
    switch (text[pos]) {
    case '%': {
        const int high = pos + 2 < text.size() ? platform::HexDigitValue(text[pos + 1]) : -1;
        const int low = pos + 2 < text.size() ? platform::HexDigitValue(text[pos + 2]) : -1;
        return high < 0 || low < 0 ? -1 : high * 16 + low;
    }
    case '&': {
        const std::optional<Reference> reference = CharacterReference(text, pos);
        if (!reference)
            return -1;
        std::string written;
        AppendUtf8(written, reference->codePoint);
        return static_cast<unsigned char>(written.front());
    }
    case '+':
        return ' ';
    case '\\':
        return pos + 1 < text.size() && (text[pos + 1] == '"' || text[pos + 1] == '\\') ? text[pos + 1] : -1;
    default:
        return -1;
    }
}

}  // namespace util
