#include "update/UpdateCommands.h"

#include <algorithm>

#include "platform/LogLine.h"

namespace update {

void UpdateCommands::Log(const std::string& text) const { m_log.WriteOldLogEntry(1, LogKindUpdate, text); }

UpdateCheckResult UpdateCommands::CheckUpdateServers()
{
    UpdateCheckResult outcome;
    // A list that cannot be stored here fails with every server alike: no server is asked, and
    // the log says what failed instead of blaming the servers.
    if (auto made = m_updater.MakeWorkingFolder(); !made) {
        Log("Update check failed: " + made.Error().text + " (no update server was asked).");
        return outcome;
    }
    m_updater.AddLocalComponents();
    CInternet& internet = m_updater.m_internet;
    for (const std::string& server : m_updater.Settings().servers) {
        if (!internet.Open() || !internet.ConnectToServer(server)) {
            outcome.failures.push_back(server + ": " + (internet.m_strLastError.empty() ? "no connection"
                                                                                         : internet.m_strLastError));
            continue;
        }
        auto checked = m_updater.CheckForUpdates();
        if (!checked) {
            outcome.failures.push_back(server + ": " + checked.Error().text);
            continue;
        }
        outcome.result = checked.Value();
        outcome.server = server;
        break;
    }
    for (const std::string& failure : outcome.failures)
        Log("Update check: " + failure);
    if (outcome.result < 0) {
        Log("Update check failed: no update server answered.");
        return outcome;
    }
    m_bUpdateCheckDone = true;
    if (outcome.result == 0) {
        internet.Close();
        m_updater.CompleteUpdateCheck();
    } else {
        m_bUpdatesAvailable = true;
    }
    return outcome;
}

LatestVersionResult UpdateCommands::GetLatestVersion(const DownloadProgress* progress)
{
    LatestVersionResult outcome;
    for (int i = 0; i < kMaxChecks && !m_bUpdateCheckDone; ++i)
        outcome.check = CheckUpdateServers();
    if (!m_bUpdateCheckDone) {
        outcome.checkFailed = true;
        outcome.message = "Update check failed 5 times.";
        return outcome;
    }
    if (m_bUpdatesAvailable) {
        outcome.downloads = m_updater.DownloadUpdates(progress);
        outcome.installs = m_updater.InstallUpdates();
        m_updater.m_internet.Close();
        outcome.restartNeeded = std::any_of(outcome.installs.begin(), outcome.installs.end(),
                                            [](const EntryOutcome& e) { return e.state == EntryState::Installed; });
    }
    m_updater.ClearWorkingFolder();
    m_updater.CompleteUpdateCheck();
    const auto installed = [](const EntryOutcome& e) { return e.state == EntryState::Installed; };
    const bool allInstalled = outcome.restartNeeded && outcome.installs.size() == outcome.downloads.size() &&
                              std::all_of(outcome.installs.begin(), outcome.installs.end(), installed);
    outcome.message = !m_bUpdatesAvailable ? "No new version available."
                      : allInstalled       ? "Please restart Sorvane 10"
                      : outcome.restartNeeded ? "Some updates were installed, others not (see the update log). Please restart Sorvane 10"
                                              : "No update was installed (see the update log).";
    return outcome;
}

}  // namespace update
