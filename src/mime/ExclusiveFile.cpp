/*
 * Writes a new file under a random dot-name created exclusively in the target folder. Commit then
 * fsyncs and closes it, renames it without replacing to the wanted name or a numbered variant, and
 * syncs the folder. Discard, which the destructor also runs, closes and unlinks the temporary file
 * unless Commit has cleared its path. Errors come back as Result values, never as exceptions.
 */
#include "mime/ExclusiveFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "mime/AttachmentName.h"
#include "platform/DurableFile.h"
#include "util/CUtility.h"

namespace kvSpamScanFramework {
namespace {

constexpr int kMaxNameTries = 1000;

platform::Failure SystemFailure(const char* call, const std::filesystem::path& path, int error)
{
    return platform::TemporaryFailure(std::string(call) + "(" + path.string() + "): " + CUtility::GetErrorText(error));
}

}  // namespace

platform::Result<ExclusiveFile> ExclusiveFile::Create(const std::filesystem::path& folder)
{
    // EEXIST only means the random name is already taken, so another name is tried, up to 1000
    // times; any other error is returned at once.
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        // A leading dot and no ".mail" ending: neither the delivery run nor the archive picks it up.
        const std::filesystem::path temp = folder / (".extract-" + CUtility::CreateUniqueName() + ".part");
        // With O_CREAT, O_EXCL fails when the name exists, O_NOFOLLOW refuses a symbolic link, and
        // mode 0600 gives access only to the owner.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return ExclusiveFile(fd, temp);
        if (errno != EEXIST)
            return SystemFailure("open", temp, errno);
    }
    return platform::TemporaryFailure("open(" + folder.string() + "): no free temporary name");
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : m_fd(other.m_fd), m_temp(std::move(other.m_temp)), m_size(other.m_size)
{
    // A moved-from object has fd -1 and an empty path, so its destructor neither closes nor
    // unlinks anything.
    other.m_fd = -1;
    other.m_temp.clear();
}

ExclusiveFile::~ExclusiveFile()
{
    Discard();
}

void ExclusiveFile::Discard() noexcept
{
    // A second call does nothing, because the descriptor is -1 and the path is empty afterwards.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

platform::Result<void> ExclusiveFile::Write(std::string_view bytes)
{
    if (auto written = platform::WriteAll(m_fd, bytes, m_temp); !written)
        return written;
    // Counted only after WriteAll has succeeded.
    m_size += static_cast<long long>(bytes.size());
    return {};
}

platform::Result<std::filesystem::path> ExclusiveFile::Commit(std::string_view name)
{
    // The content is flushed before any final name can show it.
    if (::fsync(m_fd) != 0)
        return SystemFailure("fsync", m_temp, errno);
    const int fd = m_fd;
    // Marked closed before close(), so a failing close is not followed by a second close in
    // Discard. The temporary path stays set, so the destructor still unlinks the file.
    m_fd = -1;
    if (::close(fd) != 0)
        return SystemFailure("close", m_temp, errno);
    const std::filesystem::path folder = m_temp.parent_path();
    for (int n = 1; n <= kMaxNameTries; ++n) {
        // Try 1 uses the name itself; try n from 2 on uses NumberedName(name, n).
        const std::filesystem::path target = folder / (n == 1 ? std::string(name) : NumberedName(name, n));
        const platform::Result<void> renamed = platform::RenameNoReplace(m_temp, target);
        if (renamed) {
            // Cleared so that Discard no longer unlinks the file, which now lives under its final
            // name.
            m_temp.clear();
            if (auto synced = platform::SyncDirectory(folder); !synced)
                return synced.Error();
            return target;
        }
        // A Permanent failure counts as a taken name, and the next number is tried; any other
        // failure ends the commit.
        if (renamed.Error().kind != platform::FailureKind::Permanent)
            return renamed.Error();
    }
    return platform::TemporaryFailure("rename(" + m_temp.string() + "): every name for " + std::string(name) +
                                      " is taken");
}

}  // namespace kvSpamScanFramework
