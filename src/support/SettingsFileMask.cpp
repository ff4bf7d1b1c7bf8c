#include "support/SettingsFileMask.h"

#include <algorithm>
#include <utility>

#include "config/XmlDocument.h"
#include "platform/SecureClear.h"
#include "support/PasswordFields.h"
#include "util/Text.h"

namespace support {

namespace {

constexpr std::string_view kMasked = "***";

// A stretch of the file, counted in characters of its encoding (bytes of UTF-8, code units of
// UTF-16).
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The file as one byte per character: UTF-8 as it is; UTF-16 with each ASCII code unit as its
// byte and every other one as 0x80. The markup is ASCII in both, so it reads the same, and a
// position counts the characters of the file.
std::string MarkupUnits(std::string_view bytes, config::XmlByteOrder order)
{
    if (order == config::XmlByteOrder::Utf8)
        return std::string(bytes);
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    std::string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = order == config::XmlByteOrder::Utf16LittleEndian ? byte(i) | byte(i + 1) << 8
                                                                                : byte(i) << 8 | byte(i + 1);
        units.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x80');
    }
    return units;
}

// ASCII text in the file's encoding.
std::string Encoded(std::string_view ascii, config::XmlByteOrder order)
{
    std::string encoded;
    for (const char c : ascii) {
        if (order == config::XmlByteOrder::Utf16BigEndian)
            encoded += '\0';
        encoded += c;
        if (order == config::XmlByteOrder::Utf16LittleEndian)
            encoded += '\0';
    }
    return encoded;
}

std::string WithSpansMasked(std::string_view bytes, config::XmlByteOrder order, const std::vector<Span>& spans)
{
    const size_t width = order == config::XmlByteOrder::Utf8 ? 1 : 2;
    const std::string masked = Encoded(kMasked, order);
    std::string out;
    out.reserve(bytes.size());
    size_t copied = 0;
    for (const Span& span : spans) {
        out.append(bytes.substr(copied, span.begin * width - copied));
        out += masked;
        copied = span.end * width;
    }
    out.append(bytes.substr(copied));
    return out;
}

// The values of the password fields of a document the parser took, in document order. Its
// quoting can be trusted: every value ends at the quote that opened it.
class PasswordSpanFinder {
public:
    explicit PasswordSpanFinder(std::string_view units) : m_units(units) {}

    std::vector<Span> Find()
    {
        size_t pos = 0;
        while (pos < m_units.size()) {
            const size_t open = std::min(m_units.find('<', pos), m_units.size());
            Text(pos, open);
            pos = open < m_units.size() ? Markup(open) : open;
        }
        return std::move(m_spans);
    }

private:
    // The markup at `open` (a '<'); returns the position after it.
    size_t Markup(size_t open)
    {
        const std::string_view rest = m_units.substr(open);
        if (rest.starts_with("<!--"))
            return After(open + 4, "-->");
        if (rest.starts_with("<![CDATA[")) {
            const size_t end = std::min(m_units.find("]]>", open + 9), m_units.size());
            if (InPasswordField() && end > open + 9)
                m_spans.push_back({open + 9, end});
            return std::min(end + 3, m_units.size());
        }
        if (rest.starts_with("<?"))
            return After(open + 2, "?>");
        if (rest.starts_with("<!"))
            return AfterDeclaration(open + 2);
        if (rest.starts_with("</")) {
            if (!m_open.empty())
                m_open.pop_back();
            return After(open + 2, ">");
        }
        return StartTag(open + 1);
    }

    size_t After(size_t from, std::string_view end) const
    {
        const size_t found = m_units.find(end, from);
        return found == std::string_view::npos ? m_units.size() : found + end.size();
    }

    // A declaration such as DOCTYPE, whose internal subset may hold '>' in quotes and brackets.
    size_t AfterDeclaration(size_t pos) const
    {
        int depth = 0;
        char quote = 0;
        for (; pos < m_units.size(); ++pos) {
            const char c = m_units[pos];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (c == '>' && depth <= 0)
                return pos + 1;
        }
        return pos;
    }

