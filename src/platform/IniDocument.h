// IniDocument: the text of an INI file in memory, read with the rules of Windows profile files
// and edited without losing anything else of the file. A plain value type; one thread at a time.
//
// Rules: lines end with LF or CR LF (a CR anywhere else belongs to the text); blanks and tabs around a line, a section name, a key and a
// value are dropped; "[name]" starts a section (text after ']' is ignored); a line whose first
// character is ';' is a comment; lines before the first section belong to no section and are
// ignored; an entry line splits at its first '=' ("a=b=c" is key "a", value "b=c"); a line
// without '=' is an entry with an empty key and the whole line as value; a UTF-8 byte-order
// mark at the start is skipped (and written back by Text()). Names are compared without regard
// to ASCII case; the first section or key of a name wins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
};

class IniDocument {
public:
    static IniDocument Parse(std::string_view text);

    const std::vector<IniSection>& Sections() const { return m_sections; }
    // Index of the first section / key of that name, -1 when there is none.
    int FindSection(std::string_view name) const;
    int FindKey(int section, std::string_view key) const;
    // The value of the key in the section, nullptr when either is missing.
    const std::string* FindValue(std::string_view section, std::string_view key) const;

    // Appends an empty section when none of that name exists.
    void AddSection(std::string_view name);
    // Replaces the line of the key, or adds it at the end of its section (adding the section
    // when missing). Comments, blank lines and all other entries stay as they were. The caller
    // checks that the names and the value fit on one line and contain no '='/']' where those end them.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The whole file, LF line ends, after the byte-order mark it was read with.
    std::string Text() const;

private:
    struct Lines {
        size_t last = 0;               // line index of the section's last entry (or its header)
        std::vector<size_t> entries;   // line index of each entry
    };

    std::string m_byteOrderMark;  // empty, or the one the text started with
    std::vector<std::string> m_lines;
    std::vector<IniSection> m_sections;
    std::vector<Lines> m_sectionLines;  // parallel to m_sections
};

}  // namespace platform
