/*
 * Drives update commands over one CUpdater. CheckUpdateServers runs a single check pass;
 * GetLatestVersion repeats passes up to kMaxChecks, then downloads, installs and reports. RunCheck
 * tries the configured servers in order through TryServer, under one ServerAttempts that spans the
 * whole command, and stops at the first server that yields a count. m_bUpdateCheckDone and
 * m_bUpdatesAvailable are set only by a successful pass, and nothing in these methods clears them.
 * Failures are logged once per command by LogFailures, after all passes.
 */
#include "update/UpdateCommands.h"

#include <algorithm>

#include "platform/LogLine.h"
#include "update/ServerAttempts.h"
#include "util/DurationText.h"

namespace update {

namespace {

std::string FailedChecksText(int checks)
{
    // Chooses singular or plural: 1 gives "1 time.", any other count "times.".
    return "Update check failed " + std::to_string(checks) + (checks == 1 ? " time." : " times.");
}

}  // namespace

void UpdateCommands::Log(const std::string& text) const { m_log.WriteOldLogEntry(1, LogKindUpdate, text); }

std::string UpdateCommands::NoServerAnsweredText() const
{
    return "Update check failed: no update server answered within " +
           util::DurationText(m_updater.Settings().serverTimeout) + ".";
}

UpdateCheckResult UpdateCommands::CheckUpdateServers()
{
    // Created per command, so its clock starts here and covers the pass.
    ServerAttempts attempts(m_updater.Settings(), m_updater.m_internet);
    const UpdateCheckResult outcome = RunCheck(attempts);
    LogFailures(attempts, outcome);
    return outcome;
}

UpdateCheckResult UpdateCommands::RunCheck(ServerAttempts& attempts)
{
    UpdateCheckResult outcome;
    // A list that cannot be stored here fails with every server alike: no server is asked, and
    // the log says what failed instead of blaming the servers.
    if (auto made = m_updater.MakeWorkingFolder(); !made) {
        Log("Update check failed: " + made.Error().text + " (no update server was asked).");
        outcome.workingFolderFailed = true;
        return outcome;
    }
    // Runs on each pass, so each RunCheck appends the components again.
    m_updater.AddLocalComponents();
    for (const std::string& server : m_updater.Settings().servers) {
        // Skips servers dropped for a time-out, and every server once the command's time is spent;
        // the loop still visits the rest.
        if (!attempts.MayTry(server))
            continue;
        auto checked = TryServer(server, attempts);
        if (checked) {
            outcome.result = checked.Value();
            outcome.server = server;
            break;
        }
        // Each failure is also kept in the outcome, besides what attempts keeps for the log.
        outcome.failures.push_back(server + ": " + checked.Error().text);
    }
    // A negative result means no server gave a count; the pass counts as failed and the flags stay
    // as they were.
    if (outcome.result < 0)
        return outcome;
    m_bUpdateCheckDone = true;
    // With nothing to update, the connection is closed and the list removed at once; otherwise
    // both stay for GetLatestVersion's downloads.
    if (outcome.result == 0) {
        m_updater.m_internet.Close();
        m_updater.CompleteUpdateCheck();
    } else {
        m_bUpdatesAvailable = true;
    }
    return outcome;
}

// One attempt at a server, within what is left of its time: the number of needed updates, or
// why not (for a time-out, what did not answer).
platform::Result<int> UpdateCommands::TryServer(const std::string& server, ServerAttempts& attempts)
{
    CInternet& internet = m_updater.m_internet;
    // A failure to open or connect is temporary and does not drop the server.
    if (!internet.Open() || !internet.ConnectToServer(server)) {
        const std::string why = internet.m_strLastError.empty() ? "no connection" : internet.m_strLastError;
        attempts.Failed(server, why, false);
        return platform::TemporaryFailure(why);
    }
    // The client runs within what is left of this server's budget, with the server timeout as the
    // second bound.
    internet.SetTimeBudget(attempts.TimeLeftFor(server), m_updater.Settings().serverTimeout);
    auto checked = m_updater.CheckForUpdates();
    // What remains is saved before the budget is cleared, so the next attempt at this server
    // continues from it instead of from the full timeout.
    attempts.SetTimeLeft(server, internet.TimeBudgetLeft());
    internet.ClearTimeBudget();
    if (checked)
        return checked;
    const std::optional<DownloadStall>& stall = internet.LastStall();
    // Only a failure with a recorded stall drops the server. Its text then replaces the check's
    // error, and the failure is reported as temporary.
    attempts.Failed(server, stall ? stall->text : checked.Error().text, stall.has_value());
    return stall ? platform::TemporaryFailure(stall->text) : checked.Error();
}

void UpdateCommands::LogFailures(const ServerAttempts& attempts, const UpdateCheckResult& last) const
{
    for (const std::string& line : attempts.FailureLines())
        Log(line);
    // RunCheck has already logged a working-folder failure, so no summary line follows it.
    if (last.result < 0 && !last.workingFolderFailed)
        Log(attempts.EveryServerDropped() ? NoServerAnsweredText() : "Update check failed: no update server answered.");
}

LatestVersionResult UpdateCommands::GetLatestVersion(const DownloadProgress* progress)
{
    LatestVersionResult outcome;
    ServerAttempts attempts(m_updater.Settings(), m_updater.m_internet);
    int checks = 0;
    // At most kMaxChecks passes, and none when an earlier call already finished the check. The
    // first pass does not ask MayTryAny; later passes run only while some server may still be
    // tried.
    for (; checks < kMaxChecks && !m_bUpdateCheckDone && (checks == 0 || attempts.MayTryAny()); ++checks)
        outcome.check = RunCheck(attempts);
    // No pass ran when the check was already done, so there is nothing to log.
    if (checks > 0)
        LogFailures(attempts, outcome.check);
    if (!m_bUpdateCheckDone) {
        outcome.checkFailed = true;
        // When every server timed out, the message names the server timeout; otherwise it gives
        // the number of passes.
        outcome.message = attempts.EveryServerDropped() ? NoServerAnsweredText() : FailedChecksText(checks);
        return outcome;
    }
    if (m_bUpdatesAvailable) {
        outcome.downloads = m_updater.DownloadUpdates(progress);
        outcome.installs = m_updater.InstallUpdates();
        m_updater.m_internet.Close();
        // A restart is needed as soon as any single entry was installed.
        outcome.restartNeeded = std::any_of(outcome.installs.begin(), outcome.installs.end(),
                                            [](const EntryOutcome& e) { return e.state == EntryState::Installed; });
    }
    // Leftover downloads are removed before CompleteUpdateCheck, whose final folder removal
    // succeeds only on an empty folder.
    m_updater.ClearWorkingFolder();
    m_updater.CompleteUpdateCheck();
    const auto installed = [](const EntryOutcome& e) { return e.state == EntryState::Installed; };
    // All installed needs at least one install, one install outcome per download outcome, and each
    // of them Installed. For example, 3 download outcomes with one failed and 2 installs differ in
    // size, so the partial message follows.
    const bool allInstalled = outcome.restartNeeded && outcome.installs.size() == outcome.downloads.size() &&
                              std::all_of(outcome.installs.begin(), outcome.installs.end(), installed);
    // The message is chosen in this order: no updates, all installed, some installed, none
    // installed.
    outcome.message = !m_bUpdatesAvailable ? "No new version available."
                      : allInstalled       ? "Please restart Sorvane 10"
                      : outcome.restartNeeded ? "Some updates were installed, others not (see the update log). Please restart Sorvane 10"
                                              : "No update was installed (see the update log).";
    return outcome;
}

}  // namespace update
