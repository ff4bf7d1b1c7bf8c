// CUpdater: the update check, download and installation of the program's own files.
//
// CheckForUpdates (after the caller connected m_internet to a server) downloads the list and
// its signature into the working folder "updates" below the program folder, verifies the
// signature, reads the entries into m_arrUpdates (emptied first) and marks those whose file is
// current; it returns the number still needed. A list that cannot be downloaded, whose
// signature does not verify, or that was signed before the newest list accepted so far
// (ListSigningTime; registry value "UpdateListSigned") is a Failure, so the caller tries the
// next server and logs why.
// DownloadUpdates fetches every needed entry into the working folder and marks it
// "Downloaded". A package download ends where it fell below the minimum rate, took longer than
// its listed size allows (UpdateSettings), or grew past the size cap; the outcome names which.
// InstallUpdates hands each downloaded entry to UpdateInstaller. Both return one
// outcome per entry they worked on and log each to the update log (kind 7).
// The time of the last check is the registry value "6" (a date-time record).
// Owns the working folder's files between a check and CompleteUpdateCheck. Not copyable; one
// thread at a time (the console's).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/Result.h"
#include "update/CInternet.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateSettings.h"
#include "update/tagINFOVERSION.h"
#include "util/CIniFile.h"
#include "util/CRegistry.h"

namespace update {

enum class EntryState { Downloaded, DownloadFailed, Installed, NotPermitted, Refused, InstallFailed };

struct EntryOutcome {
    std::string fileName;
    EntryState state = EntryState::DownloadFailed;
    std::string text;  // why, for failures
};

const char* ToString(EntryState state);

class CUpdater {
public:
    CUpdater(std::filesystem::path programFolder, std::string programVersion, UpdateSettings settings,
             const CLogging& log, CRegistry registry, const platform::IClock& clock = platform::DefaultClock());
    CUpdater(const CUpdater&) = delete;
    CUpdater& operator=(const CUpdater&) = delete;
    virtual ~CUpdater() = default;

    // Appends the components as they are on disk now to m_updateInfoList (each check adds them
    // again; the newest entry of a name counts).
    void AddLocalComponents();
    [[nodiscard]] platform::Result<int> CheckForUpdates();
    std::vector<EntryOutcome> DownloadUpdates(const DownloadProgress* progress = nullptr);
    std::vector<EntryOutcome> InstallUpdates();

    // "%d-%m-%Y %H:%M:%S" of the last check, "" when none is stored.
    std::string GetLastUpdateTime() const;
    void StoreLastUpdateTime() const;
    // Stores the time, then removes the list, its signature and the working folder when empty.
    void CompleteUpdateCheck() const;
    // Removes every file of the working folder (downloads left by a failed install).
    void ClearWorkingFolder() const;

    const UpdateSettings& Settings() const { return m_settings; }
    std::filesystem::path WorkingFolder() const { return m_programFolder / kWorkingFolderName; }
    // Creates the working folder when missing (CheckForUpdates does so too).
    [[nodiscard]] platform::Result<void> MakeWorkingFolder() const;
    // The local file and the object path of an entry's download.
    std::filesystem::path LocalFileOf(const tagINFOVERSION& entry) const;
    std::string ObjectPathOf(const tagINFOVERSION& entry) const;

    CInternet m_internet;
    std::vector<tagINFOVERSION> m_arrUpdates;
    std::vector<tagINFOVERSION> m_updateInfoList;  // the program's own components

private:
    [[nodiscard]] platform::Result<void> AcceptSigningTime(const CIniFile& list) const;
    platform::Result<std::string> DownloadList();
    platform::Result<std::uint64_t> DownloadPackage(const tagINFOVERSION& entry, const DownloadProgress* progress);
    void Log(const std::string& text) const;

    std::filesystem::path m_programFolder;
    std::string m_programVersion;
    UpdateSettings m_settings;
    const CLogging& m_log;
    CRegistry m_registry;
    const platform::IClock& m_clock;
};

}  // namespace update
