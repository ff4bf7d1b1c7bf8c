/*
 * Finds password, user-name and feed-link values in a settings file by scanning its text for field
 * names rather than parsing it, so a file that fails to parse still feeds the mask.
 * ScanPasswordValues converts the bytes to UTF-8 and hands them to ValueScanner. ValueScanner
 * walks every name-shaped word and reads the value behind an element or attribute of a known name.
 * It decodes entity references and passes each value to a SecretsCollector in file order, which
 * pairs passwords with adjacent user names. Each working copy of a value, and the converted text,
 * is wiped once handed on.
 */
#include "support/PasswordScan.h"

#include <algorithm>
#include <charconv>

#include "config/XmlDocument.h"
#include "platform/SecureClear.h"
#include "support/PasswordFields.h"
#include "util/Charset.h"
#include "util/Text.h"

namespace support {

namespace {

constexpr std::string_view kFeedLink = "Link";

// Bytes from 0x80 up count, so a non-ASCII name stays one word. ':' counts too, so a prefixed name
// like "a:pwd" is seen whole.
bool IsNameByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The file as UTF-8 text; a UTF-16 file converted (what cannot be converted is of no matter
// to a scan).
std::string TextOf(std::string_view bytes)
{
    // When conversion fails, the raw bytes are scanned instead, where ASCII field names can still
    // match.
    auto text = config::XmlFileText(bytes);
    return text ? std::move(text.Value()) : std::string(bytes);
}

// The character an entity reference at `pos` (after its '&') stands for, and where it ends;
// nothing for text that is no reference.
bool ReadReference(std::string_view text, size_t pos, std::string& out, size_t& end)
{
    // The named references are tried first; anything else must be a numeric one.
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& [name, character] : kNamed) {
        if (text.substr(pos).starts_with(name)) {
            out += character;
            end = pos + name.size();
            return true;
        }
    }
    if (pos >= text.size() || text[pos] != '#')
        return false;
    // "#x41;" reads hex digits from pos+2 and "#65;" reads decimal from pos+1; both give 'A'.
    const bool hex = pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X');
    const size_t digits = pos + (hex ? 2 : 1);
    const size_t semicolon = text.find(';', digits);
    std::uint32_t codePoint = 0;
    // Fails unless the digits run exactly to the ';', so "#12a;" and "#;" are no reference. A code
    // point above U+10FFFF is refused.
    if (semicolon == std::string_view::npos ||
        std::from_chars(text.data() + digits, text.data() + semicolon, codePoint, hex ? 16 : 10).ptr !=
            text.data() + semicolon ||
        codePoint > 0x10FFFF)
        return false;
    util::AppendUtf8(out, static_cast<char32_t>(codePoint));
    end = semicolon + 1;
    return true;
}

std::string WithReferencesRead(std::string_view value)
{
    std::string out;
    for (size_t pos = 0; pos < value.size();) {
        size_t end = 0;
        // A '&' that begins no reference is kept as written, so "a&b" stays "a&b".
        if (value[pos] == '&' && ReadReference(value, pos + 1, out, end)) {
            pos = end;
            continue;
        }
        out += value[pos++];
    }
    return out;
}

class ValueScanner {
public:
    explicit ValueScanner(std::string_view text) : m_text(text) {}

    FoundSecrets Scan()
    {
        for (size_t pos = 0; pos < m_text.size();) {
            // Only the start of a run of name bytes is examined, so "Bypass" is judged whole and
            // never as "pass". A run is skipped whole, which keeps the walk linear.
            if (!IsNameByte(m_text[pos]) || (pos > 0 && IsNameByte(m_text[pos - 1]))) {
                ++pos;
                continue;
            }
            size_t end = pos;
            while (end < m_text.size() && IsNameByte(m_text[end]))
                ++end;
            Name(pos, end);
            pos = end;
        }
        return m_collector.Found();
    }

private:
    void Name(size_t begin, size_t end)
    {
        const std::string_view name = m_text.substr(begin, end - begin);
        // The local part after the last ':' decides, as in IsPasswordName. "Link" matches only in
        // that exact case, under any parent.
        const std::string_view local = name.substr(name.rfind(':') == std::string_view::npos ? 0 : name.rfind(':') + 1);
        const bool link = local == kFeedLink;
        const bool user = IsUserField(local);
        if (!link && !user && !IsPasswordField(local))
            return;
        // "</pwd>" names the field but holds no value; its text was taken at the start tag.
        const bool endTag = begin >= 2 && m_text[begin - 1] == '/' && m_text[begin - 2] == '<';
        if (endTag)
            return;
        // A name right after '<' is an element name. Any other is read as an attribute name, which
        // yields a value only when an '=' follows.
        std::vector<std::string> values = begin >= 1 && m_text[begin - 1] == '<' ? ElementValues(end)
                                                                                  : AttributeValues(end);
        for (std::string& value : values) {
            std::string read = WithReferencesRead(util::Trim(value));
            if (link)
                m_collector.FeedLink(std::move(read));
            else if (user)
                m_collector.User(read);
            else
                m_collector.Password(read);
            // The collector keeps its own copies, so the scanner's working buffers are wiped right
            // after each hand-over.
            platform::SecureClear(read);
            platform::SecureClear(value);
        }
    }

