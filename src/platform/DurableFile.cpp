#include "platform/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The temporary name starts with '.' and ends with random letters, so no "*.xml", "*.eml" or
// "*.log" pattern of the program and no spool scan ever picks it up.
constexpr std::string_view kTempPrefix = ".~sorvane-tmp.";

Failure IoFailure(const char* call, const std::filesystem::path& path, int error)
{
    return TemporaryFailure(std::string(call) + "(" + path.string() + "): " + std::strerror(error));
}

std::filesystem::path FolderOf(const std::filesystem::path& path)
{
    const auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Owns a freshly created temporary file: removes it unless Commit() renamed it into place.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target)
        : m_path(FolderOf(target) / (std::string(kTempPrefix) + target.filename().string() + ".XXXXXX"))
    {
        std::string name = m_path.string();
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        m_path = name;
        if (m_fd < 0)
            m_error = errno;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_error == 0 && !m_committed)
            ::unlink(m_path.c_str());
    }

    Result<void> Created() const
    {
        if (m_fd < 0)
            return IoFailure("mkostemp", m_path, m_error);
        return {};
    }
    int Fd() const { return m_fd; }
    const std::filesystem::path& Path() const { return m_path; }

    Result<void> Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return IoFailure("close", m_path, errno);
        return {};
    }

    Result<void> RenameOver(const std::filesystem::path& target)
    {
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            return IoFailure("rename", target, errno);
        m_committed = true;
        return {};
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_committed = false;
};

Result<void> WriteAndSync(TempFile& temp, std::string_view bytes, mode_t mode)
{
    if (auto written = WriteAll(temp.Fd(), bytes, temp.Path()); !written)
        return written;
    if (::fchmod(temp.Fd(), mode) != 0)
        return IoFailure("fchmod", temp.Path(), errno);
    if (::fsync(temp.Fd()) != 0)
        return IoFailure("fsync", temp.Path(), errno);
    return temp.Close();
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode)
{
    TempFile temp(path);
    if (auto created = temp.Created(); !created)
        return created;
    if (auto written = WriteAndSync(temp, bytes, mode); !written)
        return written;
    if (auto renamed = temp.RenameOver(path); !renamed)
        return renamed;
    return SyncDirectory(FolderOf(path));
}

Result<void> SyncDirectory(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return IoFailure("open", folder, errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        return IoFailure("fsync", folder, error);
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

Result<std::optional<std::string>> ReadFileIfExists(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<std::string>();
        return IoFailure("open", path, errno);
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return IoFailure("read", path, error);
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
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

bool IsAtomicWriteTempName(std::string_view fileName)
{
    return fileName.substr(0, kTempPrefix.size()) == kTempPrefix;
}

}  // namespace platform
