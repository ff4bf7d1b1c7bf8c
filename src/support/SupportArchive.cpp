#include "support/SupportArchive.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "archive/ArchiveSelection.h"
#include "archive/CkvArchive.h"
#include "platform/DurableFile.h"
#include "platform/TempFile.h"
#include "platform/UniqueFd.h"

namespace support {

namespace {

// The endings of the files a report takes, in the order they are added.
constexpr const char* kReportEndings[] = {"log", "xml"};

platform::Result<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen())
        return platform::IoFailure("open", path, errno);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return platform::IoFailure("read", path, errno);
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// The masked copy of one file, as a temporary file in `folder`.
platform::Result<platform::TempFile> MaskedCopy(const std::filesystem::path& file, const std::filesystem::path& folder,
                                               const PasswordMask& mask)
{
    auto masked = MaskedReportText(file, mask);
    if (!masked)
        return masked.Error();
    auto copy = platform::TempFile::Create(folder, "support");
    if (!copy)
        return copy.Error();
    if (auto written = copy.Value().Write(masked.Value()); !written)
        return written.Error();
    return copy;
}

platform::Result<void> OpenReportArchive(kvArchive::CkvArchive& archive, const std::filesystem::path& zipPath)
{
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

platform::Result<std::vector<std::filesystem::path>> SupportReportFiles(const std::filesystem::path& dataFolder)
{
    std::vector<std::filesystem::path> files;
    for (const char* ending : kReportEndings) {
        auto found = kvArchive::CollectFilesBelow(dataFolder, ending);
        if (!found)
            return found.Error();
        for (const kvArchive::ArchiveFileEntry& file : found.Value())
            files.push_back(file.path);
    }
    return files;
}

platform::Result<std::string> MaskedReportText(const std::filesystem::path& file, const PasswordMask& mask)
{
    auto bytes = ReadWholeFile(file);
    if (!bytes)
        return bytes.Error();
    const bool isXml = kvArchive::NameEndsWith(file.filename().string(), "xml");
    return mask.Mask(isXml ? MaskXmlPasswords(bytes.Value()) : bytes.Value());
}

platform::Result<std::vector<std::string>> BuildSupportArchive(const std::filesystem::path& zipPath,
                                                               const std::filesystem::path& dataFolder,
                                                               const PasswordMask& mask)
{
    kvArchive::CkvArchive archive;
    if (auto opened = OpenReportArchive(archive, zipPath); !opened)
        return opened.Error();
    auto found = SupportReportFiles(dataFolder);
    if (!found)
        return found.Error();
    const std::vector<std::filesystem::path>& files = found.Value();
    if (files.empty())
        return platform::PermanentFailure("no log or xml file below " + dataFolder.string());
    // The archive reads the copies only when it is written, so they live until Close.
    std::vector<platform::TempFile> copies;
    copies.reserve(files.size());
    for (const std::filesystem::path& file : files) {
        auto copy = MaskedCopy(file, dataFolder, mask);
        if (!copy)
            return copy.Error();
        copies.push_back(std::move(copy.Value()));
        const platform::TempFile& added = copies.back();
        if (auto entry = archive.AddFile(added.Path(), static_cast<std::uint64_t>(added.Size()), file); !entry)
            return entry.Error();
    }
    if (auto closed = archive.Close(); !closed)
        return closed.Error();
    return EntryNames(zipPath);
}

}  // namespace support
