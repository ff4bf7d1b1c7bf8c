// CkvArchive: one ZIP archive (libzip) that is being written or read. The archiving runs, the
// support report and the update installer use it.
//
// Writing: Create makes a new archive (never over an existing file), OpenForAppend opens an
// existing one whose entries stay as they are. AddFile and AddFolder only record what to add;
// the files are read and compressed (deflate, default level) by Close, which writes a new
// archive to a temporary file in the archive's folder and renames it into place. A failed
// Close therefore leaves the old archive (or no file) behind, never a half-written one; the
// caller must not count any entry as stored before Close returned Ok. An archive still open
// when the object dies is discarded, not written.
// Entries are named after the file's full path without the leading '/', as UTF-8; a name that
// is taken already gets a numbered name, so no entry ever replaces another.
//
// Reading: OpenForReading, then EntrySize, Entries or ExtractEntry. Entry names from the
// archive are checked before they become paths (no absolute names, no "..").
// Failures are values (Temporary for I/O, Permanent for refused names). Not copyable; one
// thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/Result.h"

struct zip;

namespace kvArchive {

// Who may read a new archive: it holds mails and logs, so only the owner, or also the group
// of the data folder when that folder lets its group read.
struct ArchiveAccess {
    mode_t mode = 0600;
    std::optional<gid_t> group;
};

// 0640 with the folder's group when the folder is readable by its group, else 0600.
ArchiveAccess ArchiveAccessBeside(const std::filesystem::path& dataFolder);

struct ArchiveEntryInfo {
    std::string name;
    std::uint64_t size = 0;
};

class CkvArchive {
public:
    CkvArchive() = default;
    CkvArchive(const CkvArchive&) = delete;
    CkvArchive& operator=(const CkvArchive&) = delete;
    virtual ~CkvArchive();

    // A new, empty archive at `path`; refused when a file exists there or the folder does not
    // exist or cannot be written. The file is made at once with mode 0600, so that the archive
    // Close writes over it keeps that mode; Close then gives it `access`. An archive that
    // receives no entry, or is discarded, is removed again.
    [[nodiscard]] platform::Result<void> Create(const std::filesystem::path& path, ArchiveAccess access = {});
    [[nodiscard]] platform::Result<void> OpenForAppend(const std::filesystem::path& path);
    [[nodiscard]] platform::Result<void> OpenForReading(const std::filesystem::path& path);
    bool IsOpen() const { return m_zip != nullptr; }
    const std::filesystem::path& Path() const { return m_path; }

    // Records the first `size` bytes of the regular file at `file` (not followed through a
    // symbolic link) as a new entry; the file must be readable now. Returns the entry name.
    [[nodiscard]] platform::Result<std::string> AddFile(const std::filesystem::path& file, std::uint64_t size);
    // The same, but the entry is named after `namedAfter` instead of `file`: a prepared copy
    // (such as one with its secrets masked) goes in under the name of its original.
    [[nodiscard]] platform::Result<std::string> AddFile(const std::filesystem::path& file, std::uint64_t size,
                                                        const std::filesystem::path& namedAfter);
    // Records every regular file below `folder`, sub-folders included, whose name ends with
    // `ending` (compared without regard to ASCII case; "log" also matches "backlog").
    // Returns the number of files recorded.
    [[nodiscard]] platform::Result<int> AddFolder(const std::filesystem::path& folder, std::string_view ending);
    // Writes the archive and closes it; on failure it is closed without writing.
    [[nodiscard]] platform::Result<void> Close();
    // Closes without writing anything recorded since the open.
    void Discard() noexcept;

    // The uncompressed size of the entry `name`; nullopt when there is none.
    std::optional<std::uint64_t> EntrySize(std::string_view name) const;
    [[nodiscard]] platform::Result<std::vector<ArchiveEntryInfo>> Entries() const;
    // Writes the entry `name` below `destinationFolder` under its own (checked) relative name,
    // creating folders on the way and replacing an existing file durably. Returns the path.
    [[nodiscard]] platform::Result<std::filesystem::path> ExtractEntry(std::string_view name,
                                                                       const std::filesystem::path& destinationFolder) const;

private:
    platform::Result<void> Open(const std::filesystem::path& path, int flags);
    platform::Failure ArchiveFailure(const char* call) const;

    platform::Result<void> GiveAccess() const;

    zip* m_zip = nullptr;
    std::filesystem::path m_path;
    bool m_createdHere = false;  // the file at m_path is this object's until Close wrote it
    ArchiveAccess m_access;
};

}  // namespace kvArchive
