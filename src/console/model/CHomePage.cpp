#include "console/model/CHomePage.h"

#include <chrono>
#include <cstdio>

#include "app/CSorvane10App.h"
#include "console/model/CLogPage.h"
#include "platform/LogLine.h"
#include "platform/StringTable.h"

namespace console {

namespace {

constexpr int kNever = 166;

}  // namespace

TodayVerdict VerdictOf(const TodayCounts& counts)
{
    if (counts.failed > 0)
        return TodayVerdict::Error;
    return counts.delivered < counts.pulled ? TodayVerdict::Warning : TodayVerdict::Good;
}

CHomePage::CHomePage(CSorvane10App& app, ConsoleTask task, StatusPane& statusPane, Launcher& launcher,
                     std::function<std::string()> lastUpdateTime)
    : CFormViewEx(app.m_config), m_app(app), m_task(std::move(task)), m_statusPane(statusPane), m_launcher(launcher),
      m_lastUpdateTime(std::move(lastUpdateTime))
{
}

void CHomePage::OnShow()
{
    // The first display has just read everything.
    if (m_bFirstShow) {
        m_bFirstShow = false;
        return;
    }
    RefreshHomePage();
}

void CHomePage::RefreshHomePage()
{
    m_version = m_app.m_strVersion;
    m_lastUpdate = m_lastUpdateTime();
    m_accounts = static_cast<int>(Config().m_accounts.size());
    m_active = 0;
    for (const auto& account : Config().m_accounts)
        m_active += account->pull != 0 ? 1 : 0;
    ReadTaskRunTimes();
    UpdateStatisticControls();
    if (m_app.m_reporting.m_bEnabled != Config().UseDatabase)
        m_statusPane.SetLogTask(kDatabaseDisabledText, true, LogKindReporting);
}

void CHomePage::ReadTaskRunTimes()
{
    tasks::ScheduledTask task = m_task.Open();
    const std::string never = platform::LoadString(kNever);
    m_lastRun = RunTimeText(task.GetLastRunTime(), never);
    m_nextRun = RunTimeText(task.GetNextRunTime(), never);
}

void CHomePage::UpdateStatisticControls()
{
    const auto started = std::chrono::steady_clock::now();
    CReporting& reporting = m_app.m_reporting;
    DbConnection connection = reporting.m_bEnabled != 0 ? reporting.OpenDBConnection() : DbConnection();
    if (connection) {
        m_today.failed = reporting.CountFailedMails(connection);
        m_today.pulled = reporting.CountPulledMails(connection);
        m_today.delivered = reporting.CountDeliveredMails(connection);
        reporting.CloseDBConnection();
    } else {
        m_today = {};
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    char line[64];
    std::snprintf(line, sizeof line, "UpdateStatisticControls %.4f", elapsed.count());
    m_app.m_logging.WriteOldLogEntry(LogLevelNormal, LogKindAdmin, line);
}

void CHomePage::SetCheckUpdates(bool check)
{
    Config().CheckUpdates = check ? 1 : 0;
    // The page edits no property, so it is never "initialised"; the box is saved all the same.
    Config().m_bModified = 1;
}

bool CHomePage::CheckUpdates() const { return Config().CheckUpdates != 0; }

void CHomePage::ShowErrorInformation()
{
    OpenLogsFolder(m_app.m_strDataFolder, m_app.m_logging, m_launcher);
}

}  // namespace console
