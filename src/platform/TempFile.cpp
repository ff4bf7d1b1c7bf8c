/*
 * Creates a temporary file with a unique name inside a folder held open by descriptor, then
 * commits it under its final name by rename or removes it. Create opens the folder; CreateIn
 * duplicates the folder descriptor and tries random names with exclusive creation. Write, SetMode
 * and SetTime act on the open file descriptor. A commit syncs and closes the file, renames it
 * relative to the folder descriptor, clears the stored name so that Discard leaves the result
 * alone, and then syncs the folder. A TempFile that still holds a name removes its file when
 * destroyed.
 */
#include "platform/TempFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DurableFile.h"

namespace platform {
namespace {

constexpr std::string_view kTempPrefix = ".~sorvane-tmp.";
constexpr int kNameTries = 100;
constexpr std::string_view kSuffixChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;

// Random letters or digits, as mkstemp would pick.
std::string RandomSuffix()
{
    // One generator per thread, seeded once, so threads creating files at the same time share no
    // state.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kSuffixChars.size() - 1);
    // 62 characters in each of six places give 62^6, about 5.7e10 names for each hint.
    std::string suffix(kSuffixLength, ' ');
    for (char& c : suffix)
        c = kSuffixChars[pick(generator)];
    return suffix;
}

// A temporary name for `hint` is this followed by the random suffix.
std::string TempNameStart(std::string_view hint)
{
    // Example: the hint "registry.ini" gives ".~sorvane-tmp.registry.ini." followed by the six
    // random characters.
    return std::string(kTempPrefix) + std::string(hint) + ".";
}

}  // namespace

TempFile::TempFile(UniqueFd fd, UniqueFd folderFd, std::filesystem::path folder, std::string name, const IFileIo& io)
    : m_io(&io), m_fd(std::move(fd)), m_folderFd(std::move(folderFd)), m_folder(std::move(folder)),
      m_name(std::move(name)), m_path(m_folder / m_name)
{
}

Result<TempFile> TempFile::Create(const std::filesystem::path& folder, std::string_view hint, const IFileIo& io)
{
    const Result<OpenFolder> open = OpenFolder::Open(folder);
    if (!open)
        return open.Error();
    return CreateIn(open.Value(), hint, io);
}

Result<TempFile> TempFile::CreateIn(const OpenFolder& folder, std::string_view hint, const IFileIo& io)
{
    Result<UniqueFd> folderFd = folder.Duplicate();
    if (!folderFd)
        return folderFd.Error();
    // Exclusive creation under a fresh name, mode 0600; O_NOFOLLOW so a link planted under the
    // chosen name is refused rather than written through.
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = TempNameStart(hint) + RandomSuffix();
        // The name is opened relative to the folder's descriptor, not by the folder's path.
        UniqueFd fd(::openat(folder.Fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.IsOpen())
            return TempFile(std::move(fd), std::move(folderFd).Value(), folder.Path(), std::move(name), io);
        // Only a name clash leads to another try; any other errno fails at once.
        if (errno != EEXIST)
            return IoFailure("open", folder.Path() / name, errno);
    }
    // After 100 clashes in a row the failure is Temporary.
    return TemporaryFailure("open(" + folder.Path().string() + "): no free temporary name");
}

TempFile::TempFile(TempFile&& other) noexcept
    : m_io(other.m_io), m_fd(std::move(other.m_fd)), m_folderFd(std::move(other.m_folderFd)),
      m_folder(std::move(other.m_folder)), m_name(std::move(other.m_name)), m_path(std::move(other.m_path)),
      m_size(other.m_size)
{
    // Clearing the moved-from name keeps its destructor from unlinking the file that this object
    // now owns.
    other.m_name.clear();
    other.m_path.clear();
}

TempFile::~TempFile()
{
    Discard();
}

void TempFile::Discard() noexcept
{
    // The descriptor is closed before the name is removed; an unlink error is ignored.
    m_fd.Reset();
    // An empty name means the file was committed or moved away, so there is nothing to unlink.
    if (!m_name.empty())
        ::unlinkat(m_folderFd.Get(), m_name.c_str(), 0);
    m_name.clear();
    m_path.clear();
}

Result<void> TempFile::Write(std::string_view bytes)
{
    if (auto written = WriteAll(m_fd.Get(), bytes, m_path, *m_io); !written)
        return written;
    // m_size grows only by writes that succeeded.
    m_size += static_cast<long long>(bytes.size());
    return {};
}

Result<void> TempFile::SetMode(mode_t mode)
{
    if (::fchmod(m_fd.Get(), mode) != 0)
        return IoFailure("fchmod", m_path, errno);
    return {};
}

Result<void> TempFile::SetTime(TimePoint when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // Access and modification times both get whole seconds; any sub-second part is dropped.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    if (::futimens(m_fd.Get(), times) != 0)
        return IoFailure("futimens", m_path, errno);
    return {};
}

Result<void> TempFile::SyncAndClose()
{
    if (m_io->SyncFile(m_fd.Get()) != 0)
        return IoFailure("fsync", m_path, errno);
    // A failed close can mean the data never reached the disk.
    if (m_io->Close(m_fd.Release()) != 0)
        return IoFailure("close", m_path, errno);
    return {};
}

Result<void> TempFile::SyncFolder() const
{
    if (m_io->SyncFolder(m_folderFd.Get()) != 0)
        return IoFailure("fsync", m_folder, errno);
    return {};
}

Result<void> TempFile::CommitReplacing(const std::filesystem::path& target)
{
    if (auto closed = SyncAndClose(); !closed)
        return closed;
    // Only the target's file name is used, so the rename stays within the temporary file's own
    // folder.
    const std::string targetName = target.filename().string();
    if (m_io->RenameReplacing(m_folderFd.Get(), m_name.c_str(), m_folderFd.Get(), targetName.c_str()) != 0)
        return IoFailure("rename", target, errno);
    // Cleared right after the rename, so a failed folder sync still leaves the committed file in
    // place.
    m_name.clear();
    m_path.clear();
    return SyncFolder();
}

Result<std::filesystem::path> TempFile::CommitNoReplace(const std::function<std::string(int)>& nameFor, int attempts)
{
    if (auto closed = SyncAndClose(); !closed)
        return closed.Error();
    Result<std::filesystem::path> target =
        RenameToFirstFreeNameIn(m_folderFd.Get(), m_folder, m_name, nameFor, attempts, *m_io);
    if (!target)
        return target;
    m_name.clear();
    m_path.clear();
    if (auto synced = SyncFolder(); !synced) {
        // The name might not survive a crash; the caller takes the commit as failed (a received
        // mail stays on its server), so nothing may be left under it.
        ::unlinkat(m_folderFd.Get(), target.Value().filename().c_str(), 0);
        return synced.Error();
    }
    return target;
}

bool IsTempFileName(std::string_view fileName)
{
    // substr clamps, so a name shorter than the prefix just compares unequal.
    return fileName.substr(0, kTempPrefix.size()) == kTempPrefix;
}

bool IsTempFileNameFor(std::string_view fileName, std::string_view hint)
{
    const std::string start = TempNameStart(hint);
    // Exactly six suffix characters must follow, all from the suffix alphabet. This keeps the file
    // of a longer hint such as "a.b" from matching the hint "a".
    if (fileName.size() != start.size() + kSuffixLength || !fileName.starts_with(start))
        return false;
    return fileName.substr(start.size()).find_first_not_of(kSuffixChars) == std::string_view::npos;
}

}  // namespace platform
