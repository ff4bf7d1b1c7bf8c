// UpdateCommands: what the version page's update commands do, without a window. The page shows
// the results; the texts it shows come from here or from the string table.
//
// CheckUpdateServers tries the update servers in their order until one answers with a list
// whose signature verifies: a server that cannot be reached, answers with an error, or serves
// a list that cannot be downloaded or verified counts as failed and the next is tried. When
// every server failed the result is -1, the failures are listed and no check time is stored.
// A working folder that cannot be made fails the check (-1) before any server is asked, and
// the log names that failure.
// A check that found nothing stores the check time and removes the working folder.
// GetLatestVersion runs the check (up to five times while none answered), then downloads and
// installs the needed entries, stores the check time and empties the working folder. Each
// entry's outcome is reported; the restart is asked for only when a file was installed.
//
// Each of the two is one update command, bounded as UpdateSettings says: a server's list and
// signature get a share of time for the whole command, a server that timed out is dropped for
// the rest of it (other failures are tried again by the next check), and no attempt starts
// once the command's time has passed. So whatever the servers do, a command ends within about
// the command's time plus one server's share.
// The failures are logged once, here, to the update log: at the command's end, one line per
// server that failed (its last failure; for a time-out, what did not answer). One thread at a
// time.
#pragma once

#include <string>
#include <vector>

#include "update/CUpdater.h"

namespace update {

class ServerAttempts;

struct UpdateCheckResult {
    int result = -1;                   // needed updates; 0 none; -1 no server answered (or none asked)
    std::string server;                // the server that answered
    std::vector<std::string> failures; // one text per server that failed
    bool workingFolderFailed = false;  // no server was asked
};

struct LatestVersionResult {
    UpdateCheckResult check;
    bool checkFailed = false;               // no server answered (in up to five checks)
    std::vector<EntryOutcome> downloads;
    std::vector<EntryOutcome> installs;
    bool restartNeeded = false;             // at least one file was installed
    std::string message;                    // the summary the console shows
};

class UpdateCommands {
public:
    explicit UpdateCommands(CUpdater& updater, const CLogging& log) : m_updater(updater), m_log(log) {}

    UpdateCheckResult CheckUpdateServers();
    LatestVersionResult GetLatestVersion(const DownloadProgress* progress = nullptr);

    bool m_bUpdateCheckDone = false;   // a server answered once
    bool m_bUpdatesAvailable = false;  // a check found updates

    static constexpr int kMaxChecks = 5;

private:
    UpdateCheckResult RunCheck(ServerAttempts& attempts);
    platform::Result<int> TryServer(const std::string& server, ServerAttempts& attempts);
    void LogFailures(const ServerAttempts& attempts, const UpdateCheckResult& last) const;
    std::string NoServerAnsweredText() const;
    void Log(const std::string& text) const;

    CUpdater& m_updater;
    const CLogging& m_log;
};

}  // namespace update
