/*
 * Keeps, for each queued mail, an empty record file whose modification time marks the first
 * temporary refusal. FirstRefusedForNow returns that time when the record is a regular file;
 * otherwise it creates the record dated now, through a temporary file committed without replacing.
 * ForgetRefusedForNow removes the record. Both derive the record's path from the mail's folder and
 * ID.
 */
#include "spool/RefusedForNow.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/DurableFile.h"
#include "platform/TempFile.h"
#include "spool/AccountSpool.h"

namespace {

std::string RecordPathOf(const std::string& mailPath)
{
    const AccountSpool spool(std::filesystem::path(mailPath).parent_path().string());
    return spool.RefusedForNowPath(AccountSpool::IdOfPath(mailPath));
}

std::optional<platform::TimePoint> RecordedAt(const std::string& record)
{
    struct stat info {};
    // lstat, so a link under the record's name is not followed and does not count; only whole
    // seconds are kept.
    if (::lstat(record.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    return std::nullopt;
}

// The empty record dated `now`, complete under its name or not there.
platform::Result<void> MakeRecord(const std::string& record, platform::TimePoint now, const platform::IFileIo& io)
{
    auto file = platform::TempFile::Create(platform::FolderOf(record), "refused", io);
    if (!file)
        return file.Error();
    // Dated by the run's clock, so the day is counted on the clock the run decides by.
    if (auto dated = file.Value().SetTime(now); !dated)
        return dated;
    const std::string name = std::filesystem::path(record).filename().string();
    // A single candidate name: a record that appeared meanwhile makes the commit fail instead of
    // being replaced.
    auto committed = file.Value().CommitNoReplace([&name](int) { return name; }, 1);
    if (!committed)
        return committed.Error();
    return {};
}

}  // namespace

platform::TimePoint FirstRefusedForNow(const std::string& mailPath, platform::TimePoint now,
                                       const platform::IFileIo& io)
{
    const std::string record = RecordPathOf(mailPath);
    if (const auto recorded = RecordedAt(record))
        return *recorded;
    (void)MakeRecord(record, now, io);
    return now;
}

platform::Result<void> ForgetRefusedForNow(const std::string& mailPath, const platform::IFileIo& io)
{
    const std::string record = RecordPathOf(mailPath);
    struct stat info {};
    // No record, or lstat failing, counts as done; RemoveFile runs only for something present.
    if (::lstat(record.c_str(), &info) != 0)
        return {};
    return platform::RemoveFile(record, io);
}
