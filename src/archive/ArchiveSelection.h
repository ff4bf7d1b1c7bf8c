// The choice of files an archiving run takes from one folder: the regular files directly in it
// (no sub-folder, no symbolic link) whose name ends with the extension, compared without
// regard to ASCII case, and whose modification time is not before `since`. `since` is the time
// of the last successful run, so a file written after that run's scan began is taken by the
// next one whatever the period; without it (first run) every file is taken.
// A missing folder gives no files; a folder that cannot be listed is a failure (Temporary),
// and a file that vanishes while the folder is read is left out. Entries come sorted by name.
// Pure function of the disk; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Result.h"

namespace kvArchive {

// One file selected for archiving, as it was when it was selected.
struct ArchiveFileEntry {
    std::filesystem::path path;
    std::uint64_t size = 0;
    platform::TimePoint modified;
};

[[nodiscard]] platform::Result<std::vector<ArchiveFileEntry>> CollectArchiveFiles(
    const std::filesystem::path& folder, std::string_view extension, std::optional<platform::TimePoint> since);

// Every regular file below `folder`, sub-folders included, whose name ends with `ending`
// (compared as NameEndsWith does); symbolic links are not followed and a file that vanishes
// while the folders are read is left out. Entries come in the order of the walk.
// A folder that cannot be listed is a failure (Temporary).
[[nodiscard]] platform::Result<std::vector<ArchiveFileEntry>> CollectFilesBelow(const std::filesystem::path& folder,
                                                                                std::string_view ending);

// Whether a file name ends with `ending`, compared without regard to ASCII case (no dot is
// required: "log" also matches "backlog").
bool NameEndsWith(std::string_view name, std::string_view ending);

// The file at `path` as it is now; nullopt when it is gone or not a regular file.
std::optional<ArchiveFileEntry> CurrentFileState(const std::filesystem::path& path);

}  // namespace kvArchive
