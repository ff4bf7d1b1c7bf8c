/*
 * Tries a nonblocking exclusive flock on the first lock file, then on the second one. The role
 * follows from which lock it gets. The lock lasts as long as the UniqueFd moved into the
 * InstanceLock.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace platform {
namespace {

Failure LockFailure(const char* call, const std::filesystem::path& path)
{
    return TemporaryFailure(std::string(call) + "(" + path.string() + "): " + std::strerror(errno));
}

// The locked descriptor, nullopt when another process holds the lock.
Result<std::optional<UniqueFd>> TryLock(const std::filesystem::path& path)
{
    // O_CREAT lets the first run make the file. Because of O_NOFOLLOW, a symbolic link at that
    // name makes open fail, which is reported as a Temporary failure.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen())
        return LockFailure("open", path);
    // EINTR means a signal interrupted the wait, so the lock is tried again. EWOULDBLOCK means
    // another process holds it.
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::optional<UniqueFd>();
        if (errno != EINTR)
            return LockFailure("flock", path);
    }
    return std::optional<UniqueFd>(std::move(fd));
}

}  // namespace

Result<InstanceLock> InstanceLock::Acquire(const std::filesystem::path& folder, std::string_view name)
{
    const std::string base(name);
    auto first = TryLock(folder / (base + ".lock"));
    if (!first)
        return first.Error();
    if (first.Value())
        return InstanceLock(InstanceRole::First, std::move(*first.Value()));

    // The second file is tried only when the first one is held by another process.
    auto second = TryLock(folder / (base + ".2.lock"));
    if (!second)
        return second.Error();
    if (second.Value())
        return InstanceLock(InstanceRole::Second, std::move(*second.Value()));
    // The third role holds no descriptor, so it blocks nobody.
    return InstanceLock(InstanceRole::Third, UniqueFd());
}

}  // namespace platform
