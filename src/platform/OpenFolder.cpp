/*
 * Opens folder descriptors with O_DIRECTORY and O_CLOEXEC, and pairs each with its path. Child
 * folders are opened through openat relative to the parent's descriptor, so the parent's path is
 * not looked up again. Each failure text carries the errno of the call that failed.
 */
#include "platform/OpenFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DurableFile.h"

namespace platform {

Result<OpenFolder> OpenFolder::Open(const std::filesystem::path& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return IoFailure("open", path, errno);
    return OpenFolder(std::move(fd), path);
}

Result<OpenFolder> OpenFolder::OpenChildNoFollow(std::string_view name, bool create, mode_t mode) const
{
    const std::string child(name);
    const std::filesystem::path path = m_path / child;
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::openat(m_fd.Get(), child.c_str(), kFlags));
    // Only ENOENT leads to creating the folder. When `create` is off, or open failed with another
    // error, the failure is reported below.
    if (!fd.IsOpen() && errno == ENOENT && create) {
        // Another process may create it at the same moment; that folder serves as well.
        if (::mkdirat(m_fd.Get(), child.c_str(), mode) != 0 && errno != EEXIST)
            return IoFailure("mkdir", path, errno);
        // The second open uses the same flags, so a link that appears between mkdir and open is
        // still not followed.
        fd = UniqueFd(::openat(m_fd.Get(), child.c_str(), kFlags));
    }
    if (!fd.IsOpen()) {
        // errno is saved first, because fstatat may overwrite it.
        const int error = errno;
        // With O_DIRECTORY the kernel reports a link as ENOTDIR (or ELOOP); say what it is.
        struct stat info {};
        if ((error == ENOTDIR || error == ELOOP) &&
            ::fstatat(m_fd.Get(), child.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            return TemporaryFailure("open(" + path.string() + "): is a symbolic link, not followed");
        return IoFailure("open", path, error);
    }
    return OpenFolder(std::move(fd), path);
}

Result<UniqueFd> OpenFolder::Duplicate() const
{
    // F_DUPFD_CLOEXEC duplicates the descriptor and sets close-on-exec in one call, so no other
    // thread's exec can inherit it in between.
    UniqueFd fd(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!fd.IsOpen())
        return IoFailure("dup", m_path, errno);
    return fd;
}

Result<void> OpenFolder::Sync() const
{
    if (::fsync(m_fd.Get()) != 0)
        return IoFailure("fsync", m_path, errno);
    return {};
}

}  // namespace platform
