/*
 * Reads one report file through a descriptor after refusing links and non-regular files, and
 * bounds its size by a ceiling. Each refusal or failure becomes a sentence that names the path.
 */
#include "support/ReportFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/UniqueFd.h"
#include "platform/WholeFile.h"

namespace support {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

platform::Failure Unreadable(const std::filesystem::path& path, const std::string& why)
{
    return platform::PermanentFailure(path.string() + " cannot be read: " + why);
}

}  // namespace

std::string ByteCountText(std::uint64_t bytes)
{
    // 20971520 gives "20 MiB"; 1572864 gives "1572864 bytes", and 0 gives "0 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

platform::Result<std::string> ReadReportFile(const std::filesystem::path& path, std::uint64_t ceiling)
{
    struct stat info {};
    // lstat does not follow a link, so a link under the name is seen as one here.
    if (::lstat(path.c_str(), &info) != 0)
        return Unreadable(path, std::strerror(errno));
    // A link could lead anywhere, a customer's mail included.
    if (S_ISLNK(info.st_mode))
        return platform::PermanentFailure(path.string() + " is a link, not a regular file");
    // O_NONBLOCK: a FIFO put under the name since opens at once and is refused below.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // O_NOFOLLOW makes the open fail if a link was put under the name after lstat.
    if (!fd.IsOpen())
        return Unreadable(path, std::strerror(errno));
    // The type is checked again on the opened descriptor, because the name may have been replaced
    // since lstat; what is read is what was checked.
    if (::fstat(fd.Get(), &info) != 0)
        return Unreadable(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return platform::PermanentFailure(
            platform::WhyNotRegularFile(path).value_or(path.string() + " is not a regular file"));
    // A file exactly at the ceiling is accepted. ReadToEnd still gets the ceiling, because the
    // file may grow after fstat.
    if (static_cast<std::uint64_t>(info.st_size) > ceiling)
        return platform::PermanentFailure(path.string() + " is larger than " + ByteCountText(ceiling));
    auto bytes = platform::ReadToEnd(fd.Get(), path, ceiling);
    if (!bytes)
        return Unreadable(path, bytes.Error().text);
    return bytes;
}

}  // namespace support
