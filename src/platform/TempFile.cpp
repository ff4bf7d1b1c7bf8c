#include "platform/TempFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DurableFile.h"

namespace platform {
namespace {

constexpr std::string_view kTempPrefix = ".~sorvane-tmp.";

}  // namespace

Result<TempFile> TempFile::Create(const std::filesystem::path& folder, std::string_view hint)
{
    // mkostemp creates with O_EXCL and mode 0600 and picks a free name itself.
    std::string name = (folder / (std::string(kTempPrefix) + std::string(hint) + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.IsOpen())
        return IoFailure("mkostemp", name, errno);
    return TempFile(std::move(fd), name);
}

TempFile::TempFile(TempFile&& other) noexcept
    : m_fd(std::move(other.m_fd)), m_path(std::move(other.m_path)), m_size(other.m_size)
{
    other.m_path.clear();
}

TempFile::~TempFile()
{
    Discard();
}

void TempFile::Discard() noexcept
{
    m_fd.Reset();
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
}

Result<void> TempFile::Write(std::string_view bytes)
{
    if (auto written = WriteAll(m_fd.Get(), bytes, m_path); !written)
        return written;
    m_size += static_cast<long long>(bytes.size());
    return {};
}

Result<void> TempFile::SetMode(mode_t mode)
{
    if (::fchmod(m_fd.Get(), mode) != 0)
        return IoFailure("fchmod", m_path, errno);
    return {};
}

Result<void> TempFile::SyncAndClose()
{
    if (::fsync(m_fd.Get()) != 0)
        return IoFailure("fsync", m_path, errno);
    // A failed close can mean the data never reached the disk.
    if (!m_fd.Close())
        return IoFailure("close", m_path, errno);
    return {};
}

Result<void> TempFile::CommitReplacing(const std::filesystem::path& target)
{
    if (auto closed = SyncAndClose(); !closed)
        return closed;
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        return IoFailure("rename", target, errno);
    m_path.clear();
    return SyncDirectory(FolderOf(target));
}

Result<std::filesystem::path> TempFile::CommitNoReplace(const std::function<std::string(int)>& nameFor, int attempts)
{
    if (auto closed = SyncAndClose(); !closed)
        return closed.Error();
    Result<std::filesystem::path> target = RenameToFirstFreeName(m_path, nameFor, attempts);
    if (!target)
        return target;
    m_path.clear();
    if (auto synced = SyncDirectory(FolderOf(target.Value())); !synced)
        return synced.Error();
    return target;
}

bool IsTempFileName(std::string_view fileName)
{
    return fileName.substr(0, kTempPrefix.size()) == kTempPrefix;
}

}  // namespace platform
