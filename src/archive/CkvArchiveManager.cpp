/*
 * Runs the two archiving jobs through ArchiveRun: ArchiveMails walks every account's spool and
 * passes each archived file kind to AddFolderFiles with a keep test, while ArchiveLogs passes the
 * Logs folder's ".log" files with a test that keeps nothing. For mails the keep test asks
 * IsOnlyRecord first and MustStay second. MustStay puts right the names a killed run left and,
 * unless nothing is ever deleted, makes sure a mail whose deletion on the server waits stays
 * recorded. The record of waiting deletions is loaded at most once per account and shared by that
 * account's files through the optional the keep lambda captures.
 */
#include "archive/CkvArchiveManager.h"

#include "archive/ArchiveRun.h"
#include "spool/AccountSpool.h"
#include "spool/PendingDeletions.h"

namespace kvArchive {

namespace {

// The mail run and the log run below differ only in these fields, so both take every step of
// ArchiveRun the same way.
constexpr ArchiveRunKind kMailRun{{"LastArchiveTime", "FirstArchive"}, "TsorvaneArchive_", " : ", "", true};
constexpr ArchiveRunKind kLogRun{{"LastLogArchiveTime", "FirstLogArchive"}, "TsorvaneLogArchive_", ": ", " ", false};

// A folder of the spool that holds files of `kind`, without a trailing '/'.
std::filesystem::path FolderOfKind(const AccountSpool& spool, const SpoolFileKind& kind)
{
    // The joined text ends in the subfolder's '/', which pop_back removes; it must not be empty.
    std::string folder = spool.Folder() + kind.subfolder;
    folder.pop_back();
    return folder;
}

}  // namespace

void CkvArchiveManager::ArchiveMails(bool manual)
{
    CMasterConfig& config = m_context.config;
    ArchiveRun run(m_context, kMailRun, manual);
    run.Run({config.m_bArchive, config.m_nArchivePeriod, config.m_strArchiveFolder, config.m_nArchiveDeleteMode},
            [&](ArchivePass& pass, const ArchiveWindow& window) {
                // Stays true only while every folder of every account was added; one folder that
                // returns false makes the whole pass report false.
                bool all = true;
                for (const auto& account : config.m_accounts) {
                    const AccountSpool spool = AccountSpool::Of(*account, config.m_strDataFolder);
                    // Declared per account, so each account's spool loads its own record, and a
                    // failed load is kept and reported again for that account's later files
                    // without reloading.
                    std::optional<platform::Result<PendingDeletions>> pending;  // loaded at the first file
                    // IsOnlyRecord comes first, so a leave-on-server mail with no other record
                    // stays without the record of waiting deletions being read.
                    const ArchiveRun::Keep keep = [&](const std::filesystem::path& file) -> platform::Result<bool> {
                        if (IsOnlyRecord(*account, file))
                            return true;
                        return MustStay(run, *account, spool, pending, file);
                    };
                    // Counts over all file kinds of this account, since AddFolderFiles adds to it
                    // by reference; the log line below is written even when it stays 0.
                    int added = 0;
                    for (const SpoolFileKind& kind : ArchivedSpoolFileKinds())
                        all &= run.AddFolderFiles(pass, FolderOfKind(spool, kind), kind.extension.c_str(), window,
                                                  keep, added);
                    run.Log("Archiving " + std::to_string(added) + " files of account " + account->m_strName +
                            " in file " + run.ArchivePath().string() + " ");
                }
                return all;
            });
}

bool CkvArchiveManager::IsOnlyRecord(const CAccounts& account, const std::filesystem::path& file) const
{
    // An account that does not leave mail on the server has its mails nowhere else to keep, so its
    // files may go.
    if (account.leavemail == 0)
        return false;
    // Without the statistics database the spool files are the only record of the mails a
    // leave-on-server account has received; with it, a mail whose row the database does not
    // confirm (never written, or the database cannot tell) has no other record either.
    if (m_context.config.UseDatabase == 0 || !m_context.isRecorded)
        return true;
    // The id comes from the file's path; a mail the database confirms has a record there, so its
    // file need not stay.
    return !m_context.isRecorded(account, AccountSpool::IdOfPath(file.string()));
}

platform::Result<bool> CkvArchiveManager::MustStay(const ArchiveRun& run, const CAccounts& account,
                                                   const AccountSpool& spool,
                                                   std::optional<platform::Result<PendingDeletions>>& pending,
                                                   const std::filesystem::path& file) const
{
    // With DeleteNever no file is deleted anyway, so nothing needs repairing or recording first.
    if (m_context.config.m_nArchiveDeleteMode == DeleteNever)
        return false;
    const std::string id = AccountSpool::IdOfPath(file.string());
    // A queued name a killed run left on a delivered file would stand for the mail once the
    // delivered name is gone, and the mail would be sent again.
    if (auto repaired = spool.RepairCutRenamesOf(id); !repaired) {
        run.Log("archived file not deleted: " + file.string() +
                ": the names a killed run left on its mail cannot be put right: " + repaired.Error().text);
        // True keeps the file in place while it still counts as archived, unlike the failures
        // below, which leave it for the next run.
        return true;
    }
    // Loaded at the first file that reaches this point, then reused for every later file of the
    // same account.
    if (!pending)
        pending = PendingDeletions::Load(spool, m_context.log);
    const std::string notArchived = "account '" + account.m_strName + "': mail " + id + " is not archived: ";
    if (!*pending)
        return platform::Failure{pending->Error().kind, notArchived +
                                                            "whether its deletion on the server waits cannot be read: " +
                                                            pending->Error().text};
    if (auto kept = KeepKnownWhileDeletionWaits(spool, pending->Value(), id); !kept)
        return platform::Failure{kept.Error().kind, notArchived +
                                                        "its deletion on the server waits and cannot stay recorded: " +
                                                        kept.Error().text};
    // False lets the delete mode remove the file once the archive was read back and holds it.
    return false;
}

void CkvArchiveManager::ArchiveLogs(bool manual)
{
    CMasterConfig& config = m_context.config;
    ArchiveRun run(m_context, kLogRun, manual);
    run.Run({config.m_bLogArchive, config.m_nLogArchivePeriod, config.m_strLogArchiveFolder,
             config.m_nLogArchiveDeleteMode},
            [&](ArchivePass& pass, const ArchiveWindow& window) {
                // The count is not used here: the log run writes no per-folder line.
                int added = 0;
                return run.AddFolderFiles(pass, std::filesystem::path(config.m_strDataFolder) / "Logs", ".log", window,
                                          [](const std::filesystem::path&) { return false; }, added);
            });
}

}  // namespace kvArchive
