/*
 * Decides which files of an account's spool folder count as queued mails and what becomes of a
 * mail file once it is delivered. QueuedMailFiles lists and sorts the candidates that
 * IsQueuedMailName accepts. MarkDelivered renames each delivered file to ".send", or failing that
 * to a free ".bad" name. PerformRoutingFileAction copies or moves it into a routing folder. Each
 * rename and copy goes through platform calls that refuse an existing target, a successful rename
 * is followed by a sync of its folder, and failures are logged, not returned.
 */
#include "delivery/SpoolFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "config/CAccounts.h"
#include "delivery/DeliveryLog.h"
#include "platform/DurableFile.h"
#include "platform/TempFile.h"

namespace {

namespace fs = std::filesystem;

// The number of candidate names handed to RenameToFirstFreeName for the ".bad" fallback.
constexpr int kNameAttempts = 1000;
const std::string kMailExtension = ".mail";
const std::string kSecuredSuffix = "_secured";

bool IsQueuedMailName(const std::string& name)
{
    // At least one character must come before ".mail", so ".mail" alone is rejected, and so is any
    // name starting with '.'; "42.mail" passes, "42.mail.tmp" fails the extension test.
    if (name.size() <= kMailExtension.size() || name.front() == '.' ||
        name.compare(name.size() - kMailExtension.size(), kMailExtension.size(), kMailExtension) != 0)
        return false;
    // An ID ending in "_secured" is a secured copy: "42_secured.mail" gives ID "42_secured" and is
    // rejected. An ID shorter than the suffix cannot end in it, and that test also keeps the
    // compare offset from going below zero.
    const std::string id = name.substr(0, name.size() - kMailExtension.size());
    return id.size() < kSecuredSuffix.size() ||
           id.compare(id.size() - kSecuredSuffix.size(), kSecuredSuffix.size(), kSecuredSuffix) != 0;
}

// The path with only the file's own final extension replaced.
fs::path WithExtension(const fs::path& path, const std::string& extension)
{
    // stem() drops only the last extension: "q/42.mail" becomes "q/42.send", and "q/a.b.mail"
    // becomes "q/a.b.send".
    return path.parent_path() / (path.stem().string() + extension);
}

void SyncFolderOf(const fs::path& path, const CLogging& log)
{
    // A failed sync is logged as an error but not passed on; the rename before it has already
    // taken place.
    if (auto synced = platform::SyncDirectory(platform::FolderOf(path)); !synced)
        LogSend(log, synced.Error().text, LogLevelError);
}

platform::Result<void> CopyNoReplace(const fs::path& from, const fs::path& to)
{
    // A read error is passed on as it is; a missing source (an empty optional) becomes a permanent
    // failure.
    auto bytes = platform::ReadFileIfExists(from);
    if (!bytes)
        return bytes.Error();
    if (!bytes.Value())
        return platform::PermanentFailure("copy(" + from.string() + "): no such file");
    // The bytes go to a temporary file in the target folder first, so the target name appears only
    // with its content. One attempt whose name function ignores the number commits to exactly the
    // target name, or fails when that name exists.
    auto file = platform::TempFile::Create(to.parent_path(), "copy");
    if (!file)
        return file.Error();
    if (auto written = file.Value().Write(*bytes.Value()); !written)
        return written.Error();
    const std::string name = to.filename().string();
    auto committed = file.Value().CommitNoReplace([&name](int) { return name; }, 1);
    if (!committed)
        return committed.Error();
    return {};
}

}  // namespace

// A datadir without any '/' is joined to dataFolder with no separator added. Trailing slashes are
// then trimmed and exactly one is added, so "spool//" becomes "spool/"; an empty datadir gives
// dataFolder with one trailing '/'.
std::string AccountSpoolFolder(const CAccounts& account, const std::string& dataFolder)
{
    std::string folder = account.datadir.find('/') == std::string::npos ? dataFolder + account.datadir
                                                                        : account.datadir;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/";
}

std::vector<std::string> QueuedMailFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // A folder that cannot be opened, or an error in the middle of the listing, ends the loop
    // quietly: the result is whatever was collected, possibly nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        // symlink_status does not follow links, so a link named like a mail is skipped; an entry
        // whose status cannot be read is not regular and is skipped too.
        if (IsQueuedMailName(name) && it->symlink_status(statusError).type() == fs::file_type::regular)
            files.push_back(it->path().string());
    }
    // Sorted by the full path text, so the delivery order follows the file names.
    std::sort(files.begin(), files.end());
    return files;
}

std::string MarkDelivered(const std::string& path, const CLogging& log)
{
    const fs::path mail(path);
    const fs::path sent = WithExtension(mail, ".send");
    // An existing ".send" file is never overwritten; the rename fails then and the ".bad" fallback
    // below is taken.
    const auto renamed = platform::RenameNoReplace(mail, sent);
    if (renamed) {
        SyncFolderOf(sent, log);
        LogSend(log, "file " + path + " delivered");
        return sent.string();
    }
    LogSend(log, "Rename File " + path + " (rename to .send) error " + renamed.Error().text + ", renaming to .bad now");
    const std::string stem = mail.stem().string();
    const auto bad = platform::RenameToFirstFreeName(
        mail, [&stem](int n) { return n == 1 ? stem + ".bad" : stem + "_" + std::to_string(n) + ".bad"; },
        kNameAttempts);
    // When both renames fail, the original path comes back and the file still matches
    // QueuedMailFiles on the next run.
    if (!bad) {
        LogSend(log, "delivered mail " + path + " keeps its name, it can be delivered again: " + bad.Error().text,
                LogLevelError);
        return path;
    }
    SyncFolderOf(bad.Value(), log);
    return bad.Value().string();
}

void PerformRoutingFileAction(int action, std::string folder, const std::string& path, const CLogging& log)
{
    // Trailing slashes are trimmed, but a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    // A create error is held and reported below as a temporary failure; a folder that already
    // exists is no error.
    fs::create_directories(folder, error);
    // The target keeps the source's file name: "q/42.send" routed to "r/" gives "r/42.send".
    const fs::path target = fs::path(folder) / fs::path(path).filename();
    const std::string what = (action == 1 ? "Move " : "Copy ") + path + " to " + target.string();
    // Any action other than 1 copies and leaves the source in place; either way a file of the same
    // name in the folder makes the action fail and is logged.
    const platform::Result<void> done =
        error ? platform::TemporaryFailure("mkdir(" + folder + "): " + error.message())
              : (action == 1 ? platform::RenameNoReplace(path, target) : CopyNoReplace(path, target));
    if (!done) {
        LogSend(log, what + " failed: " + done.Error().text, LogLevelError);
        return;
    }
    LogSend(log, what);
}
