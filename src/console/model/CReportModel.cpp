#include "console/model/CReportModel.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/CSorvane10App.h"
#include "console/model/ConsoleIds.h"
#include "delivery/SendAllMails.h"
#include "net/CPOP3Exception.h"
#include "platform/LogLine.h"
#include "platform/StringTable.h"
#include "receive/ReceiveMailsOfAccount.h"
#include "spool/MailFileId.h"
#include "spool/SpoolListing.h"

namespace console {

namespace {

constexpr int kStringDeleteOne = 169;
constexpr int kStringDeleteSeveral = 283;
constexpr int kStringPullBeforeDelivery = 286;
constexpr const char* kDatabaseReadFailed = "error on reading mails from database";
constexpr const char* kMailboxListFailed = "error on listing mails on mailbox";
constexpr const char* kPullAgain = "This email was pulled before. Pull it again?";
constexpr const char* kConnectionFailed = "SMTP connection error";
constexpr const char* kSendFailed = "error on sending the mail file";
constexpr const char* kDeliveryComplete = "Mail delivery complete\n\n";

bool HasCredentials(const CAccounts& account) { return !account.m_UID.empty() && !account.m_PWD.empty(); }

// The spool file a row's status stands for; empty for an ID that may not become a path and for
// a status without a file.
std::string FileOfRow(const AccountSpool& spool, const ReportRow& row)
{
    const auto state = SpoolStateOfStatus(row.status);
    return IsMailFileId(row.id) && state ? spool.PathOf(row.id, *state) : std::string();
}

}  // namespace

CReportModel::CReportModel(CSorvane10App& app, Prompt& prompt, StatusPane& statusPane)
    : CFormViewEx(app.m_config),
      m_app(app),
      m_prompt(prompt),
      m_statusPane(statusPane),
      m_mailbox(app.m_config, app.m_logging, app.MakeEngineContext().clock)
{
}

CAccounts* CReportModel::Account() const { return m_app.m_config.FindAccountByName(m_accountName); }

AccountSpool CReportModel::Spool(const CAccounts& account) const
{
    return AccountSpool::Of(account, m_app.m_strDataFolder);
}

DbConnection CReportModel::Database()
{
    // A failed opening switches the statistics off in CReporting for this run only.
    if (m_app.m_reporting.m_bEnabled != 0 && !m_database)
        m_database = m_app.m_reporting.OpenDBConnection();
    if (m_app.m_reporting.m_bEnabled == 0)
        m_database.reset();
    return m_database;
}

int CReportModel::StatusOf(const CAccounts& account, const std::string& id)
{
    if (!IsMailFileId(id))
        return MailStatusOnServer;
    const int status =
        Database() ? m_app.m_reporting.GetMailStatus(id, m_database) : static_cast<int>(MailStatusOnServer);
    if (status != MailStatusOnServer)
        return status;
    const auto state = Spool(account).StateOf(id);
    return state ? MailStatusOfState(*state) : static_cast<int>(MailStatusOnServer);
}

void CReportModel::Log(int kind, const std::string& text) const
{
    m_app.m_logging.WriteOldLogEntry(LogLevelNormal, kind, text, 0);
}

void CReportModel::ShowMails(const CAccounts* account, int source, const std::string& search)
{
    m_rows.clear();
    m_source = source;
    m_accountName = account != nullptr ? account->m_strName : std::string();
    if (account == nullptr)
        return;
    if (source == SourceFileSystem)
        ReadFileSystem(*account);
    else if (source == SourceDatabase)
        ReadDatabase(*account, search);
    else if (source == SourceMailbox)
        ReadMailbox(*account, search);
    SortNewestFirst(m_rows);
}

// No spool file at all is an empty list, not a failure.
void CReportModel::ReadFileSystem(const CAccounts& account)
{
    std::vector<_ReportMail> mails;
    if (!ReadSpoolMails(Spool(account), account.m_strName, &m_app.m_logging, mails))
        return;
    for (const _ReportMail& mail : mails)
        m_rows.push_back(RowFromReportMail(mail));
}

void CReportModel::ReadDatabase(const CAccounts& account, const std::string& search)
{
    // The search text reaches SQL as a bound value with its wildcards escaped.
    if (!Database() || !m_app.m_reporting.ReadAccountMails(account.m_strName, m_database, search)) {
        m_database.reset();
        m_statusPane.SetLogTask(kDatabaseReadFailed, true, LogKindReporting);
        return;
    }
    for (const _ReportMail& mail : m_app.m_reporting.m_mails)
        m_rows.push_back(RowFromReportMail(mail));
}

void CReportModel::ReadMailbox(const CAccounts& account, const std::string& search)
{
    std::error_code error;
    std::filesystem::create_directories(Spool(account).Folder(), error);
    if (!HasCredentials(account)) {
        m_mailbox.End();
        return;
    }
    try {
        m_mailbox.List(account, search, [this, &account](ReportRow row) {
            row.status = StatusOf(account, row.id);
            m_rows.push_back(std::move(row));
        });
    } catch (const CPOP3Exception& failure) {
        Log(LogKindReceive, "POP3 exception: " + failure.Response() + " ");
        m_statusPane.SetLogTask(kMailboxListFailed, true, LogKindReceive);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        // A server whose lists disagree (more sizes than unique IDs) ends the listing too.
        Log(LogKindReceive, std::string("mailbox listing: ") + failure.what());
        m_statusPane.SetLogTask(kMailboxListFailed, true, LogKindReceive);
    }
}

void CReportModel::Fail(ReportRow& row, const std::string& text, int logKind)
{
    row.failed = true;
    m_statusPane.SetLogTask(text, true, logKind);
}

template <class Step>
bool CReportModel::Guarded(ReportRow& row, int logKind, Step&& step)
{
    try {
        return step();
    } catch (const CPOP3Exception& failure) {
        Log(logKind, "mail " + row.id + ": " + failure.GetErrorMessage());
        Fail(row, failure.GetErrorMessage(), logKind);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        Log(logKind, "mail " + row.id + ": " + failure.what());
        Fail(row, failure.what(), logKind);
    }
    return false;
}

int CReportModel::LiveNumber(const CAccounts& account, const ReportRow& row)
{
    if (!m_mailbox.IsOpen())
        m_mailbox.Reopen(account);
    return m_mailbox.NumberOf(account, row.id);
}

template <class Step>
bool CReportModel::OnLiveMail(const CAccounts& account, const ReportRow& row, Step&& step)
{
    for (int attempt = 0;; ++attempt) {
        try {
            const int number = LiveNumber(account, row);
            if (number == 0)
                throw std::runtime_error("the mail " + row.id + " is no longer in the mailbox");
            return step(number);
        } catch (const CPOP3Exception& failure) {
            // A session the server dropped or let time out is opened once more.
            if (attempt > 0 || failure.Class() != kvEmailFramework::ReplyClass::BrokenConnection)
                throw;
            m_mailbox.End();
        }
    }
}

void CReportModel::RemoveRows(std::vector<std::size_t> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < m_rows.size())
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*it));
}

