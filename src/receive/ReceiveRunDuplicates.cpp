// Mail file IDs, the duplicate test and scheduled deleting of mails left on the server.
#include <chrono>
#include <optional>
#include <stdexcept>

#include "platform/Clock.h"
#include "util/FormatText.h"
#include "receive/ReceiveRun.h"
#include "spool/MailFileId.h"

namespace {

// The server's answer and the run's clock differ by the sub-second part of the time stamps.
constexpr auto kDueTolerance = std::chrono::milliseconds(500);

std::string DateText(platform::TimePoint when) { return platform::FormatLocalTime(when, kDeleteScheduleDateFormat); }

}  // namespace

std::string ReceiveRun::MailFileIdOf(int number)
{
    return MakeMailFileId(m_account.m_strName, m_connection->GetMessageUID(number), m_context.clock);
}

MailRow ReceiveRun::HowKnown(const Mail& mail)
{
    // After the IMAP mailbox was rebuilt, the files of its earlier mails stand for no mail of it.
    const bool earlier = m_validity && m_validity->IsEarlier(mail.id);
    if (m_spool.HoldsMail(mail.id) && !earlier)
        return MailRow::Own;
    if (const std::optional<MailRow> row = DatabaseRowOf(mail.id, mail.size, mail.arrived))
        return *row;
    // A mail that is downloaded and deleted on the server whatever the answer needs none.
    if (!m_account.leavemail && m_context.config.PullDuplicates)
        return MailRow::None;
    throw DatabaseUnanswered(m_context.reporting.LastFailure());
}

std::optional<MailRow> ReceiveRun::DatabaseRowOf(const std::string& id, std::optional<std::uint64_t> listedBytes,
                                                 std::optional<platform::TimePoint> arrived)
{
    if (!m_context.config.UseDatabase)
        return MailRow::None;
    // After the IMAP mailbox was rebuilt, only rows of its own mails count.
    const auto since = MailboxRebuiltAt();
    return since ? m_context.reporting.FindMailRowSince(id, m_account.m_strName, *since, listedBytes, arrived,
                                                        m_database)
                 : m_context.reporting.FindMailRow(id, m_account.m_strName, listedBytes, arrived, m_database);
}

MailRow ReceiveRun::AnsweredDatabaseRowOf(const std::string& id)
{
    if (const std::optional<MailRow> row = DatabaseRowOf(id))
        return *row;
    throw DatabaseUnanswered(m_context.reporting.LastFailure());
}

ReceiveRun::Duplicate ReceiveRun::HandleDuplicate(Mail& mail)
{
    const MailRow known = HowKnown(mail);
    if (known == MailRow::None)
        return Duplicate::No;
    if (known == MailRow::WithoutAccount)
        return HandleRowWithoutAccount(mail);
    mail.download = false;
    if (m_account.leavemail) {
        ScheduleDuplicateDeletion(mail);
        return Duplicate::LeftOnServer;
    }
    if (m_kind == MailboxKind::Pop3)
        Log(FormatText("file %s already exists in file system or database. ID %s. leavemails on server is not active",
                       m_spool.MailPath(mail.id).c_str(), mail.id.c_str()));
    if (!m_context.config.PullDuplicates) {
        DeleteDuplicateOnServer(mail);
        return Duplicate::Skip;
    }
    // The new name must name no recorded mail: a later session could take this mail for it.
    const std::string id = NewFreeMailFileId(
        m_spool, [this](const std::string& candidate) { return AnsweredDatabaseRowOf(candidate) != MailRow::None; },
        m_context.clock);
    if (id.empty())
        throw std::runtime_error("no free mail file ID could be drawn");
    mail.id = id;
    Log(FormatText("pull duplicate mail from pop3 server, but with new ID %s ", mail.id.c_str()));
    mail.download = true;
    return Duplicate::Download;
}

ReceiveRun::Duplicate ReceiveRun::HandleRowWithoutAccount(Mail& mail)
{
    // A row written before rows carried their account may be another account's mail of the
    // same ID (neither its size nor its date told it apart): it keeps a mail left on the
    // server from being downloaded again, but never gets one deleted unread, neither at once
    // nor by its date.
    constexpr const char* kRow = "a statistics row without account name";
    if (!m_account.leavemail) {
        Log(FormatText("account %s: mail %s is known only from %s; it is received", m_account.m_strName.c_str(),
                       mail.id.c_str(), kRow));
        return Duplicate::No;
    }
    Log(FormatText("account %s: mail %d (ID %s) stays on the server unread: only %s knows its ID, and neither the "
                   "row's size nor when it was pulled tells it from this mail; the row may be this account's mail "
                   "received before rows named their account",
                   m_account.m_strName.c_str(), mail.number, mail.id.c_str(), kRow));
    mail.download = false;
    return Duplicate::LeftOnServer;
}

