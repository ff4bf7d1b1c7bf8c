#include "archive/CkvArchiveManager.h"

#include "archive/ArchiveRun.h"

namespace kvArchive {

namespace {

constexpr ArchiveRunKind kMailRun{{"LastArchiveTime", "FirstArchive"}, "TsorvaneArchive_", " : ", "", true};
constexpr ArchiveRunKind kLogRun{{"LastLogArchiveTime", "FirstLogArchive"}, "TsorvaneLogArchive_", ": ", " ", false};

// An account's spool folder; a relative one lies below the data folder.
std::filesystem::path AccountFolder(const CAccounts& account, const std::string& dataFolder)
{
    const std::filesystem::path folder(account.datadir);
    return folder.is_absolute() ? folder : std::filesystem::path(dataFolder) / folder;
}

}  // namespace

void CkvArchiveManager::ArchiveMails(bool manual)
{
    CMasterConfig& config = m_context.config;
    ArchiveRun run(m_context, kMailRun, manual);
    run.Run({config.m_bArchive, config.m_nArchivePeriod, config.m_strArchiveFolder, config.m_nArchiveDeleteMode},
            [&](ArchivePass& pass, const ArchiveWindow& window) {
                bool all = true;
                for (const auto& account : config.m_accounts) {
                    // Without the statistics database the spool files are the only record of
                    // the mails a leave-on-server account has received: they are never deleted.
                    const bool keep = config.UseDatabase == 0 && account->leavemail != 0;
                    const auto folder = AccountFolder(*account, config.m_strDataFolder);
                    int added = 0;
                    all &= run.AddFolderFiles(pass, folder, ".send", window, keep, added);
                    all &= run.AddFolderFiles(pass, folder / "BadEmails", ".mail", window, keep, added);
                    run.Log("Archiving " + std::to_string(added) + " files of account " + account->m_strName +
                            " in file " + run.ArchivePath().string() + " ");
                }
                return all;
            });
}

void CkvArchiveManager::ArchiveLogs(bool manual)
{
    CMasterConfig& config = m_context.config;
    ArchiveRun run(m_context, kLogRun, manual);
    run.Run({config.m_bLogArchive, config.m_nLogArchivePeriod, config.m_strLogArchiveFolder,
             config.m_nLogArchiveDeleteMode},
            [&](ArchivePass& pass, const ArchiveWindow& window) {
                int added = 0;
                return run.AddFolderFiles(pass, std::filesystem::path(config.m_strDataFolder) / "Logs", ".log", window,
                                          false, added);
            });
}

}  // namespace kvArchive
