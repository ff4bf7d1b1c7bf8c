/*
 * Moves the configuration files named in kConfigFiles from the current data folder into a chosen
 * folder and switches the backend to that folder. MoveTo adds a trailing slash, stops when the
 * target is already the data folder, creates it and logs the change. It then points the backend at
 * the new folder, writes the registry value and hands each file to MoveFile. MoveFile records
 * every failure in m_failures instead of stopping, so later files are still tried. A file is
 * renamed without replacing when both folders share a device, otherwise CopyAcross commits a copy
 * and then deletes the source; one prompt reports success or lists every failure.
 */
#include "console/model/CSettingsFolderMove.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "config/CMasterConfig.h"
#include "config/DataFolder.h"
#include "platform/DurableFile.h"
#include "platform/LogLine.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/TempFile.h"
#include "platform/WholeFile.h"

namespace console {

namespace {

// The files moved, in this order; each name is appended directly to a folder path that ends in
// '/'.
constexpr const char* kConfigFiles[] = {"TelmoraSorvane.xml", "TelmoraSorvaneRss.xml", "TelmoraSpamLists.xml",
                                        "TelmoraScheduledDeleting.xml"};

// Any error from equivalent, such as a path that cannot be resolved, counts as different folders.
bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

// Compares the device ids of the two folders; if either stat fails the answer is false and the
// caller copies, which also works within one file system.
bool OnOneFileSystem(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// A folder on another file system cannot take the file by a rename: it gets a durable copy
// under the file's name (never replacing one), and the old file goes only once the copy is
// complete.
platform::Result<void> CopyAcross(const std::string& from, const std::string& toFolder, const char* name)
{
    // An error means the read failed; an empty value means the file vanished after MoveFile saw
    // its entry.
    auto bytes = platform::ReadWholeFileIfExists(from);
    if (!bytes)
        return bytes.Error();
    if (!bytes.Value())
        return platform::PermanentFailure(from + ": the file is gone");
    auto copy = platform::TempFile::Create(toFolder, name);
    if (!copy)
        return copy.Error();
    if (auto written = copy.Value().Write(*bytes.Value()); !written)
        return written;
    if (auto mode = copy.Value().SetMode(0600); !mode)
        return mode;
    // The name callback ignores its int and always returns the plain name, so the commit fails
    // rather than overwrite an existing file, and the source is left in place.
    if (auto placed = copy.Value().CommitNoReplace([&](int) { return std::string(name); }, 1); !placed)
        return placed.Error();
    std::error_code error;
    // remove returns false on an error and also when the source is already gone; either way the
    // file is reported, although its copy now sits in the new folder.
    if (!std::filesystem::remove(from, error))
        return platform::IoFailure("remove", from, error.value());
    return {};
}

// Whether the folder has an entry of that name, also a link whose target is gone: such a file
// cannot be read, and the runs take one that is not there at all as a file with no settings.
bool HasEntry(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts; an error yields a
    // not-found status and so false.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string OldName(const char* name)
{
    // replace_extension swaps the last extension, e.g. "TelmoraSorvane.xml" becomes
    // "TelmoraSorvane.old".
    return std::filesystem::path(name).replace_extension(".old").string();
}

}  // namespace

void CSettingsFolderMove::MoveTo(std::string folder)
{
    m_failures.clear();
    // The slash lets "folder + name" form a path and makes the string comparison with DataFolder
    // line up.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::string oldFolder = m_backend.DataFolder();
    // The plain string test is cheap; SameFolder then catches links and other spellings of the
    // same folder.
    if (folder == oldFolder || SameFolder(folder, oldFolder))
        return;
    // A folder that cannot be created stops the move before the backend or any file is touched.
    if (auto created = CreateDataFolder(folder); !created) {
        const std::string text =
            platform::LoadString(string_id::kErrorSelectingFolder) + " " + folder + "\n" + created.Error().text;
        LogAdmin(text);
        m_prompt.Show(text, PromptIcon::Error);
        return;
    }
    // Still written into the old folder's logs: the move is that folder's last event.
    LogAdmin("Application settings path changed to " + folder);
    // From here DataFolder names the new folder; oldFolder keeps the source for MoveFile.
    m_backend.UseDataFolder(folder);
    // A failed registry write is only recorded: the files are still moved and it appears in the
    // final report.
    if (auto written = m_saver.WriteDataFolderValue(); !written)
        m_failures.push_back("registry value " + std::string(kDataFolderValueName) + ": " + written.Error().text);
    for (const char* name : kConfigFiles)
        MoveFile(oldFolder, folder, name);
    // Set whatever failed, so the configuration is later saved against the new folder.
    m_config.m_bModified = 1;
    if (m_failures.empty()) {
        m_prompt.Show(platform::LoadString(string_id::kConfigMoved) + " " + folder, PromptIcon::Information);
        return;
    }
    std::string text = "Not everything was moved to " + folder + ":";
    for (const std::string& failure : m_failures)
        text += "\n" + failure;
    LogAdmin(text);
    m_prompt.Show(text, PromptIcon::Error);
}

void CSettingsFolderMove::MoveFile(const std::string& oldFolder, const std::string& newFolder, const char* name)
{
    // A file missing from the old folder is not a failure.
    if (!HasEntry(oldFolder + name))
        return;
    if (HasEntry(newFolder + name)) {
        // The new folder's own copy is set aside as ".old"; if that name is taken too, the rename
        // fails and this file is reported and not moved.
        if (auto kept = platform::RenameNoReplace(newFolder + name, newFolder + OldName(name)); !kept) {
            m_failures.push_back(std::string(name) + ": " + kept.Error().text);
            return;
        }
    }
    auto moved = OnOneFileSystem(oldFolder, newFolder) ? platform::RenameNoReplace(oldFolder + name, newFolder + name)
                                                        : CopyAcross(oldFolder + name, newFolder, name);
    if (!moved)
        m_failures.push_back(std::string(name) + ": " + moved.Error().text);
}

void CSettingsFolderMove::ReportNoFolder(int systemError)
{
    // The text names the current data folder; a zero systemError is logged only, with no prompt.
    std::string text = platform::LoadString(string_id::kErrorSelectingFolder) + " " + m_backend.DataFolder() + "\n";
    if (systemError != 0)
        text += std::strerror(systemError);
    LogAdmin(text);
    if (systemError != 0)
        m_prompt.Show(text, PromptIcon::Error);
}

void CSettingsFolderMove::LogAdmin(const std::string& text) const { m_backend.Log(LogKindAdmin, text); }

}  // namespace console