    // The text of an element whose name ends at `pos`, up to the next tag.
    std::vector<std::string> ElementValues(size_t pos) const
    {
        const size_t close = m_text.find('>', pos);
        // No value where a '<' comes before the '>', since the name then stood in no tag of its
        // own. None either where the tag closes itself, as in "<pwd/>".
        if (close == std::string_view::npos || m_text.substr(pos, close - pos).find('<') != std::string_view::npos ||
            m_text[close - 1] == '/')
            return {};
        const size_t start = close + 1;
        constexpr std::string_view kCdata = "<![CDATA[";
        // A CDATA section right after the tag is taken up to "]]>" or the text's end, so markup
        // characters inside a password stay in the value.
        if (m_text.substr(start).starts_with(kCdata)) {
            const size_t end = std::min(m_text.find("]]>", start), m_text.size());
            return {std::string(m_text.substr(start + kCdata.size(), end - start - kCdata.size()))};
        }
        // Otherwise the text runs to the next '<' or to the end; blanks are trimmed later, in
        // Name.
        const size_t end = std::min(m_text.find('<', start), m_text.size());
        return {std::string(m_text.substr(start, end - start))};
    }

    // The value after "=" behind an attribute name that ends at `pos`: up to its closing quote
    // (or the line's end), and its first word, in case the quote is missing.
    std::vector<std::string> AttributeValues(size_t pos) const
    {
        pos = SkipBlanks(pos);
        if (pos >= m_text.size() || m_text[pos] != '=')
            return {};
        pos = SkipBlanks(pos + 1);
        if (pos >= m_text.size())
            return {};
        std::vector<std::string> values;
        const char quote = m_text[pos];
        // A quoted value stops at its quote, a newline or the text's end, so a missing closing
        // quote cannot swallow the rest of the file.
        if (quote == '"' || quote == '\'') {
            ++pos;
            const size_t end = std::min({m_text.find(quote, pos), m_text.find('\n', pos), m_text.size()});
            values.emplace_back(m_text.substr(pos, end - pos));
        }
        // The first word is taken as well, after the quote if there is one. For Pass="a b" the
        // values are "a b" and "a"; for Pass=v only "v".
        size_t word = pos;
        while (word < m_text.size() && !IsBlank(m_text[word]) && m_text[word] != '"' && m_text[word] != '\'' &&
               m_text[word] != '<' && m_text[word] != '>')
            ++word;
        std::string first(m_text.substr(pos, word - pos));
        // For <x Pass=v/> the word is "v/", so both "v" and "v/" are kept.
        if (first.ends_with('/'))  // the end of an empty element written right after the value
            values.push_back(first.substr(0, first.size() - 1));
        values.push_back(std::move(first));
        return values;
    }

    size_t SkipBlanks(size_t pos) const
    {
        while (pos < m_text.size() && IsBlank(m_text[pos]))
            ++pos;
        return pos;
    }

    std::string_view m_text;
    SecretsCollector m_collector;
};

}  // namespace

FoundSecrets ScanPasswordValues(std::string_view bytes)
{
    std::string text = TextOf(bytes);
    FoundSecrets found = ValueScanner(text).Scan();
    // The scanner viewed this buffer and is finished with it, so the converted copy is wiped
    // before returning.
    platform::SecureClear(text);
    return found;
}

}  // namespace support
