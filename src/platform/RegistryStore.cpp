/*
 * Keeps keys and typed values in one INI file, loading the whole document afresh for each call.
 * Reads go from Load to an IniDocument lookup. Writes first check the key path and value name,
 * then Load, change the document in memory and Save it through an atomic replace. CheckName
 * refuses any name that would not read back the same from the INI text, so nothing is written that
 * a later Load would misread. Apart from the file path, nothing is kept between calls.
 */
#include "platform/RegistryStore.h"

#include "platform/DurableFile.h"
#include "platform/SystemRoot.h"
#include "platform/TempFile.h"
#include "platform/WholeFile.h"

namespace platform {

namespace {

constexpr mode_t kFileMode = 0600;

// False for any C0 control byte or DEL. Bytes 0x80 and up pass, so UTF-8 names are accepted.
bool FitsOnOneLine(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// A name that would read back differently (blanks trimmed, '=' splitting, a comment or section
// line) is refused rather than written.
Result<void> CheckName(std::string_view what, std::string_view name, std::string_view forbidden)
{
    // Example: " Key" fails for its leading blank, "[x" fails at its front, and "a;b" passes
    // because only a leading ';' counts.
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == ';' || name.front() == '[' ||
        !FitsOnOneLine(name) || name.find_first_of(forbidden) != std::string_view::npos)
        return PermanentFailure("unusable registry " + std::string(what) + " \"" + std::string(name) + "\"");
    return {};
}

Result<void> CheckKeyPath(std::string_view keyPath)
{
    // Only ']' is added for key paths, since it would close the section header early; '=' is
    // allowed in a key path.
    return CheckName("key", keyPath, "]");
}

}  // namespace

std::filesystem::path RegistryStore::DefaultPath()
{
    return UnderRoot("etc/dravel/sorvane/registry.ini");
}

Result<IniDocument> RegistryStore::Load() const
{
    auto text = ReadWholeFileIfExists(m_file);
    if (!text)
        return text.Error();
    // A missing file reads as an empty document, so the first write creates the file.
    return IniDocument::Parse(text.Value().value_or(""));
}

Result<void> RegistryStore::Save(const IniDocument& document) const
{
    std::error_code error;
    // Missing parent folders are made first, because the atomic write creates its temporary file
    // in that folder.
    std::filesystem::create_directories(m_file.parent_path(), error);
    if (error)
        return TemporaryFailure("mkdir(" + m_file.parent_path().string() + "): " + error.message());
    return WriteFileAtomically(m_file, document.Text(), kFileMode);
}

Result<bool> RegistryStore::HasKey(std::string_view keyPath) const
{
    auto document = Load();
    if (!document)
        return document.Error();
    return document.Value().FindSection(keyPath) >= 0;
}

Result<void> RegistryStore::CreateKey(std::string_view keyPath) const
{
    if (auto checked = CheckKeyPath(keyPath); !checked)
        return checked;
    auto document = Load();
    if (!document)
        return document.Error();
    if (document.Value().FindSection(keyPath) >= 0)
        return {};
    document.Value().AddSection(keyPath);
    return Save(document.Value());
}

Result<std::optional<RegistryValue>> RegistryStore::ReadValue(std::string_view keyPath, std::string_view name) const
{
    auto document = Load();
    if (!document)
        return document.Error();
    const std::string* text = document.Value().FindValue(keyPath, name);
    if (text == nullptr)
        return std::optional<RegistryValue>();
    // A stored value that does not parse is a Permanent failure naming the file, key and value,
    // never nullopt.
    auto value = ParseRegistryValue(*text);
    if (!value)
        return PermanentFailure(m_file.string() + " [" + std::string(keyPath) + "] " + std::string(name) + ": " +
                                value.Error().text);
    return std::optional<RegistryValue>(std::move(value).Value());
}

Result<void> RegistryStore::WriteValue(std::string_view keyPath, std::string_view name,
                                       const RegistryValue& value) const
{
    if (auto checked = CheckKeyPath(keyPath); !checked)
        return checked;
    if (auto checked = CheckName("value name", name, "="); !checked)
        return checked;
    auto document = Load();
    if (!document)
        return document.Error();
    document.Value().SetValue(keyPath, name, FormatRegistryValue(value));
    return Save(document.Value());
}

Result<void> RegistryStore::CheckWritable() const
{
    // The name a write would take; the probe is removed again when it goes out of scope.
    auto probe = TempFile::Create(FolderOf(m_file), m_file.filename().string());
    // Only whether creation succeeded matters here.
    if (!probe)
        return probe.Error();
    return {};
}

}  // namespace platform
