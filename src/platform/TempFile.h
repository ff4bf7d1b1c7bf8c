// TempFile: the one way this program writes a file durably. A new file is created exclusively
// (O_EXCL, mode 0600, close-on-exec) under a temporary name in the target's folder, written,
// and committed: fsync, a checked close, a rename into place and a sync of the folder, so the
// new name survives a crash. Settings files are committed by replacing the old file; mail and
// attachment files never replace anything (a taken name makes the caller's next candidate be
// tried). Unless committed, the temporary file is removed on destruction or by Discard().
//
// The temporary name starts with ".~sorvane-tmp." and carries no extension of its own, so no
// file pattern of the program and no spool scan picks it up.
// The file keeps a descriptor of its folder: it is created (never through a symbolic link),
// renamed and synced in that folder even when the folder's path changes meanwhile. Its writes,
// flush, close, rename and folder flush go through the IFileIo it was created with.
// Failures are values: Temporary, with the call, the path and the system's reason.
// Move-only; one thread at a time.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/OpenFolder.h"
#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace platform {

class TempFile {
public:
    // `hint` becomes part of the temporary name (for someone looking at the folder).
    [[nodiscard]] static Result<TempFile> Create(const std::filesystem::path& folder, std::string_view hint,
                                                 const IFileIo& io = SystemFileIo());
    // The same in a folder already open (see OpenFolder for folders opened without following
    // links).
    [[nodiscard]] static Result<TempFile> CreateIn(const OpenFolder& folder, std::string_view hint,
                                                   const IFileIo& io = SystemFileIo());

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::filesystem::path& Path() const { return m_path; }
    long long Size() const { return m_size; }

    [[nodiscard]] Result<void> Write(std::string_view bytes);
    [[nodiscard]] Result<void> SetMode(mode_t mode);
    // Dates the file (access and modification time) `when`, to whole seconds.
    [[nodiscard]] Result<void> SetTime(TimePoint when);
    // Puts the file at `target` in the same folder, replacing what is there.
    [[nodiscard]] Result<void> CommitReplacing(const std::filesystem::path& target);
    // Puts the file at the first name of nameFor(1), nameFor(2), ... (names in the same folder)
    // that is not taken, never replacing a file; gives up after `attempts` names. When the
    // folder cannot be flushed afterwards the new name is removed again: a failure leaves no file.
    // Returns the final path.
    [[nodiscard]] Result<std::filesystem::path> CommitNoReplace(const std::function<std::string(int)>& nameFor,
                                                                int attempts);
    // Closes and removes the temporary file.
    void Discard() noexcept;

private:
    TempFile(UniqueFd fd, UniqueFd folderFd, std::filesystem::path folder, std::string name, const IFileIo& io);
    Result<void> SyncAndClose();
    Result<void> SyncFolder() const;

    const IFileIo* m_io;
    UniqueFd m_fd;
    UniqueFd m_folderFd;
    std::filesystem::path m_folder;
    std::string m_name;            // in m_folder; empty once committed or discarded
    std::filesystem::path m_path;  // m_folder / m_name; empty once committed or discarded
    long long m_size = 0;
};

// True for the names TempFile gives its temporary files.
bool IsTempFileName(std::string_view fileName);
// True for the names TempFile::Create and CreateIn give a temporary file made with `hint`.
bool IsTempFileNameFor(std::string_view fileName, std::string_view hint);

}  // namespace platform
