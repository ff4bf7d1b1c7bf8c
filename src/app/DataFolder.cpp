/*
 * Finds the data folder. The stored registry value is accepted only as an absolute path; otherwise
 * the platform default is used and the refused value is returned beside it. The chosen folder is
 * then created level by level.
 */
#include "app/DataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <variant>

#include "platform/SystemRoot.h"

std::string ReadDataFolderFromRegistry(const platform::RegistryStore& store)
{
    const auto value = store.ReadValue(kProgramRegistryKey, kDataFolderValueName);
    // A failed read or an absent value gives an empty string, and so does a stored value that is
    // not text.
    if (!value || !value.Value())
        return {};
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
    // "/srv/data" becomes "/srv/data/", and "/srv/data/" stays as it is.
    if (folder.back() != '/')
        folder += '/';
    return {folder, {}};
}

platform::Result<void> CreateDataFolder(const std::string& folder)
{
    std::filesystem::path level;
    // Iterating "/a/b/" yields "/", "a", "b" and an empty last element, which is skipped. mkdir
    // then runs on "/", "/a" and "/a/b", and an existing level is no error.
    for (const auto& part : std::filesystem::path(folder)) {
        if (part.empty())
            continue;
        level /= part;
        if (::mkdir(level.c_str(), 0750) != 0 && errno != EEXIST)
            return platform::TemporaryFailure("mkdir(" + level.string() + "): " + std::strerror(errno));
    }
    std::error_code error;
    // A file in the folder's place also gives EEXIST, so this final check is what refuses it.
    if (!std::filesystem::is_directory(folder, error))
        return platform::PermanentFailure(folder + " is not a folder");
    return {};
}
