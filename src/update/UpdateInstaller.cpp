/*
 * Installs one update entry into the program folder in two phases. Install first checks the name,
 * the SHA-256 and the folder's permissions. Stage then copies or extracts every file into a
 * private folder inside the program folder and checks the entry's MD5. Only after that does Commit
 * rename each current file to its old-copy name and each staged file into place. Commit records
 * every rename as a Step, so Undo can reverse them, newest first, when a later rename fails; the
 * stage folder is removed whatever the outcome.
 */
#include "update/UpdateInstaller.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/ArchiveEntryName.h"
#include "archive/CkvArchive.h"
#include "platform/DurableFile.h"
#include "update/UpdateSignature.h"
#include "util/CMD5Digest.h"
#include "util/FormatText.h"
#include "util/Text.h"

namespace update {

namespace {

// The list names folders with '\' (and the archive may use either separator).
std::filesystem::path RelativePathOf(std::string name)
{
    // Every '\' becomes '/' before normalizing, so "x\y\..\a.so" ends as "x/a.so" and both
    // separators name the same path.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return std::filesystem::path(name).lexically_normal();
}

// A folder of its own for the files of one install, in the program folder so that the
// renames into place stay on one file system. The name matches no file of the program.
platform::Result<std::filesystem::path> MakeStageFolder(const std::filesystem::path& programFolder)
{
    // mkdtemp replaces the trailing X's in place, so the string itself becomes the created
    // folder's name; on failure errno is kept in the result.
    std::string pattern = (programFolder / ".~sorvane-tmp.update.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return platform::IoFailure("mkdtemp", pattern, errno);
    return std::filesystem::path(pattern);
}

// The new file gets the mode of the one it replaces (an executable stays executable).
void TakeModeOf(const std::filesystem::path& current, const std::filesystem::path& staged)
{
    struct stat status {};
    // Only the low twelve mode bits (permissions plus setuid, setgid, sticky) are copied; with no
    // current file stat fails and the new file gets 0644. A failing chmod leaves the staged file's
    // own mode.
    const mode_t mode = ::stat(current.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
    ::chmod(staged.c_str(), mode);
}

// One placement made by Commit: target now holds the new file, old holds the file it replaced.
struct Step {
    std::filesystem::path target;
    std::filesystem::path old;  // empty when there was no file to keep
};

// Puts back what the steps changed, last step first.
void Undo(const std::vector<Step>& steps)
{
    // Newest step first, so each file returns to the state it had before that step; errors are
    // ignored so every step gets its turn.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        std::error_code ignored;
        std::filesystem::remove(step->target, ignored);
        // A step without an old copy put a file where none was, so removing it is all that is
        // needed.
        if (!step->old.empty())
            (void)platform::RenameNoReplace(step->old, step->target);
    }
}

// Moves the current file aside to its old-copy name. The old copy of an earlier update makes
// way first; one made by this install (two files of the package with the same stem) is never
// given up, so the install stops instead.
platform::Result<void> KeepOldCopy(const std::filesystem::path& target, const std::filesystem::path& old,
                                   const std::vector<Step>& steps, std::vector<std::string>& lines)
{
    // Package files with the same stem, such as "a.so" and "a.txt", both map to "a.old"; moving
    // the second aside would delete the first one's kept copy, so this is a permanent failure,
    // which Install reports as Refused.
    for (const Step& earlier : steps)
        if (earlier.old == old)
            return platform::PermanentFailure("two files of the package would keep their old copy as " + old.string());
    std::error_code error;
    // An old copy left by an earlier update is deleted first, because the move below is the
    // no-replace kind.
    if (std::filesystem::exists(old, error)) {
        lines.push_back(FormatText("About delete  %s ", old.c_str()));
        std::filesystem::remove(old, error);
        if (error)
            return platform::IoFailure("remove", old, error.value());
    }
    auto moved = platform::RenameNoReplace(target, old);
    if (!moved)
        lines.push_back(FormatText("About move  %s %s error %s ", target.c_str(), old.c_str(), moved.Error().text.c_str()));
    return moved;
}

}  // namespace

// replace_extension swaps only the last extension: "a.tar.gz" becomes "a.tar.old", and a name
// without one gains ".old".
std::filesystem::path UpdateInstaller::OldCopyOf(const std::filesystem::path& target)
{
    std::filesystem::path old = target;
    return old.replace_extension(".old");
}

bool UpdateInstaller::MayChangeProgramFolder() const
{
    struct stat status {};
    if (::stat(m_programFolder.c_str(), &status) != 0)
        return false;
    // The owner test uses the effective user, and root (0) passes it for any folder; write access
    // must hold as well.
    const uid_t user = ::geteuid();
    return (user == 0 || status.st_uid == user) && ::access(m_programFolder.c_str(), W_OK) == 0;
}

InstallOutcome UpdateInstaller::Install(const tagINFOVERSION& entry, const std::filesystem::path& download) const
{
    // The cheap checks come first and write nothing: a refused name or a hash that differs from
    // the signed list gives Refused, and a folder this process may not change gives NotPermitted.
    if (auto name = kvArchive::CheckEntryName(entry.strFileName); !name)
        return {InstallState::Refused, "the file name is refused: " + name.Error().text, {}};
    if (auto hash = CheckFileSha256(download, entry.strSHA256); !hash)
        return {InstallState::Refused, hash.Error().text, {}};
    if (!MayChangeProgramFolder())
        return {InstallState::NotPermitted,
                "the update is available but this process may not change " + m_programFolder.string(), {}};
    auto stage = MakeStageFolder(m_programFolder);
    if (!stage)
        return {InstallState::Failed, stage.Error().text, {}};
    // For "lib\x.so" under "/opt/p" the target is "/opt/p/lib/x.so"; the About line for a package
    // names the target's folder.
    const std::filesystem::path relative = RelativePathOf(entry.strFileName);
    const std::filesystem::path target = m_programFolder / relative;
    std::vector<std::string> steps;
    if (entry.bPackage == 1)
        steps.push_back(FormatText("About Install extract %s to %s ", download.c_str(), target.parent_path().c_str()));
    auto staged = Stage(entry, download, relative, stage.Value());
    // A staging failure skips Commit and carries the same error, so both paths reach the one
    // clean-up below.
    platform::Result<void> done =
        staged ? Commit(staged.Value(), stage.Value(), steps) : platform::Result<void>(staged.Error());
    std::error_code ignored;
    // The stage folder goes whatever happened, holding whatever was not placed.
    std::filesystem::remove_all(stage.Value(), ignored);
    // A permanent failure (damaged or refused package, MD5 mismatch, clashing old copies) is
    // Refused; any other, such as an I/O error, is Failed. The lines taken so far are returned, so
    // the log shows how far the install got.
    if (!done)
        return {done.Error().kind == platform::FailureKind::Permanent ? InstallState::Refused : InstallState::Failed,
                done.Error().text, std::move(steps)};
    steps.push_back(FormatText("About Server Installed %s %s %s", relative.filename().c_str(), target.c_str(),
                               OldCopyOf(target).c_str()));
    return {InstallState::Installed, {}, std::move(steps)};
}

platform::Result<std::vector<UpdateInstaller::Staged>> UpdateInstaller::Stage(const tagINFOVERSION& entry,
                                                                              const std::filesystem::path& download,
                                                                              const std::filesystem::path& relative,
                                                                              const std::filesystem::path& stage) const
{
    std::vector<Staged> files;
    const std::filesystem::path folder = relative.parent_path();
    // A package is extracted whole below the entry's folder in the stage; each archive name is
    // checked before its entry is extracted, and every archive error counts as permanent.
    if (entry.bPackage == 1) {
        kvArchive::CkvArchive archive;
        if (auto opened = archive.OpenForReading(download); !opened)
            return platform::PermanentFailure("the package is damaged: " + opened.Error().text);
        auto entries = archive.Entries();
        if (!entries)
            return platform::PermanentFailure("the package is damaged: " + entries.Error().text);
        for (const kvArchive::ArchiveEntryInfo& info : entries.Value()) {
            if (auto name = kvArchive::CheckEntryName(info.name); !name)
                return platform::PermanentFailure("the package is refused: " + name.Error().text);
            // Folder entries are skipped: only files are committed, and Commit creates the folders
            // they need.
            if (info.name.back() == '/')
                continue;
            if (auto extracted = archive.ExtractEntry(info.name, stage / folder); !extracted)
                return platform::PermanentFailure("the package is damaged: " + extracted.Error().text);
            files.push_back({folder / RelativePathOf(info.name)});
        }
    } else {
        std::error_code error;
        std::filesystem::create_directories((stage / relative).parent_path(), error);
        std::filesystem::copy_file(download, stage / relative, error);
        if (error)
            return platform::IoFailure("copy", download, error.value());
        // A copy is not synced: the staged file must be on disk before it goes live.
        if (auto synced = platform::SyncFileAndFolder(stage / relative); !synced)
            return synced.Error();
        files.push_back({relative});
    }
    // The file the list describes must be among them, with the list's MD5.
    CMD5Digest digest;
    // An empty digest is taken to mean the file is not there, for example a package that lacks the
    // entry's own file.
    const std::string md5 = digest.DigestFile(stage / relative);
    if (md5.empty())
        return platform::PermanentFailure("the package holds no " + relative.string());
    // Compared without case against the trimmed list value, so an uppercase list value with a
    // trailing blank still matches.
    if (!util::EqualsNoCase(md5, util::Trim(entry.strMD5)))
        return platform::PermanentFailure("the MD5 of " + relative.string() + " in the package is " + md5 +
                                          ", the update list says " + entry.strMD5);
    return files;
}

platform::Result<void> UpdateInstaller::Commit(const std::vector<Staged>& files, const std::filesystem::path& stage,
                                               std::vector<std::string>& lines) const
{
    // steps grows with every placement so Undo can reverse them; folders collects each target
    // folder once for the syncs at the end.
    std::vector<Step> steps;
    std::set<std::filesystem::path> folders;
    for (const Staged& file : files) {
        const std::filesystem::path target = m_programFolder / file.relative;
        const std::filesystem::path staged = stage / file.relative;
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        // The mode is read before the current file is moved aside, while it still has its name.
        TakeModeOf(target, staged);
        Step step{target, {}};
        if (std::filesystem::exists(target, error)) {
            step.old = OldCopyOf(target);
            if (auto kept = KeepOldCopy(target, step.old, steps, lines); !kept) {
                Undo(steps);
                return kept.Error();
            }
        }
        auto placed = platform::RenameNoReplace(staged, target);
        // Recorded before the result is checked, so a failed placement is undone too and its
        // moved-aside file returns to the target name.
        steps.push_back(step);
        if (!placed) {
            lines.push_back(FormatText("About move  %s %s error %s ", staged.c_str(), target.c_str(),
                                       placed.Error().text.c_str()));
            Undo(steps);
            return placed.Error();
        }
        folders.insert(target.parent_path());
    }
    // Each folder is synced once, after every file is in place.
    for (const std::filesystem::path& folder : folders)
        if (auto synced = platform::SyncDirectory(folder); !synced)
            return synced.Error();
    return {};
}

}  // namespace update
