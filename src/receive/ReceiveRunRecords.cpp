// The spool records of a receive run: the mails whose deletion the server has not confirmed
// yet, and the UIDVALIDITY of an IMAP mailbox.
//
// A mail is recorded before the server is asked to delete it, and the entry goes once the
// server confirmed the deletion (its closing command accepted) or no longer lists the mail. A
// session that breaks in between leaves the entry: the next session deletes the mail without
// downloading it, so it is neither stored nor delivered twice.
#include <new>
#include <set>
#include <stdexcept>

#include "util/FormatText.h"
#include "receive/ReceiveRun.h"
#include "spool/HeldMails.h"

void ReceiveRun::LoadPendingDeletions()
{
    auto loaded = PendingDeletions::Load(m_spool, m_context.log);
    if (!loaded)
        throw std::runtime_error("the record of unconfirmed deletions cannot be read: " + loaded.Error().text);
    m_pending.emplace(std::move(loaded).Value());
}

bool ReceiveRun::NamePendingDeletion(Mail& mail)
{
    // IMAP names a mail only after its size limit and header rules; a recorded mail is deleted
    // before either, so it is named here when there is a record at all.
    if (m_kind == MailboxKind::Imap && !m_pending->Empty())
        mail.serverId = MailFileIdOf(mail.number);
    const auto storedId = mail.serverId.empty() ? std::nullopt : m_pending->StoredIdOf(mail.serverId);
    // Recorded but not held: the run that recorded it ended before the mail was stored.
    if (!storedId || !Holds(*storedId))
        return false;
    mail.id = *storedId;
    return true;
}

bool ReceiveRun::DeletePendingMail(const Mail& mail)
{
    try {
        DeleteDuplicateOnServer(mail);
        return false;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The entry stays, so a later session deletes the mail instead of receiving it again;
        // the mails after it are still received.
        Log(FormatText("account %s: the server did not delete mail %d (ID %s), which is in the spool already: %s; "
                       "its deletion stays recorded for a later session",
                       m_account.m_strName.c_str(), mail.number, mail.id.c_str(), error.what()));
        NoteSessionFailure(FormatText("mail %d (ID %s) was not deleted on the server: %s", mail.number,
                                      mail.id.c_str(), error.what()));
        return SessionBroke(error.what());
    }
}

bool ReceiveRun::Holds(const std::string& id)
{
    // The mail is deleted unread on this answer: a row without account name may be another
    // account's mail of the ID, and a database without answer says nothing.
    return m_spool.HoldsMail(id) || AnsweredDatabaseRowOf(id) == MailRow::Own;
}

platform::Result<bool> ReceiveRun::RecordDeletion(const Mail& mail)
{
    if (!m_pending)
        LoadPendingDeletions();
    const bool known = m_pending->StoredIdOf(mail.serverId).has_value();
    if (auto added = m_pending->Add(mail.serverId, mail.id); !added)
        return platform::Failure{added.Error().kind,
                                 "the mail " + mail.id + " cannot be recorded before its deletion: " + added.Error().text};
    return !known;
}

void ReceiveRun::ForgetDeletion(const Mail& mail)
{
    // Should this fail, the entry is harmless: a recorded mail the spool does not hold is
    // received as usual.
    (void)m_pending->Drop([&](const std::string& serverId) { return serverId == mail.serverId; });
}

std::optional<std::set<std::string>> ReceiveRun::ListedMailIds()
{
    const bool listed = m_kind == MailboxKind::Pop3
                            ? m_connection->m_bUIDLDone
                            : m_connection->m_bStatDone || m_connection->m_nMessageCount == 0;
    if (!listed || !m_pending || m_pending->Empty())
        return std::nullopt;
    std::set<std::string> ids;
    for (int number = 1; number <= static_cast<int>(m_connection->m_uids.size()); ++number)
        ids.insert(MailFileIdOf(number));
    return ids;
}

void ReceiveRun::ConfirmDeletions(const std::optional<std::set<std::string>>& listed)
{
    if (!m_pending)
        return;
    const auto deleted = [&](const std::string& serverId) {
        return m_deletedInSession.count(serverId) != 0 || (listed && listed->count(serverId) == 0);
    };
    // Entries and records that stay are harmless: the next session finds the mails deleted and
    // drops them.
    if (auto dropped = DropWithRemovedRecords(m_spool, *m_pending, deleted); !dropped)
        Log(FormatText("account %s: %s", m_account.m_strName.c_str(), dropped.Error().text.c_str()));
}

