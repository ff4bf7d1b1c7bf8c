#include "archive/CkvArchive.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <utility>

#include "archive/ArchiveEntryName.h"
#include "archive/ArchiveSelection.h"
#include "platform/DurableFile.h"
#include "platform/TempFile.h"
#include "platform/UniqueFd.h"

namespace kvArchive {

namespace {

// Names after the first that a taken entry name may get before AddFile gives up.
constexpr int kNumberedNameAttempts = 1000;

std::string ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// An archive without entries: only the end-of-central-directory record.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

platform::Result<void> WriteEmptyArchive(const std::filesystem::path& path)
{
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen())
        return platform::IoFailure("create", path, errno);
    if (::write(fd.Get(), kEmptyArchive, sizeof kEmptyArchive) != static_cast<ssize_t>(sizeof kEmptyArchive)) {
        const int error = errno;
        ::unlink(path.c_str());
        return platform::IoFailure("write", path, error);
    }
    return {};
}

}  // namespace

ArchiveAccess ArchiveAccessBeside(const std::filesystem::path& dataFolder)
{
    struct stat status {};
    if (::stat(dataFolder.c_str(), &status) != 0 || (status.st_mode & S_IRGRP) == 0)
        return {};
    return {0640, status.st_gid};
}

CkvArchive::~CkvArchive()
{
    Discard();
}

platform::Result<void> CkvArchive::Create(const std::filesystem::path& path, ArchiveAccess access)
{
    if (IsOpen())
        return platform::PermanentFailure("create archive(" + path.string() + "): " + m_path.string() + " is still open");
    // libzip writes a new archive with the umask's mode (0644 as a rule) but keeps the mode
    // of one it replaces: the archive starts as an empty one that only its owner may read.
    if (auto made = WriteEmptyArchive(path); !made)
        return made;
    if (auto opened = Open(path, 0); !opened) {
        ::unlink(path.c_str());
        return opened;
    }
    m_createdHere = true;
    m_access = access;
    return {};
}

platform::Result<void> CkvArchive::OpenForAppend(const std::filesystem::path& path)
{
    return Open(path, 0);
}

platform::Result<void> CkvArchive::OpenForReading(const std::filesystem::path& path)
{
    return Open(path, ZIP_RDONLY);
}

platform::Result<void> CkvArchive::Open(const std::filesystem::path& path, int flags)
{
    if (IsOpen())
        return platform::PermanentFailure("open archive(" + path.string() + "): " + m_path.string() + " is still open");
    int code = 0;
    m_zip = zip_open(path.c_str(), flags, &code);
    if (m_zip == nullptr)
        return platform::TemporaryFailure("open archive(" + path.string() + "): " + ZipErrorText(code));
    m_path = path;
    return {};
}

platform::Failure CkvArchive::ArchiveFailure(const char* call) const
{
    return platform::TemporaryFailure(std::string(call) + "(" + m_path.string() + "): " + zip_strerror(m_zip));
}

platform::Result<std::string> CkvArchive::AddFile(const std::filesystem::path& file, std::uint64_t size)
{
    return AddFile(file, size, file);
}

