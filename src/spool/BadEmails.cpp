#include "spool/BadEmails.h"

#include <filesystem>
#include <system_error>

#include "logging/CLogging.h"
#include "platform/DurableFile.h"
#include "platform/LogLine.h"
#include "spool/AccountSpool.h"

namespace {

namespace fs = std::filesystem;

// A mail given up on more than this many times under the same ID keeps its place.
constexpr int kNameAttempts = 1000;

void Log(const CLogging& log, const std::string& text)
{
    log.WriteOldLogEntry(LogLevelNormal, LogKindSend, text);
}

// The BadEmails folder beside the mail; the account folder exists, so one level is enough.
platform::Result<void> EnsureFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directory(folder, error);
    if (error)
        return platform::TemporaryFailure("mkdir(" + folder.string() + "): " + error.message());
    return {};
}

// Moves the mail into BadEmails under its own name, or the first free numbered name when a
// mail of the same ID was given up before. Returns the new path.
platform::Result<fs::path> MoveIntoBadEmails(const fs::path& mail, const fs::path& badFolder,
                                             const platform::IFileIo& io)
{
    if (auto made = EnsureFolder(badFolder); !made)
        return made.Error();
    const std::string fileName = mail.filename().string();
    return platform::RenameToFirstFreeName(
        mail, [&](int n) { return AccountSpool::BadEmailsName(fileName, n); }, kNameAttempts, io);
}

// A rename is durable only once the folders it touched are synced.
void SyncFolder(const fs::path& folder, const CLogging& log, const platform::IFileIo& io)
{
    if (auto synced = platform::SyncDirectory(folder, io); !synced)
        Log(log, "BadEmails: " + synced.Error().text);
}

}  // namespace

// Only the file's own final extension becomes ".bad", never a ".mail" in a folder name.
platform::Result<fs::path> RenameToBadFallback(const fs::path& mail, const platform::IFileIo& io)
{
    const std::string id = AccountSpool::IdOfPath(mail.string());
    return platform::RenameToFirstFreeName(
        mail, [&](int n) { return AccountSpool::BadFallbackName(id, n); }, kNameAttempts, io);
}

BadEmailsMove MoveToBadEmails(const std::string& path, const CLogging& log, const platform::IFileIo& io)
{
    const fs::path mail(path);
    const fs::path folder = platform::FolderOf(mail);
    const fs::path badFolder = AccountSpool(folder.string()).BadEmailsFolder();
    const fs::path target = badFolder / mail.filename();

    const auto moved = MoveIntoBadEmails(mail, badFolder, io);
    if (moved) {
        if (moved.Value() != target)
            Log(log, "BadEmails already holds " + target.string() + ", the mail keeps a numbered name");
        Log(log, "moved " + path + " to BadEmails " + moved.Value().string());
        SyncFolder(folder, log, io);
        SyncFolder(badFolder, log, io);
        return {BadEmailsMove::Place::BadEmails, moved.Value()};
    }
    Log(log, "Error '" + moved.Error().text + "' on MoveFile(" + path + "," + target.string() +
                 "), renaming to .bad now");
    const auto renamed = RenameToBadFallback(mail, io);
    if (!renamed) {
        Log(log, "Error '" + renamed.Error().text + "' on renaming " + path + " to .bad, the mail stays in place");
        return {BadEmailsMove::Place::InPlace, mail};
    }
    Log(log, "renamed " + path + " to " + renamed.Value().string());
    SyncFolder(folder, log, io);
    return {BadEmailsMove::Place::BadName, renamed.Value()};
}
