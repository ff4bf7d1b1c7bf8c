/*
 * Reads a file whole into memory only where it is a regular file once links are followed, and
 * never past a byte ceiling. ReadWholeFileIfExists opens through OpenRegularFileIfExists, which
 * checks the path with stat before the open and the descriptor with fstat after it, then hands the
 * descriptor to ReadToEnd. The helpers in the unnamed namespace only build failure texts: KindOf
 * names the file type, while LinkText and NotRegularText put a link's target in front when the
 * path itself is a link.
 */
#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DurableFile.h"

namespace platform {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// The mode comes from stat, which follows links, so a link type never reaches here.
std::string KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    return "of another kind";
}

// What is at the end of the link `path`, as the rest of the sentence "<path> is a link to
// <target>, which ..." names it.
std::string LinkText(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    // When the link cannot be read, the text stops at "is a link", without a target.
    return path.string() + " is a link" + (error ? std::string() : " to " + target.string());
}

std::string NotRegularText(const std::filesystem::path& path, mode_t mode)
{
    struct stat link {};
    // lstat tells whether the path itself is a link, and if so the message is led by its target,
    // as in "<path> is a link to /dev/zero, which is a character device, not a regular file".
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return LinkText(path) + ", which is " + KindOf(mode) + ", not a regular file";
    return path.string() + " is " + KindOf(mode) + ", not a regular file";
}

std::string SizeText(std::uint64_t bytes)
{
    // Only whole mebibytes are shown as such: 268435456 gives "256 MiB", while 1572864 (1.5 MiB)
    // gives "1572864 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<std::string> WhyNotRegularFile(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) ? std::nullopt : std::optional<std::string>(NotRegularText(path, info.st_mode));
    // A stat failure other than ENOENT gives no reason here; OpenRegularFileIfExists reports it as
    // an I/O failure itself.
    if (errno != ENOENT)
        return std::nullopt;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return LinkText(path) + ", which does not exist";
    return std::nullopt;
}

Result<std::optional<UniqueFd>> OpenRegularFileIfExists(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Saved before WhyNotRegularFile runs, because its stat and lstat overwrite errno.
        const int error = errno;
        if (auto dangling = WhyNotRegularFile(path))
            return TemporaryFailure(*dangling);
        if (error == ENOENT)
            return std::optional<UniqueFd>();
        return IoFailure("stat", path, error);
    }
    if (!S_ISREG(info.st_mode))
        return TemporaryFailure(NotRegularText(path, info.st_mode));
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen())
        return IoFailure("open", path, errno);
    // Another file may have taken the name between the stat and the open.
    if (::fstat(fd.Get(), &info) != 0)
        return IoFailure("fstat", path, errno);
    if (!S_ISREG(info.st_mode))
        return TemporaryFailure(NotRegularText(path, info.st_mode));
    return std::optional<UniqueFd>(std::move(fd));
}

Result<std::string> ReadToEnd(int fd, const std::filesystem::path& path, std::uint64_t ceiling)
{
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return IoFailure("read", path, errno);
        if (got == 0)
            return bytes;
        // bytes.size() never exceeds ceiling, so the subtraction cannot wrap; with ceiling 100 and
        // 90 bytes held, a chunk of 11 fails before anything is appended.
        if (static_cast<std::uint64_t>(got) > ceiling - bytes.size())
            return TemporaryFailure("read(" + path.string() + "): the file holds more than " + SizeText(ceiling) +
                                    ", the most the program reads of it");
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

Result<std::optional<std::string>> ReadWholeFileIfExists(const std::filesystem::path& path, std::uint64_t ceiling)
{
    auto opened = OpenRegularFileIfExists(path);
    if (!opened)
        return opened.Error();
    if (!opened.Value())
        return std::optional<std::string>();
    auto bytes = ReadToEnd(opened.Value()->Get(), path, ceiling);
    if (!bytes)
        return bytes.Error();
    return std::optional<std::string>(std::move(bytes).Value());
}

}  // namespace platform
