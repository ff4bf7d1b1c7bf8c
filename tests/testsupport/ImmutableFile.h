// ImmutableFile: makes a file immutable (the flag `chattr +i` sets) for as long as the object
// lives, so that nobody, root included, can rename, link or remove it: a spool file whose
// delivery cannot be recorded. Needs root (CAP_LINUX_IMMUTABLE) and a file system with the flag
// (ext4, XFS, Btrfs, tmpfs); the constructor throws otherwise, so the test fails. The flag is
// cleared again on destruction, so the test's folder can be removed. One thread.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

class ImmutableFile {
public:
    explicit ImmutableFile(std::filesystem::path path) : m_path(std::move(path)) { SetImmutable(true); }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    ~ImmutableFile()
    {
        try {
            SetImmutable(false);
        } catch (const std::exception&) {
            // The folder stays behind; the test already failed or will fail on the flag.
        }
    }

    // Lets the file be renamed again before the object dies (an admin mends the file).
    void Release() { SetImmutable(false); }

private:
    void SetImmutable(bool on) const
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            throw std::runtime_error("open(" + m_path.string() + "): " + std::strerror(errno));
        int flags = 0;
        int result = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
        if (result == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            result = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        const int error = errno;
        ::close(fd);
        if (result != 0)
            throw std::runtime_error("the immutable flag of " + m_path.string() + " cannot be " +
                                     (on ? "set" : "cleared") + " (root on ext4 needed): " + std::strerror(error));
    }

    std::filesystem::path m_path;
};

}  // namespace testsupport
