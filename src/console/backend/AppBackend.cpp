#include "console/backend/AppBackend.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "config/DataFolder.h"
#include "archive/CkvArchiveManager.h"
#include "console/connect/MailboxLoginTest.h"
#include "console/model/ConsoleIds.h"
#include "delivery/SendAllMails.h"
#include "net/CPOP3Exception.h"
#include "platform/LogLine.h"
#include "receive/ReceiveMailsOfAccount.h"
#include "smtp/SmtpServerTest.h"
#include "spool/MailFileId.h"
#include "spool/PendingDeletions.h"
#include "spool/SpoolListing.h"

namespace console {

namespace {

bool HasCredentials(const CAccounts& account) { return !account.m_UID.empty() && !account.m_PWD.empty(); }

// The spool file a status stands for; empty for an ID that may not become a path and for a
// status without a file.
std::string FileOfStatus(const AccountSpool& spool, const std::string& id, int status)
{
    const auto state = SpoolStateOfStatus(status);
    return IsMailFileId(id) && state ? spool.PathOf(id, *state) : std::string();
}

}  // namespace

AppBackend::AppBackend(CSorvane10App& app, UpdateSetup updates)
    : m_app(app),
      m_mailbox(app.m_config, app.m_logging, app.MakeEngineContext().clock),
      m_updater(app.m_strProgramFolder, app.m_strVersion, std::move(updates.settings), app.m_logging,
                std::move(updates.registry)),
      m_updateCommands(m_updater, app.m_logging)
{
}

AccountSpool AppBackend::Spool(const CAccounts& account) const
{
    return AccountSpool::Of(account, m_app.m_strDataFolder);
}

void AppBackend::StartDatabaseRun()
{
    // The session of a run that met the lock is closed.
    if (m_app.m_reporting.BeginRun())
        m_database.reset();
}

DbConnection AppBackend::Database()
{
    // A failed opening switches the statistics off in CReporting until its settings are applied
    // again (or their connection test succeeds); a lock, for this run only.
    if (m_app.m_reporting.m_bEnabled != 0 && !m_database)
        m_database = m_app.m_reporting.OpenDBConnection();
    if (m_app.m_reporting.m_bEnabled == 0)
        m_database.reset();
    return m_database;
}

void AppBackend::LogAt(int level, int kind, const std::string& text)
{
    m_app.m_logging.WriteOldLogEntry(level, kind, text, 0);
}

int AppBackend::MailStatus(const CAccounts& account, const std::string& id)
{
    if (!IsMailFileId(id))
        return MailStatusOnServer;
    const int status =
        Database() ? m_app.m_reporting.GetMailStatus(id, account.m_strName, m_database) : static_cast<int>(MailStatusOnServer);
    if (status != MailStatusOnServer)
        return status;
    const auto state = Spool(account).StateOf(id);
    return state ? MailStatusOfState(*state) : static_cast<int>(MailStatusOnServer);
}

// No spool file at all is an empty list, not a failure.
std::vector<ReportRow> AppBackend::SpoolMails(const CAccounts& account)
{
    std::vector<_ReportMail> mails;
    std::vector<ReportRow> rows;
    if (!ReadSpoolMails(Spool(account), account.m_strName, &m_app.m_logging, mails))
        return rows;
    for (const _ReportMail& mail : mails)
        rows.push_back(RowFromReportMail(mail));
    return rows;
}

std::optional<std::vector<ReportRow>> AppBackend::DatabaseMails(const CAccounts& account, const std::string& search)
{
    StartDatabaseRun();
    // The search text reaches SQL as a bound value with its wildcards escaped.
    if (!Database() || !m_app.m_reporting.ReadAccountMails(account.m_strName, m_database, search)) {
        m_database.reset();
        return std::nullopt;
    }
    std::vector<ReportRow> rows;
    for (const _ReportMail& mail : m_app.m_reporting.m_mails)
        rows.push_back(RowFromReportMail(mail));
    return rows;
}

void AppBackend::ListMailbox(const CAccounts& account, const std::string& search,
                             const std::function<void(ReportRow)>& add)
{
    StartDatabaseRun();
    Spool(account).EnsureFolder();
    if (!HasCredentials(account)) {
        m_mailbox.End();
        return;
    }
    m_mailbox.List(account, search, [this, &account, &add](ReportRow row) {
        row.status = MailStatus(account, row.id);
        add(std::move(row));
    });
}

int AppBackend::LiveNumber(const CAccounts& account, const std::string& id)
{
    if (!m_mailbox.IsOpen())
        m_mailbox.Reopen(account);
    return m_mailbox.NumberOf(account, id);
}

template <class Step>
bool AppBackend::OnLiveMail(const CAccounts& account, const std::string& id, Step&& step)
{
    for (int attempt = 0;; ++attempt) {
        try {
            const int number = LiveNumber(account, id);
            if (number == 0)
                throw std::runtime_error("the mail " + id + " is no longer in the mailbox");
            return step(number);
        } catch (const CPOP3Exception& failure) {
            // A session the server dropped or let time out is opened once more.
            if (attempt > 0 || failure.Class() != kvEmailFramework::ReplyClass::BrokenConnection)
                throw;
            m_mailbox.End();
        }
    }
}

bool AppBackend::PullMail(CAccounts& account, const std::string& id)
{
    StartDatabaseRun();
    return OnLiveMail(account, id, [&](int number) {
        EngineContext context = m_app.MakeEngineContext();
        return PullMailOfSession(account, context, m_mailbox.Session(), number, id, Database());
    });
}

// A delivered (200) or failed (400) mail goes back into the spool's queue first, so the
// delivery run's step handles it like any queued mail: delivered it is marked sent, given up
// it lies among the bad mails again, where a later look finds it.
DeliverResult AppBackend::DeliverMail(CAccounts& account, const std::string& id, int status)
{
    StartDatabaseRun();
    const AccountSpool spool = Spool(account);
    const std::string file = FileOfStatus(spool, id, status);
    if (file.empty())
        return DeliverResult::NoMailFile;
    const SpoolState state = *SpoolStateOfStatus(status);
    const std::string queued = spool.PathOf(id, SpoolState::Received);
    if (file != queued) {
        if (auto moved = spool.MoveBetweenStates(id, state, SpoolState::Received); !moved) {
            Log(LogKindSend, "Rename File " + file + " to " + queued + " error " + moved.Error().text);
            return DeliverResult::NotQueued;
        }
    }
    const QueuedMailOutcome outcome = DeliverQueued(account, queued);
    switch (outcome) {
    case QueuedMailOutcome::NoConnection:
    case QueuedMailOutcome::Unrecordable:
    case QueuedMailOutcome::Held:
        // Nothing was tried: the file goes back where it was. Should that fail, it stays queued
        // in the account folder, where the next run delivers it; the log says where it is.
        if (file != queued)
            if (auto back = spool.MoveBetweenStates(id, SpoolState::Received, state); !back)
                Log(LogKindSend, "Rename File " + queued + " to " + file + " error " + back.Error().text);
        if (outcome == QueuedMailOutcome::Held)
            return DeliverResult::Held;
        return outcome == QueuedMailOutcome::NoConnection ? DeliverResult::NoConnection : DeliverResult::Unrecordable;
    case QueuedMailOutcome::Delivered:
        return DeliverResult::Delivered;
    case QueuedMailOutcome::DeliveredUnrecorded:
        return DeliverResult::DeliveredUnrecorded;
    case QueuedMailOutcome::Kept:
    case QueuedMailOutcome::GivenUp:
        break;
    }
    return DeliverResult::Failed;
}

QueuedMailOutcome AppBackend::DeliverQueued(CAccounts& account, const std::string& queued)
{
    CMasterConfig& config = m_app.m_config;
    // The pages show and edit the lists as the console read them; the mail is judged by the file
    // as a run would read it now, and the console's lists are put back afterwards.
    struct OwnLists {
        CMasterConfig& config;
        const std::vector<std::string> regexes = config.m_regexList;
        const std::vector<std::string> keywords = config.m_keywordList;
        const std::vector<std::string> goodTypes = config.m_goodTypes;
        const std::vector<std::string> badTypes = config.m_badTypes;
        const std::string fault = config.m_spamListsFault;
        const std::string attachmentFault = config.m_attachmentListsFault;
        ~OwnLists()
        {
            config.m_regexList = regexes;
            config.m_keywordList = keywords;
            config.m_goodTypes = goodTypes;
            config.m_badTypes = badTypes;
            config.m_spamListsFault = fault;
            config.m_attachmentListsFault = attachmentFault;
        }
    } own{config};
    (void)config.LoadSpamListsXML("", {m_app.m_logging, m_app.m_strProgramFolder});
    m_deliveryHold = config.AttachmentRuleFault();
    EngineContext context = m_app.MakeEngineContext();
    return DeliverQueuedMail(context, account, queued, Database());
}

void AppBackend::RecordDeletionOnServer(const AccountSpool& spool, const std::string& id) const
{
    auto pending = PendingDeletions::Load(spool, m_app.m_logging);
    auto added = pending ? pending.Value().Add(id, id) : platform::Result<void>(pending.Error());
    if (!added)
        throw std::runtime_error("the mail's deletion on the server cannot be recorded: " + added.Error().text);
}

void AppBackend::DeleteOnServer(const CAccounts& account, const std::string& id)
{
    OnLiveMail(account, id, [&](int number) {
        if (m_mailbox.IsImap()) {
            if (auto flagged = m_mailbox.Session().DeleteIMAP(number); !flagged)
                throw std::runtime_error("the IMAP server refused to flag the mail " + id + " as deleted: " +
                                         flagged.Error().text);
        } else {
            m_mailbox.Session().Delete(number);
        }
        return true;
    });
}

// The mailbox deletion takes effect when the session ends (QUIT, or the expunge of the flagged
// UIDs); the local file and database row go at once. A stored mail's deletion is recorded
// before the server is asked: should the session break before it ends, the next run deletes
// the mail unread instead of receiving it again once its file is gone.
void AppBackend::DeleteMail(CAccounts& account, const ReportRow& row, int source)
{
    StartDatabaseRun();
    const AccountSpool spool = Spool(account);
    const std::string file = FileOfStatus(spool, row.id, row.status);
    if (source == SourceMailbox && row.serverIndex >= 0) {
        if (!file.empty())
            RecordDeletionOnServer(spool, row.id);
        DeleteOnServer(account, row.id);
    }
    if (!file.empty()) {
        if (auto kept = KeepKnownWhileDeletionWaits(spool, row.id, m_app.m_logging); !kept)
            throw std::runtime_error("cannot delete the mail file: its deletion on the server waits and cannot stay "
                                     "recorded: " + kept.Error().text);
        if (auto removed = spool.Remove(row.id, *SpoolStateOfStatus(row.status)); !removed)
            throw std::runtime_error("cannot delete the mail file: " + removed.Error().text);
    }
    // A row the database kept stays in the list; a dead connection is opened again next time.
    if (source == SourceDatabase && (!Database() || !m_app.m_reporting.DeleteMailFromDB(row.id, account.m_strName, m_database))) {
        m_database.reset();
        throw std::runtime_error("error on deleting the mail " + row.id + " from the database");
    }
    Log(LogKindAdmin, "DeleteMail file: " + file + ", ID: " + std::to_string(row.serverIndex) + ", " + row.id +
                          ", status: " + std::to_string(row.status));
}

std::optional<std::string> AppBackend::TestLogin(const MailboxLogin& login)
{
    return TestMailboxLogin(login, m_app.m_logging);
}

int AppBackend::TestSmtpServer(CSMTPConfig& server)
{
    SmtpTestContext context;
    context.log = &m_app.m_logging;
    context.productTitle = m_app.m_strTitle;
    context.computerName = m_app.m_strComputerName;
    return TestSMTPServer(server, context);
}

TodayCounts AppBackend::TodaysMails()
{
    StartDatabaseRun();
    CReporting& reporting = m_app.m_reporting;
    TodayCounts today;
    DbConnection connection = reporting.m_bEnabled != 0 ? reporting.OpenDBConnection() : DbConnection();
    if (connection) {
        today.failed = reporting.CountFailedMails(connection);
        today.pulled = reporting.CountPulledMails(connection);
        today.delivered = reporting.CountDeliveredMails(connection);
        reporting.CloseDBConnection();
    }
    return today;
}

platform::Result<void> AppBackend::SaveConfiguration()
{
    CMasterConfig& config = m_app.m_config;
    const CMasterConfig::FileContext files{m_app.m_logging, m_app.m_strProgramFolder};
    if (auto main = config.WriteMasterXml(files); !main)
        return main;
    // A list that cannot be read is left as it is and the other files are still written; the
    // saver tells the user.
    if (auto rss = config.SaveRSSXML(files); !rss && config.m_rssListFault.empty())
        return rss;
    if (config.m_bAttachmentListsChanged != 0)
        if (auto lists = config.SaveSpamListsXML(files); !lists && config.m_spamListsFault.empty())
            return lists;
    return {};
}

void AppBackend::UseDataFolder(const std::string& folder)
{
    m_app.m_strDataFolder = folder;
    m_app.m_config.m_strDataFolder = folder;
    LogSettings settings = m_app.m_logging.Settings();
    settings.dataFolder = folder;
    m_app.m_logging.Configure(settings);
    m_app.MoveInstanceLock();
}

int AppBackend::CheckForUpdates()
{
    m_updater.AddLocalComponents();
    return m_updateCommands.CheckUpdateServers().result;
}

LatestVersion AppBackend::GetLatestVersion()
{
    m_updater.AddLocalComponents();
    const update::LatestVersionResult outcome = m_updateCommands.GetLatestVersion();
    LatestVersion latest;
    latest.checkResult = outcome.check.result;
    latest.checkFailed = outcome.checkFailed;
    latest.updatesAvailable = m_updateCommands.m_bUpdatesAvailable;
    for (const update::EntryOutcome& entry : outcome.installs.empty() ? outcome.downloads : outcome.installs)
        latest.entries.push_back({entry.fileName, update::ToString(entry.state), entry.text});
    latest.message = outcome.message;
    return latest;
}

void AppBackend::OpenLogsFolder(Launcher& launcher)
{
    if (m_app.m_strDataFolder.empty())
        return;
    const std::string path = m_app.m_strDataFolder + "Logs";
    std::error_code error;
    if (!std::filesystem::is_directory(path, error) && !std::filesystem::create_directories(path, error) && error)
        m_app.m_logging.WriteOldLogEntry(LogLevelDetail, LogKindAdmin,
                                         "View Logs: create dir error " + path + ": " + error.message());
    launcher.Open(path);
}

void AppBackend::ArchiveNow(ArchiveNowKind kind, const ArchiveNowServices& services)
{
    StartDatabaseRun();
    StatusPane& pane = services.statusPane;
    kvArchive::CkvArchiveManager manager({m_app.m_config, m_app.m_logging, services.clock, services.store,
                                          kProgramRegistryKey, [&pane](const std::string& text, bool withLogLink) {
                                              pane.SetLogTask(text, true, withLogLink ? LogKindReceive : -1);
                                          },
                                          [this](const CAccounts& account, const std::string& id) {
                                              return m_app.HasStatisticsRow(account, id);
                                          }});
    if (kind == ArchiveNowKind::Mails)
        manager.ArchiveMails(true);
    else
        manager.ArchiveLogs(true);
}

}  // namespace console