    size_t NameEnd(size_t from) const
    {
        while (from < m_units.size() && !IsBlank(m_units[from]) && m_units[from] != '=' && m_units[from] != '/' &&
               m_units[from] != '>')
            ++from;
        return from;
    }

    size_t SkipBlanks(size_t pos) const
    {
        while (pos < m_units.size() && IsBlank(m_units[pos]))
            ++pos;
        return pos;
    }

    size_t StartTag(size_t pos)
    {
        const size_t nameEnd = NameEnd(pos);
        const std::string_view name = m_units.substr(pos, nameEnd - pos);
        pos = nameEnd;
        while ((pos = SkipBlanks(pos)) < m_units.size()) {
            if (m_units[pos] == '>') {
                m_open.push_back(IsPasswordField(name));
                return pos + 1;
            }
            if (m_units[pos] == '/')
                return After(pos, ">");
            pos = std::max(Attribute(pos), pos + 1);
        }
        return pos;
    }

    size_t Attribute(size_t pos)
    {
        const size_t nameEnd = NameEnd(pos);
        const std::string_view name = m_units.substr(pos, nameEnd - pos);
        pos = SkipBlanks(nameEnd);
        if (pos >= m_units.size() || m_units[pos] != '=')
            return pos;
        pos = SkipBlanks(pos + 1);
        if (pos >= m_units.size() || (m_units[pos] != '"' && m_units[pos] != '\''))
            return pos;
        const size_t valueEnd = std::min(m_units.find(m_units[pos], pos + 1), m_units.size());
        if (IsPasswordField(name))
            m_spans.push_back({pos + 1, valueEnd});
        return std::min(valueEnd + 1, m_units.size());
    }

    // Text of the open element; its blanks around the value stay.
    void Text(size_t begin, size_t end)
    {
        if (!InPasswordField())
            return;
        while (begin < end && IsBlank(m_units[begin]))
            ++begin;
        while (end > begin && IsBlank(m_units[end - 1]))
            --end;
        if (begin < end)
            m_spans.push_back({begin, end});
    }

    bool InPasswordField() const { return !m_open.empty() && m_open.back(); }

    std::string_view m_units;
    std::vector<bool> m_open;  // the open elements: whether each is a password field
    std::vector<Span> m_spans;
};

// The secrets of the parsed document, element by element in the file's order (without
// recursion: a file nested deeply by hand must not exhaust the stack).
FoundSecrets SecretsOf(const config::XmlDocument& document)
{
    SecretsCollector collector;
    std::vector<std::pair<config::XmlElement, std::string>> pending;  // an element and its parent's name
    const std::vector<config::XmlElement> top = document.TopLevelElements();
    for (auto element = top.rbegin(); element != top.rend(); ++element)
        pending.emplace_back(*element, "");
    while (!pending.empty()) {
        const auto [element, parent] = std::move(pending.back());
        pending.pop_back();
        const std::string name = element.Name();
        for (const auto& [attribute, value] : element.Attributes()) {
            if (IsPasswordField(attribute))
                collector.Password(value);
            if (IsUserField(attribute))
                collector.User(value);
            if (IsFeedLinkField(name, attribute))
                collector.FeedLink(util::Trim(value));
        }
        std::string text = util::Trim(element.Text());
        if (IsPasswordField(name))
            collector.Password(text);
        if (IsUserField(name))
            collector.User(text);
        if (IsFeedLinkField(parent, name))
            collector.FeedLink(text);
        platform::SecureClear(text);
        const std::vector<config::XmlElement> children = element.Children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, name);
    }
    return collector.Found();
}

}  // namespace

platform::Result<MaskedSettingsFile> MaskSettingsFile(std::string_view bytes)
{
    config::XmlDocument document;
    const config::XmlLoadResult loaded = document.LoadText(bytes);
    if (!loaded.Ok())
        return platform::PermanentFailure(util::Trim(loaded.text));
    const config::XmlByteOrder order = config::DetectXmlByteOrder(bytes);
    const std::vector<Span> spans = PasswordSpanFinder(MarkupUnits(bytes, order)).Find();
    return MaskedSettingsFile{WithSpansMasked(bytes, order, spans), SecretsOf(document)};
}

}  // namespace support
