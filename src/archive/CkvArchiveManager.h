// CkvArchiveManager: the archiving runs. ArchiveMails packs the delivered and the bad mails of
// each account's spool (the kinds the spool names for the archive) of every
// account into one ZIP archive per period; ArchiveLogs does the same for the "*.log" files of
// the Logs folder. A run is due when its period has passed since the last run; the first run
// of all archives every existing file into an "_All_" archive, later runs every file changed
// (written or renamed) since the last run began (ArchiveWindow). Files are deleted, as the
// delete mode says, only once the written archive was read back and holds them (ArchivePass);
// a mail whose deletion on its server waits leaves the spool's record of it before its file goes;
// when that record cannot be written, the run reports the mail and leaves its file, neither
// archived nor deleted, for the next run, which takes it again.
// New archives are readable by the owner only, or also by the data folder's group.
//
// The state between runs lives in the registry store (ArchiveStateStore): a store that cannot
// be read or written skips the run. A due run stores its time and the first-run mark before
// it touches any file, so a failure (logged) does not make every later run archive the same
// files again; the files it could not archive are not taken again.
// Every outcome is logged to the receive log at level 1; a manual run (a console command)
// ignores the on switch and also shows its texts through `showStatus`.
// Made on the stack around one call; main thread only; nothing throws but std::bad_alloc.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "platform/Result.h"

class AccountSpool;
class PendingDeletions;

namespace kvArchive {

class ArchiveRun;

struct ArchiveContext {
    CMasterConfig& config;  // settings, accounts and the data folder; an empty folder setting is defaulted
    const CLogging& log;
    const platform::IClock& clock;
    platform::RegistryStore store;
    std::string registryKey;  // "SOFTWARE\DRAVEL\SORVANE\V4"
    // The console's tasks pane: a text and whether it links to the receive log. Empty in batch runs.
    std::function<void(const std::string& text, bool withLogLink)> showStatus;
    // True when the statistics database answered that it holds the row of the mail `id` of
    // `account`. Empty: no mail counts as recorded.
    std::function<bool(const CAccounts& account, const std::string& id)> isRecorded;
};

class CkvArchiveManager {
public:
    explicit CkvArchiveManager(ArchiveContext context) : m_context(std::move(context)) {}
    virtual ~CkvArchiveManager() = default;

    void ArchiveMails(bool manual);
    void ArchiveLogs(bool manual);

private:
    // A spooled mail of `account` whose file is the only record that it was received while
    // the mail stays on the server: the file is archived but never deleted.
    bool IsOnlyRecord(const CAccounts& account, const std::filesystem::path& file) const;
    // Whether the delete mode must leave a spooled mail's file in place: true when the second
    // names a killed run left on its mail cannot be put right first (logged; the file is
    // archived but stays). Fails, naming the account and the mail, when the mail's deletion on
    // its server waits and the spool's record that keeps it known cannot be written (or the
    // record of waiting deletions cannot be read): the file must stay, and is left for the
    // next run. `pending`: the spool's record of waiting deletions, loaded at the first file
    // that needs it.
    platform::Result<bool> MustStay(const ArchiveRun& run, const CAccounts& account, const AccountSpool& spool,
                                    std::optional<platform::Result<PendingDeletions>>& pending,
                                    const std::filesystem::path& file) const;

    ArchiveContext m_context;
};

}  // namespace kvArchive
