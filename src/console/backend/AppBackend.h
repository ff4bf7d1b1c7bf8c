// AppBackend: the console's backend over the running program: its configuration, logs and
// statistics database, the spool (spool/ owns the file names and moves), the receive run's
// storing of a pulled mail, the delivery run's handling of one queued mail and the updater of
// the console run. It keeps the mail list's mailbox session and database connection between
// calls. A failed database opening switches the statistics off for this run of the program only
// (CReporting does that); the saved setting stays. A locked database is off until the next page
// or action. Main (UI) thread only.
#pragma once

#include <string>

#include "app/CSorvane10App.h"
#include "console/backend/ReportMailbox.h"
#include "console/model/ConsoleBackend.h"
#include "delivery/SendAllMails.h"
#include "spool/AccountSpool.h"
#include "statistics/CReporting.h"
#include "update/UpdateCommands.h"

namespace console {

// The registry key that keeps the time of the last update check.
inline constexpr const char* kUpdateRegistryKey = "DRAVEL\\SORVANE";

// Where the update commands look: the servers and the key they trust, and the registry key of
// the last check's time.
struct UpdateSetup {
    update::UpdateSettings settings = update::DefaultUpdateSettings();
    CRegistry registry{kUpdateRegistryKey};
};

class AppBackend : public ConsoleBackend {
public:
    explicit AppBackend(CSorvane10App& app, UpdateSetup updates = {});

    std::vector<ReportRow> SpoolMails(const CAccounts& account) override;
    std::optional<std::vector<ReportRow>> DatabaseMails(const CAccounts& account, const std::string& search) override;
    void ListMailbox(const CAccounts& account, const std::string& search,
                     const std::function<void(ReportRow)>& add) override;
    int MailStatus(const CAccounts& account, const std::string& id) override;
    bool PullMail(CAccounts& account, const std::string& id) override;
    DeliverResult DeliverMail(CAccounts& account, const std::string& id, int status) override;
    std::string DeliveryHold() const override { return m_deliveryHold; }
    void DeleteMail(CAccounts& account, const ReportRow& row, int source) override;
    void EndMailboxSession() override { m_mailbox.End(); }
    std::optional<std::string> TestLogin(const MailboxLogin& login) override;
    int TestSmtpServer(CSMTPConfig& server) override;
    std::string ProgramVersion() override { return m_app.m_strVersion; }
    // A database off for a lock is used again by the next page or action.
    bool StatisticsOn() override
    {
        return m_app.m_reporting.m_bEnabled != 0 || m_app.m_reporting.IsOffForALock();
    }
    TodayCounts TodaysMails() override;
    std::string DataFolder() override { return m_app.m_strDataFolder; }
    void UseDataFolder(const std::string& folder) override;
    platform::Result<void> SaveConfiguration() override;
    bool LoadPlugins() override
    {
        return m_app.m_config.m_pluginManager.LoadPlugins(m_app.m_strProgramFolder, m_app.m_logging);
    }
    int CheckForUpdates() override;
    LatestVersion GetLatestVersion() override;
    std::string LastUpdateCheck() override { return m_updater.GetLastUpdateTime(); }
    std::string VersionHistoryUrl() override { return m_updater.Settings().versionHistoryUrl; }
    // Who answers an update server's or proxy's question for a user name and password.
    void SetUpdateCredentialPrompt(update::CredentialPrompt prompt)
    {
        m_updater.m_internet.SetCredentialPrompt(std::move(prompt));
    }
    void OpenLogsFolder(Launcher& launcher) override;
    void ArchiveNow(ArchiveNowKind kind, const ArchiveNowServices& services) override;
    void LogAt(int level, int kind, const std::string& text) override;

private:
    AccountSpool Spool(const CAccounts& account) const;
    // Each page the console fills and each action on a mail is a run of the statistics
    // database's use: one that met a locked database in the run before is tried again.
    void StartDatabaseRun();
    DbConnection Database();
    // The number of the mail of `id` in a live session, opening one again when needed; 0 when
    // the mailbox no longer holds it. Throws: CPOP3Exception.
    int LiveNumber(const CAccounts& account, const std::string& id);
    // Runs `step` with the live number of the mail of `id`; a session the server dropped is
    // opened once more and the step run again. Throws: CPOP3Exception, std::runtime_error (the
    // mail is no longer in the mailbox).
    template <class Step>
    bool OnLiveMail(const CAccounts& account, const std::string& id, Step&& step);
    // Records durably that the stored mail `id` is to be deleted on its server.
    void RecordDeletionOnServer(const AccountSpool& spool, const std::string& id) const;
    void DeleteOnServer(const CAccounts& account, const std::string& id);
    // The delivery run's step for the queued mail, judged by the spam-lists file as it is now.
    QueuedMailOutcome DeliverQueued(CAccounts& account, const std::string& queued);

    CSorvane10App& m_app;
    ReportMailbox m_mailbox;
    DbConnection m_database;
    update::CUpdater m_updater;
    update::UpdateCommands m_updateCommands;
    std::string m_deliveryHold;  // of the last DeliverMail that was held
};

}  // namespace console
