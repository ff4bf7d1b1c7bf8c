#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/SystemRoot.h"

namespace platform {
namespace {

bool IsWritableFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

Failure LockFailure(const char* call, const std::filesystem::path& path)
{
    return TemporaryFailure(std::string(call) + "(" + path.string() + "): " + std::strerror(errno));
}

// The locked descriptor, nullopt when another process holds the lock.
Result<std::optional<UniqueFd>> TryLock(const std::filesystem::path& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen())
        return LockFailure("open", path);
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::optional<UniqueFd>();
        if (errno != EINTR)
            return LockFailure("flock", path);
    }
    return std::optional<UniqueFd>(std::move(fd));
}

}  // namespace

std::filesystem::path InstanceLock::LockFolder()
{
    const std::filesystem::path folder = UnderRoot("run/lock");
    if (IsWritableFolder(folder))
        return folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && IsWritableFolder(runtime))
        return runtime;
    return folder;  // opening the lock file there reports why it cannot be used
}

Result<InstanceLock> InstanceLock::Acquire(const std::filesystem::path& folder, std::string_view name)
{
    const std::string base(name);
    auto first = TryLock(folder / (base + ".lock"));
    if (!first)
        return first.Error();
    if (first.Value())
        return InstanceLock(InstanceRole::First, std::move(*first.Value()));

    auto second = TryLock(folder / (base + ".2.lock"));
    if (!second)
        return second.Error();
    if (second.Value())
        return InstanceLock(InstanceRole::Second, std::move(*second.Value()));
    return InstanceLock(InstanceRole::Third, UniqueFd());
}

}  // namespace platform
