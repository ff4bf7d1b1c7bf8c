// Storing one received mail: the bytes stream into a temporary file of the account folder,
// which the spool names as a queued mail only once it is complete on disk; the mail is deleted on the
// server (or registered for a later deletion) only after that. A fetch that fails or yields
// nothing, a failed write and a failed commit leave no queued file and the mail on the server;
// a mail the spool cannot take (a full disk, an I/O error, a read-only or forbidden folder)
// ends the session, since every later mail would meet the same spool.
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/PreparsedHeaders.h"
#include "engine/StatisticsRow.h"
#include "mime/CMessage.h"
#include "platform/LogLine.h"
#include "util/FormatText.h"
#include "receive/ReceiveRun.h"
#include "spool/BadEmails.h"
#include "spool/SpoolMailFile.h"

bool PullMailOfSession(CAccounts& account, EngineContext& context, CPOP3Connection& session, int number,
                       const std::string& id, DbConnection database)
{
    ReceiveRun run(account, context);
    return run.StoreMailOfSession(session, number, id, std::move(database));
}

bool ReceiveRun::StoreMailOfSession(CPOP3Connection& session, int number, const std::string& id, DbConnection database)
{
    m_connection = &session;
    m_database = std::move(database);
    PrepareAccountFolder();
    m_runTime = m_context.clock.Now();
    // The schedule file holds every account's entries: read before adding, written after.
    LoadScheduledDeletingFile();
    const bool stored = StoreMail(Mail{number, SizeOf(number), id, true, id, std::nullopt}) == StoreOutcome::Stored;
    if (stored && m_account.leavemail && m_account.usescheduleddeleting)
        SaveScheduledDeletingFile();
    return stored;
}

ReceiveRun::StoreOutcome ReceiveRun::StoreMail(const Mail& mail)
{
    if (auto released = MoveEarlierMailAside(mail.id); !released)
        return NotStored(mail, released.Error().text);
    auto created = SpoolMailFile::Create(m_spool, mail.id);
    if (!created)
        return NotStored(mail, created.Error().text);
    SpoolMailFile& file = created.Value();
    if (const StoreOutcome fetched = Fetch(mail, file); fetched != StoreOutcome::Stored)
        return fetched;
    // A mail to be deleted on the server is recorded before it gets its name: a run killed
    // between the two would otherwise find it stored but not recorded, and receive it again.
    bool recorded = false;
    if (!m_account.leavemail) {
        auto added = RecordDeletion(mail);
        if (!added)
            return NotStored(mail, added.Error().text);
        recorded = added.Value();
    }
    // An earlier ID is forgotten only once the new mail is complete on disk, so a download cut
    // before leaves it earlier; and before the commit, so no run ever finds the new mail under
    // an ID still earlier (it would receive it again). A run killed in between finds no file of
    // the ID (the earlier ones were moved aside) and receives the mail once.
    const auto abandon = [&](const platform::Failure& failure) {
        if (recorded)
            ForgetDeletion(mail);
        return NotStored(mail, failure.text);
    };
    if (auto forgotten = ForgetEarlierId(mail.id); !forgotten)
        return abandon(forgotten.Error());
    auto committed = file.Commit();
    m_figures.commitTime += file.CommitTime();
    if (!committed)
        return abandon(committed.Error());
    RecordStoredMail(mail, committed.Value());
    return StoreOutcome::Stored;
}

ReceiveRun::StoreOutcome ReceiveRun::NotStored(const Mail& mail, const std::string& reason)
{
    LogCannotCreate(m_spool.MailPath(mail.id), reason);
    NoteSessionFailure(FormatText("mail %d cannot be stored: %s", mail.number, reason.c_str()));
    return StoreOutcome::NotStored;
}

ReceiveRun::StoreOutcome ReceiveRun::Fetch(const Mail& mail, SpoolMailFile& file)
{
    // The bytes go to the file as they arrive; after a failed write the rest of the mail is
    // still read (so the session stays in step) but dropped, and the mail is not committed.
    std::optional<platform::Failure> writeFailure;
    const MailChunkSink sink = [&file, &writeFailure](std::string_view bytes) {
        if (writeFailure)
            return;
        if (auto written = file.Append(bytes); !written)
            writeFailure = written.Error();
    };
    if (m_kind == MailboxKind::Pop3) {
        m_connection->Retrieve(mail.number, sink);
        if (file.Size() == 0 && !writeFailure) {
            Log(FormatText("Failed to retrieve Pop3 message %d : error %s", mail.number,
                           m_connection->GetLastResponse().c_str()));
            return StoreOutcome::NotFetched;
        }
    } else if (auto fetched = m_connection->RetrieveIMAP(mail.number, sink); !fetched || (file.Size() == 0 && !writeFailure)) {
        // An empty fetch is a failure too: an empty queued file would be taken for the mail.
        Log(FormatText("Failed to retrieve IMAP Message %d of account %s", mail.number, m_account.m_strName.c_str()));
        NoteSessionFailure(FormatText("the server did not give mail %d: %s", mail.number,
                                      fetched ? "the fetch returned no bytes" : fetched.Error().text.c_str()));
        return StoreOutcome::NotFetched;
    }
    if (writeFailure)
        return NotStored(mail, writeFailure->text);
    return StoreOutcome::Stored;
}

void ReceiveRun::LogCannotCreate(const std::string& path, const std::string& reason) const
{
    const char* format =
        m_kind == MailboxKind::Pop3 ? "Error : Cannot create file %s. %s\n" : "Error : Cannot create file %s - %s \n";
    Log(FormatText(format, path.c_str(), reason.c_str()));
}

void ReceiveRun::RecordStoredMail(const Mail& mail, const std::string& path)
{
    const int size = static_cast<int>(mail.size);
    Log(FormatText("Mail %d Received : %s %s/%s : +OK %i\n", mail.number, m_account.m_POPHOST.c_str(),
                   m_account.datadir.c_str(), mail.id.c_str(), size));
    kvSpamScanFramework::CMessage message(EnabledPreparsedHeaders(m_context.config), m_context.log);
    const bool bad = message.LoadFromFile(path) != 0;
    if (bad) {
        const std::string text = FormatText("LoadFromFile error '%s'", path.c_str());
        Log(text);
        Warn("Mail pulling error", text);
    }
    m_context.log.WriteTransferLog(m_account.m_POPHOST, m_account.datadir, TransferReceive,
                                   static_cast<long long>(mail.size), message.m_strFrom, message.m_strTo, 200);
    if (m_context.reporting.m_bEnabled) {
        _ReportMail row =
            StatisticsRowOf(message, mail.id, m_account.m_strName, mail.size, bad ? MailStatusFailed : MailStatusPulled);
        row.PullDate = platform::FormatLocalTime(m_runTime, "%Y-%m-%d %H:%M:%S");
        m_context.reporting.WriteMailIDToDB(m_database, row);
    }
    message.Reset();
    // The mail is stored whatever the server says to its deletion, so its records are
    // completed first; a refused deletion stays recorded for the next session.
    std::optional<std::string> deletionRefused;
    try {
        RegisterStoredMail(mail);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        deletionRefused = error.what();
    }
    if (bad)
        MoveToBadEmails(path, m_context.log, m_spool.Io());
    ++m_received;
    m_receivedBytes = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_receivedBytes) +
                                                static_cast<std::uint32_t>(mail.size));
    ++m_figures.mails;
    m_figures.bytes += static_cast<long long>(mail.size);
    if (deletionRefused)
        throw DeletionRefused(*deletionRefused);
}
