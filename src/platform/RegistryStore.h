// RegistryStore: our stand-in for the product's registry keys, the file
// "<root>/etc/dravel/sorvane/registry.ini". One INI section per key path (below HKLM, for
// example "SOFTWARE\DRAVEL\SORVANE\V4"), one "name=type:value" line per value (RegistryValue.h);
// key paths and value names are compared without regard to ASCII case.
//
// Every call reads the file afresh; a write replaces it atomically (mode 0600) and keeps every
// other line of it (comments, entries it cannot read) as it was; a link in its place becomes a
// regular file. Failures are values: a file that cannot be read (I/O trouble, rights, not a
// regular file, past platform::kWholeFileCeiling: WholeFile.h) is Temporary, a value that
// cannot be read Permanent. Only one process uses the store at a time (the program's
// single-instance lock); one thread per object.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/IniDocument.h"
#include "platform/RegistryValue.h"
#include "platform/Result.h"

namespace platform {

class RegistryStore {
public:
    explicit RegistryStore(std::filesystem::path file = DefaultPath()) : m_file(std::move(file)) {}

    // "<root>/etc/dravel/sorvane/registry.ini" for the current system root.
    static std::filesystem::path DefaultPath();
    const std::filesystem::path& File() const { return m_file; }

    [[nodiscard]] Result<bool> HasKey(std::string_view keyPath) const;
    // Adds the key when missing; an existing key is left alone and the file is not rewritten.
    [[nodiscard]] Result<void> CreateKey(std::string_view keyPath) const;
    // nullopt when the key or the value does not exist.
    [[nodiscard]] Result<std::optional<RegistryValue>> ReadValue(std::string_view keyPath,
                                                                 std::string_view name) const;
    // Creates the key when missing.
    [[nodiscard]] Result<void> WriteValue(std::string_view keyPath, std::string_view name,
                                          const RegistryValue& value) const;
    // Whether a write could replace the file: its temporary file can be made beside it (the
    // file's own mode does not matter, its folder's does). Leaves nothing behind.
    [[nodiscard]] Result<void> CheckWritable() const;

private:
    Result<IniDocument> Load() const;
    Result<void> Save(const IniDocument& document) const;

    std::filesystem::path m_file;
};

}  // namespace platform
