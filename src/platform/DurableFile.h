// Durable file operations the standard library lacks (TempFile writes new files): an atomic replace of a file's content,
// a sync of a folder so a rename survives a crash, and a rename that never replaces an existing
// file. Stateless free functions; any thread. The calls that take an IFileIo make their writes,
// renames and folder syncs through it (the system's own calls unless a test hands in another).
//
// Failures are values: a target that already exists (RenameNoReplace) is Permanent, every
// other I/O failure is Temporary. The text names the call, the path and the system's reason.
//
// Durability promise of WriteFileAtomically: when it returns Ok, the new content is on disk
// under `path`; when it fails, `path` still holds its old content (or still does not exist)
// and no temporary file is left behind.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/FileIo.h"
#include "platform/Result.h"

namespace platform {

// Writes `bytes` to a TempFile in the folder of `path`, gives it `mode` and commits it over
// `path` (fsync, checked close, rename, folder sync), all through `io`.
[[nodiscard]] Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                               mode_t mode, const IFileIo& io = SystemFileIo());

// Removes the file at `path` through `io`; a file that is gone already is no failure. Does not
// sync the folder.
[[nodiscard]] Result<void> RemoveFile(const std::filesystem::path& path, const IFileIo& io = SystemFileIo());
// RemoveFile, then SyncDirectory of its folder: the removal is on disk when it returns.
[[nodiscard]] Result<void> RemoveFileDurably(const std::filesystem::path& path, const IFileIo& io = SystemFileIo());

// fsync on the folder itself, so entries created, renamed or removed in it are durable.
[[nodiscard]] Result<void> SyncDirectory(const std::filesystem::path& folder, const IFileIo& io = SystemFileIo());

// fsync on a file written by someone else (a library that does not sync), then on its folder,
// so the file and its name are on disk before anything relies on them.
[[nodiscard]] Result<void> SyncFileAndFolder(const std::filesystem::path& path);

// Renames `from` to `to` unless `to` exists (renameat2 RENAME_NOREPLACE, link+unlink where the
// file system lacks it, each through `io`). Does not sync the folders: the caller does once its
// batch is done.
[[nodiscard]] Result<void> RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                                           const IFileIo& io = SystemFileIo());

// Renames `from` to the first name of nameFor(1), nameFor(2), ... (names in the folder of
// `from`) that is not taken, never replacing a file; gives up after `attempts` names. Does not
// sync the folder. Returns the new path.
[[nodiscard]] Result<std::filesystem::path> RenameToFirstFreeName(const std::filesystem::path& from,
                                                                  const std::function<std::string(int)>& nameFor,
                                                                  int attempts, const IFileIo& io = SystemFileIo());

// The same within one open folder: `fromName` and the candidate names are names in the folder
// of descriptor `folderFd`, whose path `folder` names it in failures and in the result.
[[nodiscard]] Result<std::filesystem::path> RenameToFirstFreeNameIn(int folderFd, const std::filesystem::path& folder,
                                                                    const std::string& fromName,
                                                                    const std::function<std::string(int)>& nameFor,
                                                                    int attempts, const IFileIo& io = SystemFileIo());

// Writes all of `bytes` to `fd`, retrying after signals; `path` names the file in the failure.
[[nodiscard]] Result<void> WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path,
                                    const IFileIo& io = SystemFileIo());

// The whole content of a file (a unit file, a downloaded list): ReadWholeFileIfExists
// (WholeFile.h), so a FIFO or a device in its place never holds the caller; nullopt when
// nothing is at the path, a Temporary failure when it cannot be read.
[[nodiscard]] Result<std::optional<std::string>> ReadFileIfExists(const std::filesystem::path& path);

// A Temporary failure "call(path): reason" for the system error `error`.
Failure IoFailure(const char* call, const std::filesystem::path& path, int error);

// The folder holding `path`: its parent, "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

}  // namespace platform
