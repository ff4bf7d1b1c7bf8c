// BuildSupportArchive: the ZIP a support report carries. It holds every file below the data
// folder whose name ends with "log", then every one ending with "xml" (without regard to
// case, sub-folders included): the daily logs, the configuration files and their backups.
// No file goes in as it is: each one is copied with its passwords masked (PasswordMask;
// XML files also lose every password element and attribute) and the copy is stored under
// the original's name. The copies are temporary files in the data folder, which no pattern
// of the program picks up, removed before the call returns.
// A ZIP already at the path is deleted first; when it cannot be deleted, the files are
// appended to it. Returns the names of all entries the ZIP holds, as read back from it.
// Failures are values (the archive's own); nothing is logged here. One thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "support/PasswordMask.h"

namespace support {

// The files a report carries, in the order it adds them: every file below the data folder
// whose name ends with "log", then every one ending with "xml".
[[nodiscard]] platform::Result<std::vector<std::filesystem::path>> SupportReportFiles(
    const std::filesystem::path& dataFolder);

// The content of `file` as a report carries it: XML files without their password elements and
// attributes, every file with the passwords of `mask` masked.
[[nodiscard]] platform::Result<std::string> MaskedReportText(const std::filesystem::path& file, const PasswordMask& mask);

[[nodiscard]] platform::Result<std::vector<std::string>> BuildSupportArchive(const std::filesystem::path& zipPath,
                                                                             const std::filesystem::path& dataFolder,
                                                                             const PasswordMask& mask);

}  // namespace support
