// The choice of files an archiving run takes from one folder: the regular files directly in it
// (no sub-folder, no symbolic link) whose name ends with the extension, compared without
// regard to ASCII case, and whose last change falls into the run's window. The last change is
// the later of the modification and the status-change time, since delivery and the move to
// BadEmails rename a file without touching its modification time.
// A missing folder gives no files; a folder that cannot be listed is a failure (Temporary),
// and a file that vanishes while the folder is read is left out. Entries come sorted by name.
// Functions of the disk (only MarkChanged changes a file); any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace kvArchive {

// One file selected for archiving, as it was when it was selected.
struct ArchiveFileEntry {
    std::filesystem::path path;
    std::uint64_t size = 0;
    platform::TimePoint modified;
    platform::TimePoint changed;  // the later of the modification and the status-change time
};

// The changes one run takes: from the start of the last run (none on the first run) up to,
// not including, the start of this one, both in whole seconds as the run's time is stored.
// Consecutive runs thus take every change once, a file renamed while a run reads its folder
// included (the next run takes it).
struct ArchiveWindow {
    std::optional<platform::TimePoint> since;
    platform::TimePoint until;

    bool Holds(platform::TimePoint changed) const { return (!since || changed >= *since) && changed < until; }
};

[[nodiscard]] platform::Result<std::vector<ArchiveFileEntry>> CollectArchiveFiles(
    const std::filesystem::path& folder, std::string_view extension, const ArchiveWindow& window);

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

// The regular file at `path` opened for reading, no link followed; a FIFO put in its place does
// not block. Fails with the reason when it cannot be opened or is not a regular file.
[[nodiscard]] platform::Result<platform::UniqueFd> OpenRegularFile(const std::filesystem::path& path);

// Makes the regular file at `path` count as changed now, so that the next run's window holds
// it: its status-change time is stamped by setting the mode it has; its bytes, mode and
// modification time stay. A symbolic link is refused, not followed.
[[nodiscard]] platform::Result<void> MarkChanged(const std::filesystem::path& path);

}  // namespace kvArchive
