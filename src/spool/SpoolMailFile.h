// SpoolMailFile: one received mail on its way into the account folder. The bytes go into a
// temporary file of the folder as they arrive (platform::TempFile: created exclusively, under
// a name that no "*.mail", "*.send" or "*.bad" pattern matches), so memory stays bounded
// whatever the mail's size. Commit flushes the file to disk, checks its close, renames it to
// "<ID>.mail" without replacing a file of that name (removing a stale ".refused" record of the
// ID first) and flushes the folder: when Commit
// returns Ok the mail is complete on disk under its final name, and only then may the caller
// delete it on the server. A mail never committed leaves no file (the destructor removes the
// temporary one); a process killed before the commit leaves only a temporary file, which
// AccountSpool::RemoveUnfinishedFiles clears at the next run.
//
// Failures are values (Temporary, with the call, the path and the system's reason); after a
// failed Append the object refuses the commit. Move-only; one thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "platform/TempFile.h"
#include "spool/AccountSpool.h"

class SpoolMailFile {
public:
    // A temporary file in the folder of `spool` for the mail of `id`.
    [[nodiscard]] static platform::Result<SpoolMailFile> Create(const AccountSpool& spool, const std::string& id);

    // Appends bytes as they arrive; the first failure sticks.
    [[nodiscard]] platform::Result<void> Append(std::string_view bytes);
    long long Size() const { return m_file.Size(); }
    // Makes the file the mail's received file ("<folder><id>.mail") durably; returns its path.
    [[nodiscard]] platform::Result<std::string> Commit();
    // Time spent in the commit (the disk flushes, the rename and the folder flush).
    std::chrono::nanoseconds CommitTime() const { return m_commitTime; }

private:
    SpoolMailFile(platform::TempFile file, std::string path, const platform::IFileIo& io)
        : m_file(std::move(file)), m_path(std::move(path)), m_io(&io)
    {
    }

    platform::TempFile m_file;
    std::string m_path;  // the final path, "<folder><id>.mail"
    const platform::IFileIo* m_io;
    bool m_failed = false;
    std::chrono::nanoseconds m_commitTime{0};
};
