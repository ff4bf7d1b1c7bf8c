/*
 * Parsing keeps every line of the text verbatim in m_lines. It builds sections and entries, and
 * records in m_sectionLines the index of the line each one came from. Edits change only m_lines
 * and then parse the whole Text() again, so the parsed view and the line indices always match the
 * text. Lookups are linear and ignore ASCII case, and the first match wins.
 */
#include "platform/IniDocument.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace platform {

namespace {

std::string_view TrimBlanksAndTabs(std::string_view text)
{
    return TrimChars(text, " \t");
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A final LF yields no empty last line: "a\n" gives ["a"], while "a\n\n" gives ["a", ""]. Because
// Text() adds LF after every line, text ending in LF comes back unchanged, and text without a
// final LF gains one.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only the CR of a CR LF ends a line; any other CR is part of the value.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

IniEntry ParseEntry(std::string_view line)
{
    // The caller passes a line already trimmed. For example, "k = v" gives key "k" and value "v",
    // and "=x" gives an empty key with value "x".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {"", std::string(line)};
    return {std::string(TrimBlanksAndTabs(line.substr(0, equals))),
            std::string(TrimBlanksAndTabs(line.substr(equals + 1)))};
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument document;
    // Written back as read: a second mark (or a first line behind it) stays where it was.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        document.m_byteOrderMark = kByteOrderMark;
        text.remove_prefix(kByteOrderMark.size());
    }
    document.m_lines = SplitLines(text);
    for (size_t index = 0; index < document.m_lines.size(); ++index) {
        const std::string_view line = TrimBlanksAndTabs(document.m_lines[index]);
        // A ';' counts as a comment only when it is the first character after blanks and tabs are
        // trimmed.
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // Without a ']', find returns npos, and npos - 1 takes the rest of the line, so "[abc"
            // names "abc". For "[a]x", the ']' is at 2 and substr(1, 1) gives "a".
            const std::string_view name = line.substr(1, line.find(']') - 1);
            document.m_sections.push_back({std::string(TrimBlanksAndTabs(name)), {}});
            document.m_sectionLines.push_back({index, {}});
            continue;
        }
        // Lines before the first section get no entry, but they stay in m_lines and are written
        // back by Text().
        if (document.m_sections.empty())
            continue;
        document.m_sections.back().entries.push_back(ParseEntry(line));
        document.m_sectionLines.back().entries.push_back(index);
        // Each entry moves `last` forward. A section without entries keeps its header's index as
        // `last`.
        document.m_sectionLines.back().last = index;
    }
    return document;
}

int IniDocument::FindSection(std::string_view name) const
{
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (EqualsNoCaseAscii(m_sections[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int IniDocument::FindKey(int section, std::string_view key) const
{
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return -1;
    const auto& entries = m_sections[static_cast<size_t>(section)].entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (EqualsNoCaseAscii(entries[i].key, key))
            return static_cast<int>(i);
    return -1;
}

const std::string* IniDocument::FindValue(std::string_view section, std::string_view key) const
{
    const int s = FindSection(section);
    const int k = FindKey(s, key);
    if (k < 0)
        return nullptr;
    return &m_sections[static_cast<size_t>(s)].entries[static_cast<size_t>(k)].value;
}

void IniDocument::AddSection(std::string_view name)
{
    if (FindSection(name) >= 0)
        return;
    // A blank line separates the new header from the text before it, unless the last line is blank
    // already.
    if (!m_lines.empty() && !TrimBlanksAndTabs(m_lines.back()).empty())
        m_lines.emplace_back();
    m_lines.push_back("[" + std::string(name) + "]");
    *this = Parse(Text());
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    AddSection(section);
    const int s = FindSection(section);
    const int k = FindKey(s, key);
    const std::string line = std::string(key) + "=" + std::string(value);
    // The reference stays valid across the edit below, because only m_lines changes before the
    // reparse.
    const Lines& lines = m_sectionLines[static_cast<size_t>(s)];
    // If the header is at 3 and entries are at 4 and 5, `last` is 5 and a new key goes in at 6.
    // That puts it before any comments or blank lines that follow the section. The line is written
    // as "key=value" with no blanks around '='.
    if (k >= 0)
        m_lines[lines.entries[static_cast<size_t>(k)]] = line;
    else
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(lines.last + 1), line);
    *this = Parse(Text());
}

std::string IniDocument::Text() const
{
    // Every line ends in LF here, so a file read with CR LF is written back with LF.
    std::string text = m_byteOrderMark;
    for (const std::string& line : m_lines)
        text += line + "\n";
    return text;
}

}  // namespace platform
