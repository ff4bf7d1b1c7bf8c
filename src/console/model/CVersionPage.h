// CVersionPage: the model of the version page and its update commands. It shows the program
// version, the time of the last update check, the check's state and result and the account
// counts; the backend runs the checks, downloads and installs of the console run. The check runs
// at the first display when the configuration's CheckUpdates flag is set; "Get Latest Version"
// checks (up to five times while no server answered, within the update command's bounds),
// downloads and installs, reporting each entry's outcome in the tasks pane; a check that failed
// is told in a box with the backend's summary ("Update check failed 5 times", or that no update
// server answered in time) and a pointer to the log. Texts go to the tasks pane with the update log's link,
// except those of the check at the first display. Main (UI) thread only; the commands block it.
#pragma once

#include <string>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleServices.h"

namespace console {

// What the page's icon and value colours show.
enum class UpdateState { NotChecked, Available, Current, NoServer };

class CVersionPage : public CFormViewEx {
public:
    CVersionPage(CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt, StatusPane& statusPane,
                 Launcher& launcher)
        : CFormViewEx(config), m_backend(backend), m_prompt(prompt), m_statusPane(statusPane), m_launcher(launcher)
    {
    }

    // The update check; `report`: its outcome goes to the tasks pane (not at the first
    // display, which runs while the console is being built).
    void CheckForUpdates(bool report = true);
    void GetLatestVersion();
    void VersionHistory();

    UpdateState State() const { return m_state; }
    // "?" before any check, else the last check's result.
    std::string AvailableText() const;
    bool CanGetLatestVersion() const { return m_state != UpdateState::Current; }
    const std::string& Version() const { return m_version; }
    std::string LastUpdateCheck() const { return m_backend.LastUpdateCheck(); }
    int Accounts() const { return m_accounts; }
    int ActiveAccounts() const { return m_active; }

protected:
    void Fill() override;

private:
    void ShowCheck(int result, bool report);

    ConsoleBackend& m_backend;
    Prompt& m_prompt;
    StatusPane& m_statusPane;
    Launcher& m_launcher;
    UpdateState m_state = UpdateState::NotChecked;
    bool m_bChecked = false;
    int m_result = 0;
    std::string m_version;
    int m_accounts = 0;
    int m_active = 0;
};

}  // namespace console
