// ConsoleBackend: what the console's page models ask of the program. The pages show state and
// send commands; reading the spool, the statistics database and a mailbox, pulling, delivering
// and deleting a mail, the connection tests, the update commands and the move to another data
// folder happen behind this interface (console/backend implements it over the program; tests
// give the pages a fake). A call that fails for one mail throws; the page shows the failure on
// that mail's row. Main (UI) thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/CAccounts.h"
#include "console/model/ArchiveNow.h"
#include "console/model/ConsoleServices.h"
#include "console/model/ReportRow.h"
#include "platform/LogLine.h"
#include "platform/Result.h"

class CSMTPConfig;

namespace console {

// A mailbox log-in to test.
struct MailboxLogin {
    std::string host;
    int port = 0;
    bool tls = false;
    int mailboxProtocol = 0;  // MailboxProtocolPOP3 or MailboxProtocolIMAP
    std::string user;
    std::string password;
    std::chrono::seconds timeout{60};
};

// Today's mails in the statistics database.
struct TodayCounts {
    int pulled = 0;
    int delivered = 0;
    int failed = 0;
};

// How a chosen mail's delivery ended.
enum class DeliverResult {
    NoMailFile,    // no spool file stands for the mail's ID and status
    NotQueued,     // the file could not go back into the queue; it stays where it was
    NoConnection,  // no SMTP server answered; nothing was tried and the file is back where it was
    Unrecordable,  // the file takes no rename, so its delivery could not be recorded; nothing was tried
    Held,          // a rule it needs cannot be judged (DeliveryHold says why); the file is back where it was
    Failed,        // tried and refused; the delivery run's retry rules decided where it lies
    Delivered,
    DeliveredUnrecorded,  // accepted, but the file could not be marked sent: it is still queued
};

// One entry of the update list after "Get Latest Version": its file, the update component's
// word for what became of it, and the detail (empty when there is none).
struct UpdateEntry {
    std::string fileName;
    std::string state;
    std::string detail;
};

// How "Get Latest Version" ended.
struct LatestVersion {
    int checkResult = -1;           // the last check: needed updates; 0 none; -1 no server answered
    bool checkFailed = false;       // no server answered (in up to five checks)
    bool updatesAvailable = false;  // a check (now or before) found updates
    std::vector<UpdateEntry> entries;  // the installs when there were any, else the downloads
    std::string message;               // the summary
};

class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;

    // ------------------------------------------------------------------------ mail list
    // The account's spool files as rows (no folder: no rows).
    virtual std::vector<ReportRow> SpoolMails(const CAccounts& account) = 0;
    // The statistics database's rows of the account matching `search`; no value when the
    // database cannot be read.
    virtual std::optional<std::vector<ReportRow>> DatabaseMails(const CAccounts& account,
                                                                const std::string& search) = 0;
    // Opens a mailbox session of the account (ending the one before) and hands on a row with
    // its status for every mail matching `search`; the session stays open for Pull and Delete.
    // An account without user name or password gets no session. Throws: CPOP3Exception,
    // std::runtime_error (lists the server gave that disagree).
    virtual void ListMailbox(const CAccounts& account, const std::string& search,
                             const std::function<void(ReportRow)>& add) = 0;
    // The mail's status: the database's when it knows the mail, else the spool file's.
    virtual int MailStatus(const CAccounts& account, const std::string& id) = 0;
    // Pulls the listed mail of `id` the way a receive run stores it. Throws: CPOP3Exception,
    // std::runtime_error (the mail is no longer in the mailbox).
    virtual bool PullMail(CAccounts& account, const std::string& id) = 0;
    // Delivers the spooled mail of `id`, whose row shows `status`, the way a delivery run does.
    // The spam-lists file is read anew for it, as a run reads it.
    virtual DeliverResult DeliverMail(CAccounts& account, const std::string& id, int status) = 0;
    // After DeliverMail said Held: why ("the spam-lists file <path> cannot be read (<reason>)").
    virtual std::string DeliveryHold() const = 0;
    // Deletes the row's mail: on the server when the list came from the mailbox, its spool file,
    // and its database row when the list came from the database. Throws: CPOP3Exception,
    // std::runtime_error.
    virtual void DeleteMail(CAccounts& account, const ReportRow& row, int source) = 0;
    // Ends the mailbox session with its closing commands (deletions are committed).
    virtual void EndMailboxSession() = 0;

    // ---------------------------------------------------------------- connection tests
    // Connects, logs in and out with the mailbox client the receive run uses. No value: it
    // worked; otherwise the failure text, written once to the receive log.
    virtual std::optional<std::string> TestLogin(const MailboxLogin& login) = 0;
    // Sends a test mail through `server` and stores the outcome in its record: 0 when it was
    // sent, 1 otherwise. Throws: CSMTPException (after the result text was stored).
    virtual int TestSmtpServer(CSMTPConfig& server) = 0;

    // ----------------------------------------------------------------- program and state
    virtual std::string ProgramVersion() = 0;
    // True while the statistics database is in use in this run (a failed opening switches it
    // off for the run; the saved setting stays).
    virtual bool StatisticsOn() = 0;
    // Today's counts; zeros when the statistics are off or the database cannot be opened.
    virtual TodayCounts TodaysMails() = 0;

    // The data folder, ending with '/'.
    virtual std::string DataFolder() = 0;
    // Makes `folder` (ending with '/') the data folder of this run: the program, its
    // configuration, its logs and its single-instance lock follow it.
    virtual void UseDataFolder(const std::string& folder) = 0;
    // Writes the configuration files (main file, RSS feeds, and the attachment lists when they
    // changed); the first failure ends it.
    [[nodiscard]] virtual platform::Result<void> SaveConfiguration() = 0;
    // Loads the configured plug-ins from the program folder when none is loaded; false when
    // some were loaded already.
    virtual bool LoadPlugins() = 0;

    // -------------------------------------------------------------------------- updates
    // Checks the update servers for the program's components: the number of needed updates, 0
    // none, -1 when no server answered. Failures go to the update log.
    virtual int CheckForUpdates() = 0;
    // Checks (up to five times while no server answers), downloads and installs.
    virtual LatestVersion GetLatestVersion() = 0;
    // The time of the last update check ("%d-%m-%Y %H:%M:%S"); empty when none is stored.
    virtual std::string LastUpdateCheck() = 0;
    virtual std::string VersionHistoryUrl() = 0;

    // ------------------------------------------------------------------------ log files
    // Opens "<data folder>Logs" with the desktop, creating it when missing (a folder that
    // cannot be created is a debug line in the admin log; the desktop then says what is
    // wrong). Without a data folder nothing is opened.
    virtual void OpenLogsFolder(Launcher& launcher) = 0;
    // One manual archiving run of the mails or the logs.
    virtual void ArchiveNow(ArchiveNowKind kind, const ArchiveNowServices& services) = 0;

    // ----------------------------------------------------------------------------- log
    // A line of log `kind` at the normal level; LogAt at `level`.
    void Log(int kind, const std::string& text) { LogAt(LogLevelNormal, kind, text); }
    virtual void LogAt(int level, int kind, const std::string& text) = 0;
};

}  // namespace console
