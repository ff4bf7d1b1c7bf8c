// ArchivePass: the files of one archiving run on their way into one archive and, as the
// delete mode says, out of their folders. Add only records a file; Commit writes the archive,
// opens it again to find each entry with the size that was selected, and only then deletes
// the files whose entries are there and that have not changed since they were selected (same
// size, same last change). A failed write deletes nothing and leaves the old archive as
// it was. In the mode DeleteWithoutArchiving there is no archive and Commit deletes the
// unchanged files. Kept files are archived but never deleted.
// Failures are values; the caller logs them. One run, one thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "archive/ArchiveSelection.h"
#include "archive/CkvArchive.h"
#include "platform/Result.h"

namespace kvArchive {

class ArchivePass {
public:
    // `deleteMode`: DeleteNever, DeleteAfterArchiving or DeleteWithoutArchiving (config).
    explicit ArchivePass(int deleteMode) : m_deleteMode(deleteMode) {}

    bool Archives() const;
    // Creates the archive with `access` when no file has its name, else opens it to append.
    // Only when Archives().
    [[nodiscard]] platform::Result<void> Open(const std::filesystem::path& archive, ArchiveAccess access);
    // True when Open made a new archive (rather than appending to an earlier run's).
    bool CreatedArchive() const { return m_created; }

    // Records one selected file; fails when the archive refuses it (the file stays).
    [[nodiscard]] platform::Result<void> Add(const ArchiveFileEntry& file, bool keep);
    // Files recorded for the archive and their total size in bytes.
    int ArchivedCount() const { return m_archived; }
    std::uint64_t ArchivedBytes() const { return m_archivedBytes; }

    struct Outcome {
        // Entries that were not found with their size after the write: their files stay.
        std::vector<platform::Failure> missing;
        // Files safely archived (or to be deleted without archiving) that could not be removed.
        std::vector<platform::Failure> notDeleted;
    };
    // Fails when the archive cannot be written or opened again; nothing is deleted then.
    [[nodiscard]] platform::Result<Outcome> Commit();

private:
    struct Pending {
        ArchiveFileEntry file;
        std::string entryName;  // empty without an archive
        bool keep = false;
    };
    bool Deletes() const;
    void DeleteUnchanged(const ArchiveFileEntry& file, Outcome& outcome) const;

    int m_deleteMode;
    CkvArchive m_archive;
    bool m_created = false;
    std::vector<Pending> m_pending;
    int m_archived = 0;
    std::uint64_t m_archivedBytes = 0;
};

}  // namespace kvArchive
