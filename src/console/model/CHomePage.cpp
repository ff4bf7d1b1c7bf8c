/*
 * Computes the home page's verdict and reads its figures: the version, the last update check, the
 * account counts, the task run times and today's mail counts. Each refresh replaces all of the
 * previous values. The first OnShow after construction is skipped because InitialUpdate's Fill has
 * just refreshed; every later showing refreshes again.
 */
#include "console/model/CHomePage.h"

#include <chrono>
#include <cstdio>

#include "config/CMasterConfig.h"
#include "platform/LogLine.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

namespace console {

TodayVerdict VerdictOf(const TodayCounts& counts)
{
    // A failure outweighs everything: pulled 5, delivered 5, failed 1 gives Error; pulled 5,
    // delivered 3, failed 0 gives Warning; pulled 5, delivered 5, failed 0 gives Good.
    if (counts.failed > 0)
        return TodayVerdict::Error;
    return counts.delivered < counts.pulled ? TodayVerdict::Warning : TodayVerdict::Good;
}

CHomePage::CHomePage(CMasterConfig& config, ConsoleBackend& backend, ConsoleTask task, StatusPane& statusPane,
                     Launcher& launcher, std::function<std::string()> lastUpdateTime)
    : CFormViewEx(config), m_backend(backend), m_task(std::move(task)), m_statusPane(statusPane), m_launcher(launcher),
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
    m_version = m_backend.ProgramVersion();
    m_lastUpdate = m_lastUpdateTime();
    m_accounts = static_cast<int>(Config().m_accounts.size());
    // Reset before counting because every refresh recounts; an account is active when its pull
    // value is nonzero.
    m_active = 0;
    for (const auto& account : Config().m_accounts)
        m_active += account->pull != 0 ? 1 : 0;
    ReadTaskRunTimes();
    UpdateStatisticControls();
    // Statistics being off while the configuration asks for the database (or the reverse) means
    // the backend switched it off for this run; the tasks pane then shows why, expanded.
    if (m_backend.StatisticsOn() != (Config().UseDatabase != 0))
        m_statusPane.SetLogTask(kDatabaseDisabledText, true, LogKindReporting);
}

void CHomePage::ReadTaskRunTimes()
{
    tasks::ScheduledTask task = m_task.Open();
    // The same loaded "Never" text is the fallback for both run times.
    const std::string never = platform::LoadString(string_id::kNever);
    m_lastRun = RunTimeText(task.GetLastRunTime(), never);
    m_nextRun = RunTimeText(task.GetNextRunTime(), never);
}

void CHomePage::UpdateStatisticControls()
{
    // Only the statistics query is timed, and its duration is logged in seconds to four decimals,
    // e.g. "UpdateStatisticControls 0.0123".
    const auto started = std::chrono::steady_clock::now();
    m_today = m_backend.TodaysMails();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    char line[64];
    std::snprintf(line, sizeof line, "UpdateStatisticControls %.4f", elapsed.count());
    m_backend.Log(LogKindAdmin, line);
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
    m_backend.OpenLogsFolder(m_launcher);
}

}  // namespace console
