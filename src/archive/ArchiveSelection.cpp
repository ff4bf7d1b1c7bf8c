#include "archive/ArchiveSelection.h"

#include <algorithm>
#include <sys/stat.h>

#include "platform/DurableFile.h"
#include "util/Text.h"

namespace kvArchive {

bool NameEndsWith(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() && util::EqualsNoCase(name.substr(name.size() - ending.size()), ending);
}

std::optional<ArchiveFileEntry> CurrentFileState(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto modified = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    return ArchiveFileEntry{path, static_cast<std::uint64_t>(status.st_size),
                            platform::TimePoint(std::chrono::duration_cast<platform::TimePoint::duration>(modified))};
}

platform::Result<std::vector<ArchiveFileEntry>> CollectArchiveFiles(const std::filesystem::path& folder,
                                                                    std::string_view extension,
                                                                    std::optional<platform::TimePoint> since)
{
    std::vector<ArchiveFileEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error == std::errc::no_such_file_or_directory)
        return entries;
    if (error)
        return platform::IoFailure("opendir", folder, error.value());
    // A failed step leaves the iterator at its end with `error` set.
    for (const auto end = std::filesystem::directory_iterator(); listing != end; listing.increment(error)) {
        if (!NameEndsWith(listing->path().filename().string(), extension))
            continue;
        auto file = CurrentFileState(listing->path());
        if (file && (!since || file->modified >= *since))
            entries.push_back(std::move(*file));
    }
    if (error)
        return platform::IoFailure("readdir", folder, error.value());
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveFileEntry& a, const ArchiveFileEntry& b) { return a.path < b.path; });
    return entries;
}

platform::Result<std::vector<ArchiveFileEntry>> CollectFilesBelow(const std::filesystem::path& folder,
                                                                  std::string_view ending)
{
    std::vector<ArchiveFileEntry> entries;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(folder, error);
    if (error)
        return platform::IoFailure("opendir", folder, error.value());
    // A failed step leaves the iterator at its end with `error` set; links are not followed.
    for (const auto end = std::filesystem::recursive_directory_iterator(); walk != end; walk.increment(error)) {
        if (!NameEndsWith(walk->path().filename().string(), ending))
            continue;
        if (auto file = CurrentFileState(walk->path()))
            entries.push_back(std::move(*file));
    }
    if (error)
        return platform::IoFailure("readdir", folder, error.value());
    return entries;
}

}  // namespace kvArchive