platform::Result<std::string> CkvArchive::AddFile(const std::filesystem::path& file, std::uint64_t size,
                                                  const std::filesystem::path& namedAfter)
{
    INVARIANT(IsOpen());
    auto name = EntryNameForPath(namedAfter);
    if (!name)
        return name.Error();
    // Opened the way it will be archived (no link followed), so that a file that cannot be read
    // is refused now, with its own reason, instead of failing the whole archive at Close.
    if (auto readable = OpenRegularFile(file); !readable)
        return readable.Error();
    // libzip reads "the whole file" for a length of 0, which is what an empty file has.
    zip_source_t* source = zip_source_file(m_zip, file.c_str(), 0, static_cast<zip_int64_t>(size));
    if (source == nullptr)
        return ArchiveFailure("add file");
    std::string entry = name.Value();
    for (int n = 2; zip_name_locate(m_zip, entry.c_str(), 0) >= 0; ++n) {
        if (n > kNumberedNameAttempts) {
            zip_source_free(source);
            return platform::PermanentFailure("add file(" + file.string() + "): every numbered entry name is taken");
        }
        entry = NumberedEntryName(name.Value(), n);
    }
    if (zip_file_add(m_zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return ArchiveFailure("add file");
    }
    return entry;
}

platform::Result<int> CkvArchive::AddFolder(const std::filesystem::path& folder, std::string_view ending)
{
    auto files = CollectFilesBelow(folder, ending);
    if (!files)
        return files.Error();
    for (const ArchiveFileEntry& file : files.Value())
        if (auto entry = AddFile(file.path, file.size); !entry)
            return entry.Error();
    return static_cast<int>(files.Value().size());
}

platform::Result<void> CkvArchive::Close()
{
    INVARIANT(IsOpen());
    if (m_createdHere && zip_get_num_entries(m_zip, 0) == 0) {
        Discard();
        return {};
    }
    // libzip writes the new archive to a temporary file beside the old one and renames it over
    // it only when everything was written.
    if (zip_close(m_zip) != 0) {
        platform::Failure failure = ArchiveFailure("write archive");
        Discard();
        return failure;
    }
    m_zip = nullptr;
    const bool created = std::exchange(m_createdHere, false);
    if (created)
        if (auto given = GiveAccess(); !given)
            return given;
    // libzip does not sync what it renamed into place: the archive must be on disk before the
    // caller deletes the files it holds. An archive that received nothing is not written.
    std::error_code error;
    if (!std::filesystem::exists(m_path, error))
        return {};
    return platform::SyncFileAndFolder(m_path);
}

// The group first: the mode that lets the group read comes only once the group is the right one.
platform::Result<void> CkvArchive::GiveAccess() const
{
    if (m_access.group && ::chown(m_path.c_str(), static_cast<uid_t>(-1), *m_access.group) != 0)
        return platform::IoFailure("chown", m_path, errno);
    if (::chmod(m_path.c_str(), m_access.mode) != 0)
        return platform::IoFailure("chmod", m_path, errno);
    return {};
}

void CkvArchive::Discard() noexcept
{
    if (m_zip != nullptr)
        zip_discard(m_zip);
    m_zip = nullptr;
    if (std::exchange(m_createdHere, false))
        ::unlink(m_path.c_str());
}

std::optional<std::uint64_t> CkvArchive::EntrySize(std::string_view name) const
{
    INVARIANT(IsOpen());
    zip_stat_t status;
    if (zip_stat(m_zip, std::string(name).c_str(), 0, &status) != 0 || (status.valid & ZIP_STAT_SIZE) == 0)
        return std::nullopt;
    return status.size;
}

platform::Result<std::vector<ArchiveEntryInfo>> CkvArchive::Entries() const
{
    INVARIANT(IsOpen());
    std::vector<ArchiveEntryInfo> entries;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t status;
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &status) != 0)
            return ArchiveFailure("read entry");
        entries.push_back({status.name, status.size});
    }
    return entries;
}

platform::Result<std::filesystem::path> CkvArchive::ExtractEntry(std::string_view name,
                                                                 const std::filesystem::path& destinationFolder) const
{
    INVARIANT(IsOpen());
    if (auto checked = CheckEntryName(name); !checked)
        return checked.Error();
    std::string relative(name);
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    const std::filesystem::path target = destinationFolder / relative;
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        return platform::IoFailure("mkdir", target.parent_path(), error.value());
    zip_file_t* entry = zip_fopen(m_zip, std::string(name).c_str(), 0);
    if (entry == nullptr)
        return ArchiveFailure("open entry");
    auto file = platform::TempFile::Create(target.parent_path(), "extract");
    platform::Result<void> written = file ? platform::Result<void>() : platform::Result<void>(file.Error());
    char buffer[65536];
    while (written) {
        const zip_int64_t got = zip_fread(entry, buffer, sizeof buffer);
        if (got < 0)
            written = platform::TemporaryFailure("read entry(" + m_path.string() + ", " + relative +
                                                 "): " + zip_file_strerror(entry));
        if (got <= 0)
            break;
        written = file.Value().Write(std::string_view(buffer, static_cast<size_t>(got)));
    }
    zip_fclose(entry);
    if (!written)
        return written.Error();
    if (auto committed = file.Value().CommitReplacing(target); !committed)
        return committed.Error();
    return target;
}

}  // namespace kvArchive
