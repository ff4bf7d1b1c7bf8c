/*
 * Writes a support report's ZIP from the temporary copies SupportReportContents keeps, then
 * reopens the closed file to list what it really holds. BuildSupportArchive prepares the file,
 * adds each entry's copy with its byte count under its original's path, and closes the archive
 * before EntryNames reads it, so the names come from the finished file.
 */
#include "support/SupportArchive.h"

#include "archive/CkvArchive.h"
#include "platform/Invariant.h"

namespace support {

namespace {

platform::Result<void> OpenReportArchive(kvArchive::CkvArchive& archive, const std::filesystem::path& zipPath)
{
    // Removal errors are not returned. The existence check that follows decides the mode: append
    // when the old file is still there, a new file otherwise.
    std::error_code ignored;
    std::filesystem::remove(zipPath, ignored);
    if (std::filesystem::exists(zipPath, ignored))
        return archive.OpenForAppend(zipPath);
    return archive.Create(zipPath);
}

platform::Result<std::vector<std::string>> EntryNames(const std::filesystem::path& zipPath)
{
    kvArchive::CkvArchive archive;
    if (auto opened = archive.OpenForReading(zipPath); !opened)
        return opened.Error();
    auto entries = archive.Entries();
    if (!entries)
        return entries.Error();
    std::vector<std::string> names;
    for (const kvArchive::ArchiveEntryInfo& entry : entries.Value())
        names.push_back(entry.name);
    return names;
}

}  // namespace

platform::Result<std::vector<std::string>> BuildSupportArchive(const std::filesystem::path& zipPath,
                                                               const SupportReportContents& contents)
{
    if (contents.Entries().empty())
        return platform::PermanentFailure("no file of the report could be taken");
    kvArchive::CkvArchive archive;
    if (auto opened = OpenReportArchive(archive, zipPath); !opened)
        return opened.Error();
    for (const SupportReportContents::Entry& entry : contents.Entries()) {
        // Entries have copies only when Gather was given a copy folder, so contents gathered
        // without one must not reach this loop.
        INVARIANT(entry.copy != nullptr);
        const platform::TempFile& copy = *entry.copy;
        if (auto added = archive.AddFile(copy.Path(), static_cast<std::uint64_t>(copy.Size()), entry.file.path); !added)
            return added.Error();
    }
    if (auto closed = archive.Close(); !closed)
        return closed.Error();
    return EntryNames(zipPath);
}

}  // namespace support