void ReceiveRun::DeleteDuplicateOnServer(const Mail& mail)
{
    DeleteOnServer(mail);
    Log(FormatText("account %s: deleted mail %s from pop3 server", m_account.m_strName.c_str(), mail.id.c_str()));
}

void ReceiveRun::ScheduleDuplicateDeletion(const Mail& mail)
{
    if (!m_account.usescheduleddeleting)
        return;
    if (m_context.config.UseDatabase)
        ScheduleFromDatabase(mail);
    else if (!ScheduleListUnusable())
        ScheduleFromList(mail);
}

void ReceiveRun::ScheduleFromDatabase(const Mail& mail)
{
    // A mail without a row has no pull date: it is never due, so a lost row cannot delete a
    // mail on the server that was never stored.
    const auto since = MailboxRebuiltAt();
    const auto lookup = since ? m_context.reporting.GetPullDateSince(mail.id, m_account.m_strName, *since, m_database)
                              : m_context.reporting.GetPullDate(mail.id, m_account.m_strName, m_database);
    if (!lookup)
        throw DatabaseUnanswered(lookup.Error().text);
    const std::optional<platform::TimePoint>& pulled = lookup.Value();
    Log(FormatText("dtMail %s, dtNow %s, delete after %d days", pulled ? DateText(*pulled).c_str() : "-",
                   DateText(m_runTime).c_str(), m_account.scheduleddeletingdays));
    if (!pulled)
        return;
    if (platform::AddLocalDays(*pulled, m_account.scheduleddeletingdays) <= m_runTime + kDueTolerance)
        DeleteDuplicateOnServer(mail);
}

void ReceiveRun::ScheduleFromList(const Mail& mail)
{
    const int index = m_account.FindDeleteSchedule(mail.id);
    if (index < 0) {
        m_account.AddDeleteSchedule(mail.id, m_context.clock);
        Log(FormatText("account %s: Add ID %s and AddMailToSchedule %s to array", m_account.m_strName.c_str(),
                       mail.id.c_str(), m_account.m_deleteSchedules.back().date.c_str()));
        return;
    }
    const DeleteSchedule& entry = m_account.m_deleteSchedules[static_cast<std::size_t>(index)];
    // Read in the one format it is written in; an unreadable date is never due.
    const auto due = ParseDeleteScheduleDate(entry.date);
    Log(FormatText("dtMail %s, dtNow %s", due ? DateText(*due).c_str() : entry.date.c_str(),
                   DateText(m_runTime).c_str()));
    if (!due || *due > m_runTime)
        return;
    DeleteDuplicateOnServer(mail);
    m_account.MarkDeleteScheduleDeleted(index);
    Log(FormatText("account %s: mark Mail %d as deleted in array", m_account.m_strName.c_str(), index));
}

void ReceiveRun::RegisterStoredMail(const Mail& mail)
{
    if (!m_account.leavemail) {
        DeleteOnServer(mail);
        return;
    }
    if (m_context.config.UseDatabase || !m_account.usescheduleddeleting || ScheduleListUnusable())
        return;
    m_account.AddDeleteSchedule(mail.id, m_context.clock);
    Log(FormatText("account %s: Add ID %s and deleteDate %s to array", m_account.m_strName.c_str(), mail.id.c_str(),
                   m_account.m_deleteSchedules.back().date.c_str()));
}

void ReceiveRun::DeleteOnServer(const Mail& mail)
{
    // Recorded first: should the session break before the server confirms, the next session
    // deletes the mail instead of receiving it again.
    if (auto recorded = RecordDeletion(mail); !recorded)
        throw std::runtime_error(recorded.Error().text);
    if (m_kind == MailboxKind::Pop3)
        m_connection->Delete(mail.number);
    else if (auto flagged = m_connection->DeleteIMAP(mail.number); !flagged)
        throw std::runtime_error(FormatText("the IMAP server refused to flag mail %d as deleted: %s", mail.number,
                                            flagged.Error().text.c_str()));
    m_deletedInSession.insert(mail.serverId);
}
