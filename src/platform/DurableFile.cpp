/*
 * Writes, removes, renames and syncs files, reporting every failure as a Result value. A write
 * goes to a temporary file in the target's folder, gets its mode and is then committed to the
 * target path. Removals end with an fsync of the folder. Renames never replace a target:
 * RenameNoReplaceAt tries a no-replace rename and falls back to link and unlink, and
 * RenameToFirstFreeNameIn walks candidate names until one is free. Most calls go through an
 * IFileIo, so tests can supply their own I/O.
 */
#include "platform/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OpenFolder.h"
#include "platform/TempFile.h"
#include "platform/UniqueFd.h"
#include "platform/WholeFile.h"

namespace platform {

// Every I/O failure here is Temporary and names the call, the path and the strerror text.
Failure IoFailure(const char* call, const std::filesystem::path& path, int error)
{
    return TemporaryFailure(std::string(call) + "(" + path.string() + "): " + std::strerror(error));
}

std::filesystem::path FolderOf(const std::filesystem::path& path)
{
    const auto folder = path.parent_path();
    // A bare file name has an empty parent, so "queue.dat" gives ".", the current folder.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                                 const IFileIo& io)
{
    // The temporary file lies in the target's own folder and is named after the target's file
    // name.
    Result<TempFile> temp = TempFile::Create(FolderOf(path), path.filename().string(), io);
    if (!temp)
        return temp.Error();
    // A failed write or mode change returns before the commit, so the target is not touched.
    if (auto written = temp.Value().Write(bytes); !written)
        return written;
    if (auto moded = temp.Value().SetMode(mode); !moded)
        return moded;
    return temp.Value().CommitReplacing(path);
}

Result<void> RemoveFile(const std::filesystem::path& path, const IFileIo& io)
{
    // A file that is already gone counts as removed, so removing twice succeeds.
    if (io.Unlink(AT_FDCWD, path.c_str()) == 0 || errno == ENOENT)
        return {};
    return IoFailure("unlink", path, errno);
}

Result<void> RemoveFileDurably(const std::filesystem::path& path, const IFileIo& io)
{
    if (auto removed = RemoveFile(path, io); !removed)
        return removed;
    // The folder is synced only once the entry is gone, whether this call removed it or it was
    // already absent.
    return SyncDirectory(FolderOf(path), io);
}

Result<void> SyncDirectory(const std::filesystem::path& folder, const IFileIo& io)
{
    const Result<OpenFolder> open = OpenFolder::Open(folder);
    if (!open)
        return open.Error();
    if (io.SyncFolder(open.Value().Fd()) != 0)
        return IoFailure("fsync", folder, errno);
    return {};
}

Result<void> SyncFileAndFolder(const std::filesystem::path& path)
{
    // With O_NOFOLLOW, a symbolic link at the path makes the open fail rather than sync the file
    // it points to.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.IsOpen())
        return IoFailure("open", path, errno);
    if (::fsync(file.Get()) != 0)
        return IoFailure("fsync", path, errno);
    return SyncDirectory(path.parent_path());
}

namespace {

// The one rename that never replaces: renameat2(RENAME_NOREPLACE), or link+unlink where the
// file system cannot do it. `fromDir`/`toDir` are folder descriptors or AT_FDCWD; the shown
// paths name the files in failures.
Result<void> RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to,
                               const std::filesystem::path& fromShown, const std::filesystem::path& toShown,
                               const IFileIo& io)
{
    if (io.RenameNoReplace(fromDir, from, toDir, to) == 0)
        return {};
    // An existing target is Permanent, which RenameToFirstFreeNameIn takes as "this name is taken,
    // try the next".
    if (errno == EEXIST)
        return PermanentFailure("rename(" + fromShown.string() + " -> " + toShown.string() + "): the target exists");
    // Only these three errors mean the call itself is unsupported; any other error is a Temporary
    // failure.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return IoFailure("rename", fromShown, errno);
    // The file system cannot rename without replacing; link() refuses an existing target too.
    if (io.Link(fromDir, from, toDir, to) != 0) {
        if (errno == EEXIST)
            return PermanentFailure("link(" + fromShown.string() + " -> " + toShown.string() + "): the target exists");
        return IoFailure("link", toShown, errno);
    }
    // Once the link is made the file has both names; a failed unlink leaves both in place and
    // reports a Temporary failure.
    if (io.Unlink(fromDir, from) != 0)
        return IoFailure("unlink", fromShown, errno);
    return {};
}

}  // namespace

Result<void> RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, const IFileIo& io)
{
    return RenameNoReplaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), from, to, io);
}

Result<std::filesystem::path> RenameToFirstFreeName(const std::filesystem::path& from,
                                                   const std::function<std::string(int)>& nameFor, int attempts,
                                                   const IFileIo& io)
{
    // The folder is opened once, and every attempt renames relative to its descriptor.
    const Result<OpenFolder> folder = OpenFolder::Open(FolderOf(from));
    if (!folder)
        return folder.Error();
    return RenameToFirstFreeNameIn(folder.Value().Fd(), folder.Value().Path(), from.filename().string(), nameFor,
                                   attempts, io);
}

Result<std::filesystem::path> RenameToFirstFreeNameIn(int folderFd, const std::filesystem::path& folder,
                                                     const std::string& fromName,
                                                     const std::function<std::string(int)>& nameFor, int attempts,
                                                     const IFileIo& io)
{
    // Names come from nameFor(1) to nameFor(attempts). A taken name (Permanent) moves on to the
    // next; any other failure ends the search at once. With attempts 0 no rename is tried.
    for (int n = 1; n <= attempts; ++n) {
        const std::string name = nameFor(n);
        const Result<void> renamed =
            RenameNoReplaceAt(folderFd, fromName.c_str(), folderFd, name.c_str(), folder / fromName, folder / name, io);
        if (renamed)
            return folder / name;
        if (renamed.Error().kind != FailureKind::Permanent)
            return renamed.Error();
    }
    // Every candidate name was taken; this is reported as Temporary, not Permanent.
    return TemporaryFailure("rename(" + (folder / fromName).string() + "): every name for " + nameFor(1) +
                            " is taken");
}

Result<std::optional<std::string>> ReadFileIfExists(const std::filesystem::path& path)
{
    return ReadWholeFileIfExists(path);
}

Result<void> WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path, const IFileIo& io)
{
    // A write may take only part of the bytes, so the rest is sent again from where it stopped; an
    // interrupted write (EINTR) is simply retried.
    while (!bytes.empty()) {
        const ssize_t written = io.Write(fd, bytes.data(), bytes.size());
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
