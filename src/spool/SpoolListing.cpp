/*
 * Builds the report list of an account's spool. It scans each listed folder and extension pair and
 * skips entries that have another extension or are not regular files. It then adds mails left
 * under their check name as received. Each file becomes a _ReportMail with its ID, its
 * modification time as pull date, its size in KiB and a status derived from its state.
 */
#include "spool/SpoolListing.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/LogLine.h"

namespace {

namespace fs = std::filesystem;

void LogAdmin(const CLogging* log, const std::string& text)
{
    // A null log silences both the folder lines and the line about an empty account.
    if (log != nullptr)
        log->WriteOldLogEntry(LogLevelNormal, LogKindAdmin, text);
}

_ReportMail RecordOf(const fs::path& path, const std::string& accountName, SpoolState state)
{
    _ReportMail mail;
    mail.File = AccountSpool::IdOfPath(path.string());
    std::error_code error;
    // Linux keeps no reliable creation time; the last change of a spool file is its arrival.
    const auto written = fs::last_write_time(path, error);
    // When the time cannot be read, PullDate keeps its default.
    if (!error)
        mail.PullDate = platform::FormatLocalTime(
            std::chrono::time_point_cast<platform::TimePoint::duration>(std::chrono::file_clock::to_sys(written)),
            "%Y-%m-%d %H:%M:%S");
    const auto bytes = fs::file_size(path, error);
    // Size in KiB: a 2048-byte file gives 2.0, and an unreadable size gives 0.
    mail.Size = error ? 0.0 : static_cast<double>(bytes) / 1024.0;
    mail.Account = accountName;
    mail.MailStatus = MailStatusOfState(state);
    mail.ErrorDetails = state == SpoolState::Bad ? "BadEmails" : "";
    return mail;
}

}  // namespace

bool ReadSpoolMails(const AccountSpool& spool, const std::string& accountName, const CLogging* log,
                    std::vector<_ReportMail>& mails)
{
    // Earlier entries are dropped first, so the result reflects this scan only.
    mails.clear();
    for (const SpoolFileKind& kind : ListedSpoolFileKinds()) {
        const fs::path where = spool.Folder() + kind.subfolder;
        LogAdmin(log, where.string() + "*" + kind.extension);
        std::error_code error;
        // A missing or unreadable folder ends only this kind's loop, silently; the other kinds are
        // still read.
        for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() != kind.extension || !it->is_regular_file(error)) {
                // An is_regular_file error must not end the iteration, which the loop condition
                // checks.
                error.clear();
                continue;
            }
            // The delivered mail is listed under its ".send" name.
            if (kind.state == SpoolState::Received && spool.IsSecondNameOfSent(it->path().string()))
                continue;
            mails.push_back(RecordOf(it->path(), accountName, kind.state));
        }
    }
    for (const std::string& path : spool.MailsLeftUnderCheckName())
        mails.push_back(RecordOf(path, accountName, SpoolState::Received));
    if (mails.empty())
        LogAdmin(log, "No mails found for account " + accountName);
    return !mails.empty();
}
