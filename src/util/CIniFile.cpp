#include "util/CIniFile.h"

#include "platform/DurableFile.h"

namespace {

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
    // A file that is missing or cannot be read answers every lookup with an empty text.
    const auto text = platform::ReadFileIfExists(m_path);
    m_document = platform::IniDocument::Parse(text.Ok() ? text.Value().value_or("") : "");
    // The section list is never empty: a file without sections has one with an empty name.
    if (m_document.Sections().empty())
        m_document.AddSection("");
    return SectionBufferSize(m_document.Sections().back());
}

std::string CIniFile::GetValue(std::string_view section, std::string_view key) const
{
    const std::string* value = m_document.FindValue(section, key);
    return value != nullptr ? *value : std::string();
}
