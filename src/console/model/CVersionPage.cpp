#include "console/model/CVersionPage.h"

#include "app/CSorvane10App.h"
#include "platform/LogLine.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// String 587 with the number of the failed attempt in place of its "%d".
std::string OpenConnectionError(int attempt)
{
    std::string text = platform::LoadString(string_id::kOpenConnectionError);
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(attempt));
    return text;
}

}  // namespace

CVersionPage::CVersionPage(CSorvane10App& app, update::UpdateSettings settings, CRegistry registry, Prompt& prompt,
                           StatusPane& statusPane, Launcher& launcher)
    : CFormViewEx(app.m_config), m_app(app), m_prompt(prompt), m_statusPane(statusPane), m_launcher(launcher),
      m_updater(app.m_strProgramFolder, app.m_strVersion, std::move(settings), app.m_logging, std::move(registry)),
      m_commands(m_updater, app.m_logging)
{
}

void CVersionPage::Fill()
{
    m_version = m_app.m_strVersion;
    m_accounts = static_cast<int>(Config().m_accounts.size());
    m_active = 0;
    for (const auto& account : Config().m_accounts)
        m_active += account->pull != 0 ? 1 : 0;
    if (Config().CheckUpdates != 0)
        CheckForUpdates(false);
}

std::string CVersionPage::AvailableText() const { return m_bChecked ? std::to_string(m_result) : "?"; }

void CVersionPage::CheckForUpdates(bool report)
{
    m_updater.AddLocalComponents();
    ShowCheck(m_commands.CheckUpdateServers(), report);
}

void CVersionPage::ShowCheck(const update::UpdateCheckResult& check, bool report)
{
    m_bChecked = true;
    m_result = check.result;
    if (check.result > 0) {
        m_state = UpdateState::Available;
    } else if (check.result == 0) {
        m_state = UpdateState::Current;
        if (report)
            m_statusPane.SetLogTask(platform::LoadString(string_id::kNoNewVersion), true, LogKindUpdate);
    } else {
        m_state = UpdateState::NoServer;
        if (report)
            m_statusPane.SetLogTask(OpenConnectionError(1), true, LogKindUpdate);
    }
}

void CVersionPage::GetLatestVersion()
{
    m_updater.AddLocalComponents();
    const update::LatestVersionResult outcome = m_commands.GetLatestVersion();
    if (outcome.checkFailed) {
        ShowCheck(outcome.check, true);
        m_prompt.Show(kUpdateCheckFailedBox, PromptIcon::Information);
        m_statusPane.SetLogTask(outcome.message, true, LogKindUpdate);
        return;
    }
    if (!m_commands.m_bUpdatesAvailable) {
        // A server answered (now or before) and found nothing to install.
        m_bChecked = true;
        m_result = 0;
        m_state = UpdateState::Current;
        m_statusPane.SetLogTask(outcome.message, true, LogKindUpdate);
        return;
    }
    // Each entry's outcome, then the summary; the page then shows the installed state.
    std::string text;
    for (const auto& entry : outcome.installs.empty() ? outcome.downloads : outcome.installs)
        text += entry.fileName + ": " + update::ToString(entry.state) + (entry.text.empty() ? "" : " (" + entry.text + ")") + "\n";
    m_statusPane.SetLogTask(text + outcome.message, true, LogKindUpdate);
    m_bChecked = true;
    m_result = 0;
    m_state = UpdateState::Current;
    m_prompt.Show(outcome.message, PromptIcon::Information);
}

void CVersionPage::VersionHistory() { m_launcher.Open(m_updater.Settings().versionHistoryUrl); }

}  // namespace console
