/*
 * Fills the report page's rows for one account from spool files, the statistics database or a live
 * mailbox listing, sorted newest first, and runs Pull, Deliver and Delete on chosen rows through
 * ConsoleBackend. The account is looked up again by its stored name for each action, so an account
 * gone since the rows were shown stops the action. Each row's step runs under Guarded, which turns
 * any exception but bad_alloc into a failed row and a status-pane line, so one mail's failure does
 * not stop the rest. Rows whose mail left the list are removed only after the loop, so the
 * selection's indexes stay valid while it runs.
 */
#include "console/model/CReportModel.h"

#include <algorithm>
#include <stdexcept>

#include "config/CMasterConfig.h"
#include "console/model/ConsoleIds.h"
#include "console/model/PageText.h"
#include "net/CPOP3Exception.h"
#include "platform/LogLine.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "spool/MailFileId.h"
#include "util/CHiResTimer.h"
#include "util/FormatText.h"

namespace console {

namespace {

// Fixed texts for the status pane, the log and the pull-again question, written here rather than
// taken from the string table.
constexpr const char* kDatabaseReadFailed = "error on reading mails from database";
constexpr const char* kMailboxListFailed = "error on listing mails on mailbox";
constexpr const char* kPullAgain = "This email was pulled before. Pull it again?";
constexpr const char* kConnectionFailed = "SMTP connection error";
constexpr const char* kSendFailed = "error on sending the mail file";
constexpr const char* kDeliveryComplete = "Mail delivery complete\n\n";

}  // namespace

CReportModel::CReportModel(CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt, StatusPane& statusPane)
    : CFormViewEx(config), m_backend(backend), m_prompt(prompt), m_statusPane(statusPane)
{
}

CReportModel::~CReportModel() { m_backend.EndMailboxSession(); }

CAccounts* CReportModel::Account() const { return Config().FindAccountByName(m_accountName); }

void CReportModel::ShowMails(const CAccounts* account, int source, const std::string& search)
{
    // The rows are emptied first, so a null account, an unknown source or a failed database read
    // shows an empty list; a failed mailbox listing keeps the rows listed before the failure.
    m_rows.clear();
    m_source = source;
    m_accountName = account != nullptr ? account->m_strName : std::string();
    if (account == nullptr)
        return;
    if (source == SourceFileSystem)
        m_rows = m_backend.SpoolMails(*account);
    else if (source == SourceDatabase)
        ReadDatabase(*account, search);
    else if (source == SourceMailbox && !GetPOP3Mails(*account, search))
        m_statusPane.SetLogTask(kMailboxListFailed, true, LogKindReceive);
    SortNewestFirst(m_rows);
}

void CReportModel::ReadDatabase(const CAccounts& account, const std::string& search)
{
    auto rows = m_backend.DatabaseMails(account, search);
    if (!rows) {
        m_statusPane.SetLogTask(kDatabaseReadFailed, true, LogKindReporting);
        return;
    }
    m_rows = std::move(*rows);
}

bool CReportModel::GetPOP3Mails(const CAccounts& account, const std::string& search)
{
    CHiResTimer timer;
    timer.Start();
    bool listed = false;
    try {
        m_backend.ListMailbox(account, search, [this](ReportRow row) { m_rows.push_back(std::move(row)); });
        listed = true;
    } catch (const CPOP3Exception& failure) {
        m_backend.Log(LogKindReceive, "POP3 exception: " + failure.Response() + " ");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        // A server whose lists disagree (more sizes than unique IDs) ends the listing too.
        m_backend.Log(LogKindReceive, std::string("mailbox listing: ") + failure.what());
    }
    // The elapsed time is logged whether the listing succeeded or not.
    timer.Stop();
    m_backend.LogAt(LogLevelVerbose, LogKindReceive,
                    FormatText("GetPOP3Mails time: %.1f sec", timer.GetElapsedSeconds()));
    return listed;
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
        // The step's own false result is passed through untouched; only an exception marks the row
        // failed here.
        return step();
    } catch (const CPOP3Exception& failure) {
        m_backend.Log(logKind, "mail " + row.id + ": " + failure.GetErrorMessage());
        Fail(row, failure.GetErrorMessage(), logKind);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        m_backend.Log(logKind, "mail " + row.id + ": " + failure.what());
        Fail(row, failure.what(), logKind);
    }
    return false;
}

