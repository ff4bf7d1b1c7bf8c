// CVersionPage: the model of the version page and its update commands. It owns the updater of
// the console run and shows the program version, the time of the last update check, the check's
// state and result and the account counts. The check runs at the first display when the
// configuration's CheckUpdates flag is set; "Get Latest Version" checks (up to five times while
// no server answered), downloads and installs, reporting each entry's outcome in the tasks pane.
// Texts go to the tasks pane with the update log's link, except those of the check at the first
// display. Main (UI) thread only; the commands
// block it.
#pragma once

#include <string>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleServices.h"
#include "update/UpdateCommands.h"

class CSorvane10App;

namespace console {

// What the page's icon and value colours show.
enum class UpdateState { NotChecked, Available, Current, NoServer };

// The registry key that keeps the time of the last update check.
inline constexpr const char* kUpdateRegistryKey = "DRAVEL\\SORVANE";
inline constexpr const char* kUpdateCheckFailedBox = "Update check failed 5 times, please check the log file for details.";

class CVersionPage : public CFormViewEx {
public:
    CVersionPage(CSorvane10App& app, update::UpdateSettings settings, CRegistry registry, Prompt& prompt,
                 StatusPane& statusPane, Launcher& launcher);

    // The update check; `report`: its outcome goes to the tasks pane (not at the first
    // display, which runs while the console is being built).
    void CheckForUpdates(bool report = true);
    void GetLatestVersion();
    void VersionHistory();
    // Who answers an update server's or proxy's question for a user name and password.
    void SetCredentialPrompt(update::CredentialPrompt prompt) { m_updater.m_internet.SetCredentialPrompt(std::move(prompt)); }

    UpdateState State() const { return m_state; }
    // "?" before any check, else the last check's result.
    std::string AvailableText() const;
    bool CanGetLatestVersion() const { return m_state != UpdateState::Current; }
    const std::string& Version() const { return m_version; }
    std::string LastUpdateCheck() const { return m_updater.GetLastUpdateTime(); }
    int Accounts() const { return m_accounts; }
    int ActiveAccounts() const { return m_active; }

protected:
    void Fill() override;

private:
    void ShowCheck(const update::UpdateCheckResult& check, bool report);

    CSorvane10App& m_app;
    Prompt& m_prompt;
    StatusPane& m_statusPane;
    Launcher& m_launcher;
    update::CUpdater m_updater;
    update::UpdateCommands m_commands;
    UpdateState m_state = UpdateState::NotChecked;
    bool m_bChecked = false;
    int m_result = 0;
    std::string m_version;
    int m_accounts = 0;
    int m_active = 0;
};

}  // namespace console
