#include "archive/ArchivePass.h"

#include <cerrno>
#include <unistd.h>

#include "config/CMasterConfig.h"
#include "platform/DurableFile.h"

namespace kvArchive {

bool ArchivePass::Archives() const
{
    return m_deleteMode != DeleteWithoutArchiving;
}

bool ArchivePass::Deletes() const
{
    return m_deleteMode == DeleteAfterArchiving || m_deleteMode == DeleteWithoutArchiving;
}

platform::Result<void> ArchivePass::Open(const std::filesystem::path& archive, ArchiveAccess access)
{
    INVARIANT(Archives());
    std::error_code error;
    m_created = !std::filesystem::exists(std::filesystem::symlink_status(archive, error));
    return m_created ? m_archive.Create(archive, access) : m_archive.OpenForAppend(archive);
}

platform::Result<void> ArchivePass::Add(const ArchiveFileEntry& file, bool keep)
{
    std::string entryName;
    if (Archives()) {
        auto added = m_archive.AddFile(file.path, file.size);
        if (!added)
            return added.Error();
        entryName = std::move(added.Value());
        ++m_archived;
        m_archivedBytes += file.size;
    }
    m_pending.push_back({file, std::move(entryName), keep});
    return {};
}

platform::Result<ArchivePass::Outcome> ArchivePass::Commit()
{
    Outcome outcome;
    if (Archives()) {
        if (auto written = m_archive.Close(); !written)
            return written.Error();
        // An archive that received nothing is not written at all; nothing to check or delete.
        if (m_pending.empty())
            return outcome;
        // Read back what was written before any file goes.
        if (auto reopened = m_archive.OpenForReading(m_archive.Path()); !reopened)
            return reopened.Error();
    }
    for (const Pending& pending : m_pending) {
        if (Archives() && m_archive.EntrySize(pending.entryName) != pending.file.size) {
            outcome.missing.push_back(platform::PermanentFailure(pending.file.path.string() + " : entry " + pending.entryName +
                                                                 " is missing or has another size after writing the archive"));
            continue;
        }
        if (Deletes() && !pending.keep)
            DeleteUnchanged(pending.file, outcome);
    }
    if (Archives())
        m_archive.Discard();
    return outcome;
}

// A file that changed after it was selected may hold more than its entry; it stays and, being
// newer than this run, is taken by the next one.
void ArchivePass::DeleteUnchanged(const ArchiveFileEntry& file, Outcome& outcome) const
{
    const auto now = CurrentFileState(file.path);
    if (!now || now->size != file.size || now->changed != file.changed)
        return;
    if (::unlink(file.path.c_str()) != 0 && errno != ENOENT)
        outcome.notDeleted.push_back(platform::IoFailure("unlink", file.path, errno));
}

}  // namespace kvArchive