void CReportModel::RemoveRows(std::vector<std::size_t> indexes)
{
    // Sorting, removing duplicates and erasing from the highest index down keeps each erase from
    // shifting rows still to be erased. Example: {2, 0, 2} becomes {0, 2}; row 2 goes first, then
    // row 0. Indexes past the end are skipped.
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
        // A pulled mail leaves the list only when the account does not leave mails on the server.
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
    // A mail already pulled or delivered is pulled again only after the user says Yes; No leaves
    // the row unchanged and not marked failed.
    if ((row.status == MailStatusPulled || row.status == MailStatusDelivered) &&
        !m_prompt.AskYesNo(kPullAgain, PromptIcon::Question))
        return false;
    const bool pulled = Guarded(row, LogKindReceive, [&] { return m_backend.PullMail(account, row.id); });
    // The status is read back after every attempt, success or not, so the row shows what the
    // backend now holds.
    row.status = m_backend.MailStatus(account, row.id);
    // PullMail returned false without an exception, so the row still gets a failure text.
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

bool CReportModel::DeliverRow(CAccounts& account, ReportRow& row)
{
    // A row's earlier failure is cleared so that only this attempt's outcome shows.
    row.failed = false;
    if (row.status == MailStatusOnServer) {
        const std::string text = platform::LoadString(string_id::kPullBeforeDelivery) + " " + row.id;
        m_backend.Log(LogKindSend, text);
        Fail(row, text, LogKindSend);
        return false;
    }
    const DeliverResult result = m_backend.DeliverMail(account, row.id, row.status);
    switch (result) {
    // NoMailFile and NotQueued return before the status is read back; every other result rereads
    // it.
    case DeliverResult::NoMailFile:
        Fail(row, "no mail file for ID '" + row.id + "' and status " + std::to_string(row.status), LogKindSend);
        return false;
    case DeliverResult::NotQueued:
        Fail(row, kSendFailed, LogKindSend);
        return false;
    case DeliverResult::NoConnection:
        m_backend.Log(LogKindSend, kConnectionFailed);
        Fail(row, kConnectionFailed, LogKindSend);
        break;
    case DeliverResult::Failed:
        Fail(row, kSendFailed, LogKindSend);
        break;
    // The send log holds the delivery run's line with the reason.
    case DeliverResult::Unrecordable:
        Fail(row, platform::LoadString(string_id::kNotSentUnrecordable) + " " + row.id, LogKindSend);
        break;
    case DeliverResult::Held:
        Fail(row, PageText(string_id::kMailHeldForSpamLists, {row.id, m_backend.DeliveryHold()}), LogKindSend);
        break;
    case DeliverResult::DeliveredUnrecorded:
        Fail(row, platform::LoadString(string_id::kDeliveredUnrecorded) + " " + row.id, LogKindSend);
        break;
    case DeliverResult::Delivered:
        m_backend.Log(LogKindSend, kDeliveryComplete);
        m_statusPane.SetLogTask(kDeliveryComplete, true, -1);
        break;
    }
    row.status = m_backend.MailStatus(account, row.id);
    return result == DeliverResult::Delivered;
}

// -------------------------------------------------------------------------------- Delete

bool CReportModel::Delete(const std::vector<std::size_t>& selection)
{
    CAccounts* account = Account();
    if (account == nullptr || selection.empty())
        return false;
    // One row asks the single-mail question, two or more ask the several-mails question.
    const int question = selection.size() > 1 ? string_id::kDeleteSeveral : string_id::kDeleteOne;
    if (!m_prompt.AskYesNo(platform::LoadString(question), PromptIcon::Question))
        return false;
    std::vector<std::size_t> gone;
    for (std::size_t index : selection) {
        if (index >= m_rows.size())
            continue;
        ReportRow& row = m_rows[index];
        // Only rows whose DeleteMail threw nothing are removed; the call itself returns no result
        // to check.
        if (Guarded(row, LogKindAdmin, [&] {
                m_backend.DeleteMail(*account, row, m_source);
                return true;
            }))
            gone.push_back(index);
    }
    RemoveRows(std::move(gone));
    // True means the user agreed, even when some rows failed.
    return true;
}

}  // namespace console
