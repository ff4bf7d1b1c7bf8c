/*
 * Finds the IDs of the mails an account's spool holds, and moves a held mail's files aside so its
 * ID can be used again. HeldMailIds learns which folders and extensions to scan from the spool's
 * own paths for a probe ID, then keeps the stem of each regular file that matches.
 * MoveHeldMailAside renames the queued and sent files to numbered names, drops the refused-for-now
 * record, and then syncs the folder.
 */
#include "spool/HeldMails.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "platform/DurableFile.h"
#include "spool/RefusedForNow.h"

namespace {

constexpr int kAsideAttempts = 1000;

}  // namespace

std::vector<std::string> HeldMailIds(const AccountSpool& spool)
{
    // Every file HoldsMail looks for, by the folder it lies in and its extension.
    const std::string probe = "x";
    std::map<std::string, std::set<std::string>> kinds;  // folder -> extensions
    for (const std::string& path : {spool.MailPath(probe), spool.SentPath(probe), spool.BadPath(probe),
                                    spool.RoutedPath(probe), spool.PathOf(probe, SpoolState::Bad)}) {
        const std::filesystem::path file(path);
        kinds[file.parent_path().string()].insert(file.extension().string());
    }
    std::set<std::string> ids;
    for (const auto& [folder, extensions] : kinds) {
        std::error_code error;
        // A folder that cannot be opened, or fails partway through, ends only its own scan; the
        // other folders are still read.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path name = it->path().filename();
            std::error_code entryError;
            if (it->is_regular_file(entryError) && !name.stem().empty() &&
                extensions.count(name.extension().string()))
                ids.insert(name.stem().string());
        }
    }
    return {ids.begin(), ids.end()};
}

platform::Result<void> MoveHeldMailAside(const AccountSpool& spool, const std::string& id)
{
    bool moved = false;
    for (const std::filesystem::path path : {spool.MailPath(id), spool.SentPath(id)}) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        const std::string extension = path.extension().string();
        auto renamed = platform::RenameToFirstFreeName(
            path, [&](int n) { return id + "_" + std::to_string(n + 1) + extension; }, kAsideAttempts, spool.Io());
        if (!renamed)
            return renamed.Error();
        moved = true;
    }
    // When neither file existed, there is no record to forget and no folder change to sync.
    if (!moved)
        return {};
    // The queued mail moved aside keeps no record under the ID a new mail gets.
    if (auto forgotten = ForgetRefusedForNow(spool.MailPath(id), spool.Io()); !forgotten)
        return forgotten;
    return platform::SyncDirectory(spool.Folder(), spool.Io());
}
