/*
 * Renames an accepted mail to its sent name and falls back to the .bad name when that fails. After
 * whichever rename succeeds, the folder is flushed. A failed flush is only logged, and the
 * returned path is the file's new name.
 */
#include "spool/SentMail.h"

#include <filesystem>

#include "logging/CLogging.h"
#include "platform/DurableFile.h"
#include "platform/LogLine.h"
#include "spool/AccountSpool.h"
#include "spool/BadEmails.h"

namespace {

namespace fs = std::filesystem;

void LogSend(const CLogging& log, const std::string& text, int level = LogLevelNormal)
{
    log.WriteOldLogEntry(level, LogKindSend, text);
}

void SyncFolderOf(const fs::path& path, const CLogging& log, const platform::IFileIo& io)
{
    // Only logged: the rename has already happened, so the returned path is right even when the
    // flush failed.
    if (auto synced = platform::SyncDirectory(platform::FolderOf(path), io); !synced)
        LogSend(log, synced.Error().text, LogLevelError);
}

}  // namespace

platform::Result<std::string> MarkDelivered(const std::string& path, const CLogging& log, const platform::IFileIo& io)
{
    const fs::path mail(path);
    // Only the file's own final extension changes, never a ".mail" in a folder name.
    const fs::path sent = AccountSpool(platform::FolderOf(mail).string()).SentPath(AccountSpool::IdOfPath(path));
    // No replace: an existing sent file of the same ID makes this fail and leads to the .bad
    // fallback.
    const auto renamed = platform::RenameNoReplace(mail, sent, io);
    if (renamed) {
        SyncFolderOf(sent, log, io);
        LogSend(log, "file " + path + " delivered");
        return sent.string();
    }
    LogSend(log, "Rename File " + path + " (rename to .send) error " + renamed.Error().text + ", renaming to .bad now");
    const auto bad = RenameToBadFallback(mail, io);
    // Both renames failed; the error returned is the fallback's.
    if (!bad)
        return bad.Error();
    SyncFolderOf(bad.Value(), log, io);
    return bad.Value().string();
}
