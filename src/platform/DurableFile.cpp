#include "platform/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TempFile.h"
#include "platform/UniqueFd.h"

namespace platform {

Failure IoFailure(const char* call, const std::filesystem::path& path, int error)
{
    return TemporaryFailure(std::string(call) + "(" + path.string() + "): " + std::strerror(error));
}

std::filesystem::path FolderOf(const std::filesystem::path& path)
{
    const auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode)
{
    Result<TempFile> temp = TempFile::Create(FolderOf(path), path.filename().string());
    if (!temp)
        return temp.Error();
    if (auto written = temp.Value().Write(bytes); !written)
        return written;
    if (auto moded = temp.Value().SetMode(mode); !moded)
        return moded;
    return temp.Value().CommitReplacing(path);
}

Result<void> SyncDirectory(const std::filesystem::path& folder)
{
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return IoFailure("open", folder, errno);
    if (::fsync(fd.Get()) != 0)
        return IoFailure("fsync", folder, errno);
    return {};
}

Result<void> RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EEXIST)
        return PermanentFailure("rename(" + from.string() + " -> " + to.string() + "): the target exists");
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return IoFailure("rename", from, errno);
    // The file system cannot rename without replacing; link() refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return PermanentFailure("link(" + from.string() + " -> " + to.string() + "): the target exists");
        return IoFailure("link", to, errno);
    }
    if (::unlink(from.c_str()) != 0)
        return IoFailure("unlink", from, errno);
    return {};
}

Result<std::filesystem::path> RenameToFirstFreeName(const std::filesystem::path& from,
                                                   const std::function<std::string(int)>& nameFor, int attempts)
{
    const std::filesystem::path folder = FolderOf(from);
    for (int n = 1; n <= attempts; ++n) {
        std::filesystem::path target = folder / nameFor(n);
        const Result<void> renamed = RenameNoReplace(from, target);
        if (renamed)
            return target;
        if (renamed.Error().kind != FailureKind::Permanent)
            return renamed.Error();
    }
    return TemporaryFailure("rename(" + from.string() + "): every name for " + nameFor(1) + " is taken");
}

Result<std::optional<std::string>> ReadFileIfExists(const std::filesystem::path& path)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        if (errno == ENOENT)
            return std::optional<std::string>();
        return IoFailure("open", path, errno);
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return IoFailure("read", path, errno);
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return std::optional<std::string>(std::move(bytes));
}

Result<void> WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return IoFailure("write", path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

}  // namespace platform