// ---------------------------------------------------------------------------------- Pull

void CReportModel::Pull(const std::vector<std::size_t>& selection)
{
    CAccounts* account = Account();
    if (account == nullptr)
        return;
    std::vector<std::size_t> gone;
    for (std::size_t index : selection) {
        if (index >= m_rows.size())
            continue;
        ReportRow& row = m_rows[index];
        if (PullRow(*account, row) && !account->leavemail)
            gone.push_back(index);
    }
    RemoveRows(std::move(gone));
}

bool CReportModel::PullRow(CAccounts& account, ReportRow& row)
{
    // Only a listed mail can be pulled; its ID names the file it becomes.
    if (row.serverIndex < 0 || !IsMailFileId(row.id)) {
        row.failed = true;
        return false;
    }
    if ((row.status == MailStatusPulled || row.status == MailStatusDelivered) &&
        !m_prompt.AskYesNo(kPullAgain, PromptIcon::Question))
        return false;
    const bool pulled = Guarded(row, LogKindReceive, [&] {
        return OnLiveMail(account, row, [&](int number) {
            EngineContext context = m_app.MakeEngineContext();
            return PullMailOfSession(account, context, m_mailbox.Session(), number, row.id, Database());
        });
    });
    row.status = StatusOf(account, row.id);
    if (!pulled && !row.failed)
        Fail(row, "error on pulling the mail " + row.id, LogKindReceive);
    return pulled;
}

// ------------------------------------------------------------------------------- Deliver

void CReportModel::Deliver(const std::vector<std::size_t>& selection)
{
    CAccounts* account = Account();
    if (account == nullptr)
        return;
    for (std::size_t index : selection)
        if (index < m_rows.size())
            DeliverRow(*account, m_rows[index]);
}

