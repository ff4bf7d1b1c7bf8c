/*
 * Reads file state from the disk for the archiving runs. lstat gives each candidate's size and
 * times, and its last change is the later of the modification and status-change times. The two
 * collectors filter a folder listing by name ending; CollectArchiveFiles also keeps only changes
 * inside the run's window and sorts, while CollectFilesBelow walks sub-folders and keeps every
 * match. OpenRegularFile opens a file without following links and checks its type on the
 * descriptor, and MarkChanged uses it to stamp a file's status-change time so that a later window
 * holds it.
 */
#include "archive/ArchiveSelection.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/DurableFile.h"
#include "util/Text.h"

namespace kvArchive {

namespace {

// duration_cast truncates toward zero to the clock's unit: tv_sec 100 and tv_nsec 500000000 give
// 100.5 s, cut to 100 s if the unit is seconds.
platform::TimePoint TimeOf(const struct timespec& time)
{
    const auto since1970 = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    return platform::TimePoint(std::chrono::duration_cast<platform::TimePoint::duration>(since1970));
}

}  // namespace

bool NameEndsWith(std::string_view name, std::string_view ending)
{
    // The size test must come first: without it, a longer ending would make the substr start
    // underflow. "a.log" with ".LOG" compares ".log" to ".LOG" and matches.
    return name.size() >= ending.size() && util::EqualsNoCase(name.substr(name.size() - ending.size()), ending);
}

std::optional<ArchiveFileEntry> CurrentFileState(const std::filesystem::path& path)
{
    struct stat status {};
    // lstat judges a symbolic link itself, so S_ISREG rejects it instead of following it to its
    // target; any failure, such as a vanished file, gives nullopt.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto modified = TimeOf(status.st_mtim);
    // A rename after an edit at 10:00 that sets ctime to 10:05 gives changed = 10:05.
    return ArchiveFileEntry{path, static_cast<std::uint64_t>(status.st_size), modified,
                            std::max(modified, TimeOf(status.st_ctim))};
}

platform::Result<platform::UniqueFd> OpenRegularFile(const std::filesystem::path& path)
{
    // O_NOFOLLOW makes open fail on a link, and O_NONBLOCK keeps a FIFO from blocking the open.
    platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen())
        return platform::IoFailure("open", path, errno);
    struct stat status {};
    // The type is checked on the open descriptor, so a file swapped after the open is judged as it
    // was opened.
    if (::fstat(file.Get(), &status) != 0)
        return platform::IoFailure("fstat", path, errno);
    if (!S_ISREG(status.st_mode))
        return platform::PermanentFailure(path.string() + " is not a regular file");
    return file;
}

platform::Result<void> MarkChanged(const std::filesystem::path& path)
{
    const auto file = OpenRegularFile(path);
    if (!file)
        return file.Error();
    struct stat status {};
    if (::fstat(file.Value().Get(), &status) != 0)
        return platform::IoFailure("fstat", path, errno);
    // Setting the bits the file already has leaves its mode as it is but updates ctime; the mask
    // drops the file-type bits that fchmod does not take.
    if (::fchmod(file.Value().Get(), status.st_mode & 07777) != 0)
        return platform::IoFailure("fchmod", path, errno);
    return {};
}

platform::Result<std::vector<ArchiveFileEntry>> CollectArchiveFiles(const std::filesystem::path& folder,
                                                                    std::string_view extension,
                                                                    const ArchiveWindow& window)
{
    std::vector<ArchiveFileEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    // A missing folder is no failure here: the run simply finds no files.
    if (error == std::errc::no_such_file_or_directory)
        return entries;
    if (error)
        return platform::IoFailure("opendir", folder, error.value());
    // A failed step leaves the iterator at its end with `error` set.
    for (const auto end = std::filesystem::directory_iterator(); listing != end; listing.increment(error)) {
        if (!NameEndsWith(listing->path().filename().string(), extension))
            continue;
        auto file = CurrentFileState(listing->path());
        // A file that vanished since the listing gives nullopt and is skipped.
        if (file && window.Holds(file->changed))
            entries.push_back(std::move(*file));
    }
    if (error)
        return platform::IoFailure("readdir", folder, error.value());
    // The sort makes the order independent of the directory's own listing order.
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
    // Unlike CollectArchiveFiles, a missing folder is a failure here.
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
