#include "console/model/CVersionPage.h"

#include "config/CMasterConfig.h"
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

// The box of a failed check: the summary ("Update check failed 5 times.") sends the admin to
// the log ("Update check failed 5 times, please check the log file for details.").
std::string CheckFailedBox(std::string summary)
{
    if (!summary.empty() && summary.back() == '.')
        summary.pop_back();
    return summary + ", please check the log file for details.";
}

}  // namespace

void CVersionPage::Fill()
{
    m_version = m_backend.ProgramVersion();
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
    ShowCheck(m_backend.CheckForUpdates(), report);
}

void CVersionPage::ShowCheck(int result, bool report)
{
    m_bChecked = true;
    m_result = result;
    if (result > 0) {
        m_state = UpdateState::Available;
    } else if (result == 0) {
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
    const LatestVersion outcome = m_backend.GetLatestVersion();
    if (outcome.checkFailed) {
        ShowCheck(outcome.checkResult, true);
        m_prompt.Show(CheckFailedBox(outcome.message), PromptIcon::Information);
        m_statusPane.SetLogTask(outcome.message, true, LogKindUpdate);
        return;
    }
    if (!outcome.updatesAvailable) {
        // A server answered (now or before) and found nothing to install.
        m_bChecked = true;
        m_result = 0;
        m_state = UpdateState::Current;
        m_statusPane.SetLogTask(outcome.message, true, LogKindUpdate);
        return;
    }
    // Each entry's outcome, then the summary; the page then shows the installed state.
    std::string text;
    for (const UpdateEntry& entry : outcome.entries)
        text += entry.fileName + ": " + entry.state + (entry.detail.empty() ? "" : " (" + entry.detail + ")") + "\n";
    m_statusPane.SetLogTask(text + outcome.message, true, LogKindUpdate);
    m_bChecked = true;
    m_result = 0;
    m_state = UpdateState::Current;
    m_prompt.Show(outcome.message, PromptIcon::Information);
}

void CVersionPage::VersionHistory() { m_launcher.Open(m_backend.VersionHistoryUrl()); }

}  // namespace console