// A delivered (200) or failed (400) mail goes back into the queue as "<ID>.mail" first, so the
// delivery run's step handles it like any queued mail: delivered it becomes "<ID>.send" in the
// account folder, given up it lies in BadEmails as "<ID>.mail" again, where a later look finds it.
bool CReportModel::DeliverRow(CAccounts& account, ReportRow& row)
{
    row.failed = false;
    if (row.status == MailStatusOnServer) {
        const std::string text = platform::LoadString(kStringPullBeforeDelivery) + " " + row.id;
        Log(LogKindSend, text);
        Fail(row, text, LogKindSend);
        return false;
    }
    const AccountSpool spool = Spool(account);
    const std::string file = FileOfRow(spool, row);
    if (file.empty()) {
        Fail(row, "no mail file for ID '" + row.id + "' and status " + std::to_string(row.status), LogKindSend);
        return false;
    }
    const SpoolState state = *SpoolStateOfStatus(row.status);
    const std::string queued = spool.PathOf(row.id, SpoolState::Received);
    if (file != queued) {
        if (auto moved = spool.MoveBetweenStates(row.id, state, SpoolState::Received); !moved) {
            Log(LogKindSend, "Rename File " + file + " to " + queued + " error " + moved.Error().text);
            Fail(row, kSendFailed, LogKindSend);
            return false;
        }
    }
    const QueuedMailOutcome outcome = [&] {
        EngineContext context = m_app.MakeEngineContext();
        return DeliverQueuedMail(context, account, queued, Database());
    }();
    if (outcome == QueuedMailOutcome::NoConnection) {
        // Nothing was tried: the file goes back where it was. Should that fail, it stays queued
        // in the account folder, where the next run delivers it; the log says where it is.
        if (file != queued)
            if (auto back = spool.MoveBetweenStates(row.id, SpoolState::Received, state); !back)
                Log(LogKindSend, "Rename File " + queued + " to " + file + " error " + back.Error().text);
        Log(LogKindSend, kConnectionFailed);
        Fail(row, kConnectionFailed, LogKindSend);
    } else if (outcome != QueuedMailOutcome::Delivered) {
        Fail(row, kSendFailed, LogKindSend);
    } else {
        Log(LogKindSend, kDeliveryComplete);
        m_statusPane.SetLogTask(kDeliveryComplete, true, -1);
    }
    row.status = StatusOf(account, row.id);
    return outcome == QueuedMailOutcome::Delivered;
}

// -------------------------------------------------------------------------------- Delete

bool CReportModel::Delete(const std::vector<std::size_t>& selection)
{
    CAccounts* account = Account();
    if (account == nullptr || selection.empty())
        return false;
    const int question = selection.size() > 1 ? kStringDeleteSeveral : kStringDeleteOne;
    if (!m_prompt.AskYesNo(platform::LoadString(question), PromptIcon::Question))
        return false;
    std::vector<std::size_t> gone;
    for (std::size_t index : selection) {
        if (index >= m_rows.size())
            continue;
        ReportRow& row = m_rows[index];
        if (Guarded(row, LogKindAdmin, [&] {
                DeleteRow(*account, row);
                return true;
            }))
            gone.push_back(index);
    }
    RemoveRows(std::move(gone));
    return true;
}

// The mailbox deletion takes effect when the session ends (QUIT, or the expunge of the flagged
// UIDs); the local file and database row go at once.
void CReportModel::DeleteRow(CAccounts& account, const ReportRow& row)
{
    if (m_source == SourceMailbox && row.serverIndex >= 0) {
        OnLiveMail(account, row, [&](int number) {
            if (m_mailbox.IsImap()) {
                if (!m_mailbox.Session().DeleteIMAP(number))
                    throw std::runtime_error("the IMAP server refused to flag the mail " + row.id + " as deleted: " +
                                             m_mailbox.Session().GetLastResponse());
            } else {
                m_mailbox.Session().Delete(number);
            }
            return true;
        });
    }
    const std::string file = FileOfRow(Spool(account), row);
    if (!file.empty()) {
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error)
            throw std::runtime_error("cannot delete the file " + file + ": " + error.message());
    }
    // A row the database kept stays in the list; a dead connection is opened again next time.
    if (m_source == SourceDatabase && (!Database() || !m_app.m_reporting.DeleteMailFromDB(row.id, m_database))) {
        m_database.reset();
        throw std::runtime_error("error on deleting the mail " + row.id + " from the database");
    }
    Log(LogKindAdmin, "DeleteMail file: " + file + ", ID: " + std::to_string(row.serverIndex) + ", " + row.id +
                          ", status: " + std::to_string(row.status));
}

}  // namespace console
