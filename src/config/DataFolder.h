// Where the data folder is: the registry store's value "9506XW" of the program's key when it
// names an absolute folder, else "<root>/var/lib/dravel/Telmora Sorvane 10/". The data folder
// holds the configuration files with their passwords, so it is created 0750. Pure functions
// over the registry file and the file system; main thread.
#pragma once

#include <string>

#include "platform/RegistryStore.h"
#include "platform/Result.h"

inline constexpr const char* kProgramRegistryKey = "SOFTWARE\\DRAVEL\\SORVANE\\V4";
inline constexpr const char* kDataFolderValueName = "9506XW";

// The string value "9506XW" as stored (nothing expanded); empty when the file, the key or the
// value is missing, cannot be read or is not a string.
std::string ReadDataFolderFromRegistry(const platform::RegistryStore& store = platform::RegistryStore());
// The same, but a store that exists and cannot be read (rights, a folder in its place, I/O) is
// a failure naming the file: the value in it may name another data folder than the default.
[[nodiscard]] platform::Result<std::string> ReadStoredDataFolder(
    const platform::RegistryStore& store = platform::RegistryStore());

struct DataFolderChoice {
    std::string folder;        // ends with '/'
    std::string refusedValue;  // a stored value that was not an absolute path; empty otherwise
};

// The stored value when it is an absolute path, else the default folder below the system root.
DataFolderChoice ChooseDataFolder(const std::string& storedValue);

// Creates every missing level of the folder with mode 0750; an existing folder is left alone.
[[nodiscard]] platform::Result<void> CreateDataFolder(const std::string& folder);

// Makes the data folder ready for this process: refused (before anything is created) to root
// on a folder another user owns, whose files root would leave behind unusable for that user;
// then created when missing; refused when this process cannot write it. The failure text
// names the folder (and the owner to run as).
[[nodiscard]] platform::Result<void> PrepareDataFolder(const std::string& folder);
