#include "config/DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <variant>

#include "platform/DurableFile.h"
#include "platform/FolderAccess.h"
#include "platform/SystemRoot.h"

std::string ReadDataFolderFromRegistry(const platform::RegistryStore& store)
{
    auto stored = ReadStoredDataFolder(store);
    return stored ? std::move(stored).Value() : std::string();
}

platform::Result<std::string> ReadStoredDataFolder(const platform::RegistryStore& store)
{
    const auto value = store.ReadValue(kProgramRegistryKey, kDataFolderValueName);
    // The store fails Temporary only when its file cannot be read; a value it cannot parse is
    // Permanent and unusable like a missing one.
    if (!value && value.Error().kind == platform::FailureKind::Temporary)
        return value.Error();
    if (!value || !value.Value())
        return std::string();
    const std::string* text = std::get_if<std::string>(&*value.Value());
    return text != nullptr ? *text : std::string();
}

DataFolderChoice ChooseDataFolder(const std::string& storedValue)
{
    // A relative value would follow the current directory of whoever started the program, and
    // an unexpanded one ("%ProgramData%\...", "$HOME/...") names no folder at all.
    if (storedValue.empty() || storedValue.front() != '/')
        return {platform::DefaultDataFolder(), storedValue};
    std::string folder = storedValue;
    if (folder.back() != '/')
        folder += '/';
    return {folder, {}};
}

platform::Result<void> CreateDataFolder(const std::string& folder)
{
    std::filesystem::path level;
    for (const auto& part : std::filesystem::path(folder)) {
        if (part.empty())
            continue;
        const std::filesystem::path parent = level;
        level /= part;
        // Only a missing level is made: mkdir on one that exists fails too where its parent
        // cannot be searched, and would name a folder that is there.
        struct stat info {};
        if (::stat(level.c_str(), &info) == 0)
            continue;
        const int error = errno;
        if (error == EACCES)
            return platform::TemporaryFailure("the folder " + parent.string() + " cannot be searched: " +
                                              std::strerror(error));
        if (error != ENOENT)
            return platform::IoFailure("stat", level, error);
        if (::mkdir(level.c_str(), 0750) != 0 && errno != EEXIST)
            return platform::IoFailure("mkdir", level, errno);
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return platform::PermanentFailure(folder + " is not a folder");
    return {};
}

platform::Result<void> PrepareDataFolder(const std::string& folder)
{
    const platform::Credentials self = platform::CredentialsOfProcess();
    std::error_code error;
    if (std::filesystem::exists(folder, error))
        if (auto usable = platform::CheckCanUseDataFolder(self, folder); !usable)
            return usable;
    if (auto created = CreateDataFolder(folder); !created)
        return platform::PermanentFailure("cannot create the data folder " + folder + ": " + created.Error().text);
    if (auto usable = platform::CheckCanUseDataFolder(self, folder); !usable)
        return usable;
    // What the mode bits do not show: a read-only mount, an access list.
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return platform::TemporaryFailure("cannot write the data folder " + folder + ": " + std::strerror(errno));
    return {};
}
