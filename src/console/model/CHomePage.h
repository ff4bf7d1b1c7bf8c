// CHomePage: the model of the console's first page. It shows the program version, the time of
// the last update check, the number of accounts and of those that receive, today's pulled,
// delivered and failed mails from the statistics database with a verdict, and the last and
// next run of the scheduled task ("Never" when there is none). The first display fills it;
// every later showing reads everything again. It writes nothing but the configuration's
// CheckUpdates flag. Main (UI) thread only; the statistics are read synchronously.
#pragma once

#include <functional>
#include <string>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleServices.h"
#include "console/model/ConsoleTask.h"

namespace console {

// The statistics icon: the program's own when every pulled mail was delivered, a warning when
// some are still waiting, an error when any failed.
enum class TodayVerdict { Good, Warning, Error };
TodayVerdict VerdictOf(const TodayCounts& counts);

// The tasks pane's text when the database was switched off for the run after an error.
inline constexpr const char* kDatabaseDisabledText = "Error on opening database connection.\r\nDatabase temporarily disabled.";

class CHomePage : public CFormViewEx {
public:
    // `lastUpdateTime`: the time of the last update check as the update code keeps it.
    CHomePage(CMasterConfig& config, ConsoleBackend& backend, ConsoleTask task, StatusPane& statusPane, Launcher& launcher,
              std::function<std::string()> lastUpdateTime);

    void OnShow() override;

    void RefreshHomePage();
    void UpdateStatisticControls();
    // The "Check for updates on startup" box: saved with the configuration.
    void SetCheckUpdates(bool check);
    bool CheckUpdates() const;
    // "Error Information": opens the data folder's "Logs" folder, creating it when missing.
    void ShowErrorInformation();

    const std::string& Version() const { return m_version; }
    const std::string& LastUpdateCheck() const { return m_lastUpdate; }
    int Accounts() const { return m_accounts; }
    int ActiveAccounts() const { return m_active; }
    const TodayCounts& Today() const { return m_today; }
    TodayVerdict Verdict() const { return VerdictOf(m_today); }
    const std::string& LastRunText() const { return m_lastRun; }
    const std::string& NextRunText() const { return m_nextRun; }

protected:
    void Fill() override { RefreshHomePage(); }

private:
    void ReadTaskRunTimes();

    ConsoleBackend& m_backend;
    ConsoleTask m_task;
    StatusPane& m_statusPane;
    Launcher& m_launcher;
    std::function<std::string()> m_lastUpdateTime;
    bool m_bFirstShow = true;
    std::string m_version;
    std::string m_lastUpdate;
    int m_accounts = 0;
    int m_active = 0;
    TodayCounts m_today;
    std::string m_lastRun;
    std::string m_nextRun;
};

}  // namespace console
