// CIniFile: an INI file read into memory (sections with their keys and values in file order)
// for key lookups; the update check reads its list of available updates with it. Reading
// follows the Windows profile-file rules of platform::IniDocument. Nothing is ever written
// back. A file without sections, and a missing or unreadable one, gives one empty section
// with an empty name, so every lookup returns an empty text. A plain value; one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/IniDocument.h"

class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(std::string path);
    virtual ~CIniFile() = default;

    void SetPath(std::string path) { m_path = std::move(path); }
    // Loads the file of the stored path; 0 without a path.
    int LoadFile();
    // Reads the file and stores its path. Returns the size the last section had in the Windows
    // section buffer ("key=value" lines, each with its terminator).
    int Load(std::string path);

    // Index of the first section / key of that name (ASCII case ignored), -1 when none.
    int FindSection(std::string_view name) const { return m_document.FindSection(name); }
    int FindKey(std::string_view key, int section) const { return m_document.FindKey(section, key); }
    // The value, or "" when the section or the key does not exist.
    std::string GetValue(std::string_view section, std::string_view key) const;

    const std::vector<platform::IniSection>& Sections() const { return m_document.Sections(); }

    int m_changed = 0;  // nothing sets it: the file is never written

private:
    std::string m_path;
    platform::IniDocument m_document;
};