bool ReceiveRun::CheckUidValidity()
{
    const std::string& seen = m_connection->m_strUidValidity;
    if (seen.empty())
        return true;
    auto loaded = UidValidityStore::Load(m_spool, m_context.log);
    if (!loaded)
        throw std::runtime_error("the stored UIDVALIDITY cannot be read: " + loaded.Error().text);
    m_validity.emplace(std::move(loaded).Value());
    if (const std::optional<UidValidityDamage>& damage = m_validity->Damage()) {
        ReportDamagedValidity(*damage, seen);
        m_validity.reset();
        return false;
    }
    const std::string before = m_validity->Validity();
    if (before == seen)
        return true;
    if (!before.empty())
        ForgetEarlierMailbox(before, seen);
    auto stored = before.empty() ? m_validity->Start(seen) : m_validity->Replace(seen, m_runTime, HeldMailIds());
    if (!stored)
        throw std::runtime_error("the UIDVALIDITY cannot be stored: " + stored.Error().text);
    return true;
}

void ReceiveRun::ReportDamagedValidity(const UidValidityDamage& damage, const std::string& seen)
{
    // Neither reading is safe: another validity would take the unchanged mailbox for rebuilt and
    // receive every mail again; none would hide a rebuild, and a new mail under an old mail's
    // UID would be taken for that mail. Only the admin knows which it was.
    const std::string record =
        FormatText("the record %s is damaged (%s)", m_validity->Path().c_str(), damage.what.c_str());
    const std::string text = FormatText(
        "%s; the account is not received until it is mended. The server names UIDVALIDITY %s. Not rebuilt: write %s "
        "on line 1 and keep line 2 where it reads as a time (it reads %s), else write 0. Rebuilt: write another "
        "number on line 1 and 0 on line 2; the next run then takes the mailbox as rebuilt, and every mail now on the "
        "server is delivered again.",
        record.c_str(), seen.c_str(), seen.c_str(), damage.secondLine.c_str());
    Log(FormatText("account %s: %s", m_account.m_strName.c_str(), text.c_str()));
    ReportFailure(text);
    NoteSessionFailure(record);
}

void ReceiveRun::ForgetEarlierMailbox(const std::string& before, const std::string& seen)
{
    Log(FormatText("account %s: the IMAP mailbox's UIDVALIDITY changed from %s to %s: its mails are new, no earlier "
                   "file or row is taken for one of them",
                   m_account.m_strName.c_str(), before.c_str(), seen.c_str()));
    // The entries name mails of the old mailbox; by their IDs they would delete new mails
    // unread. Their records of removed files go with them, as a confirmed deletion's do: they
    // would wait for nothing. All of it goes before the new validity is stored, so a run killed
    // in between does this again.
    auto dropped = DropWithRemovedRecords(m_spool, *m_pending, [](const std::string&) { return true; });
    if (!dropped)
        throw std::runtime_error("the unconfirmed deletions of the earlier mailbox cannot be cleared: " +
                                 dropped.Error().text);
    if (m_account.m_deleteSchedules.empty())
        return;
    for (DeleteSchedule& entry : m_account.m_deleteSchedules)
        entry.status = DeleteScheduleDeleted;
    if (!SaveScheduledDeletingFile())
        throw std::runtime_error("the scheduled deletions of the earlier mailbox cannot be dropped");
}

platform::Result<void> ReceiveRun::MoveEarlierMailAside(const std::string& id)
{
    if (!m_validity || !m_validity->IsEarlier(id))
        return {};
    // Every kind of file, also a given-up or routed one: once the ID is forgotten, any file
    // left under it would make the new mail a duplicate, deleted unread or never received.
    if (auto moved = m_spool.MoveMailAside(id); !moved)
        return platform::Failure{moved.Error().kind, "the earlier mail " + id + " cannot be moved aside: " +
                                                         moved.Error().text};
    return {};
}

platform::Result<void> ReceiveRun::ForgetEarlierId(const std::string& id)
{
    if (!m_validity || !m_validity->IsEarlier(id))
        return {};
    if (auto forgotten = m_validity->ForgetEarlier(id); !forgotten)
        return platform::Failure{forgotten.Error().kind, "the earlier mail " + id + " cannot be forgotten: " +
                                                             forgotten.Error().text};
    return {};
}

std::optional<platform::TimePoint> ReceiveRun::MailboxRebuiltAt() const
{
    return m_validity ? m_validity->ChangedAt() : std::nullopt;
}

std::vector<std::string> ReceiveRun::HeldMailIds() const { return ::HeldMailIds(m_spool); }
