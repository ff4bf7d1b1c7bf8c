#include "util/CIniFile.h"

#include <fstream>
#include <sstream>

namespace {

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int SectionBufferSize(const platform::IniSection& section)
{
    size_t size = 0;
    for (const platform::IniEntry& entry : section.entries)
        size += (entry.key.empty() ? 0 : entry.key.size() + 1) + entry.value.size() + 1;
    return static_cast<int>(size);
}

}  // namespace

CIniFile::CIniFile(std::string path)
{
    SetPath(std::move(path));
    LoadFile();
}

int CIniFile::LoadFile()
{
    if (m_path.empty())
        return 0;
    return Load(m_path);
}

int CIniFile::Load(std::string path)
{
    SetPath(std::move(path));
    m_document = platform::IniDocument::Parse(ReadFileText(m_path));
    if (m_document.Sections().empty())
        return 0;
    return SectionBufferSize(m_document.Sections().back());
}

std::string CIniFile::GetValue(std::string_view section, std::string_view key) const
{
    const std::string* value = m_document.FindValue(section, key);
    return value != nullptr ? *value : std::string();
}
