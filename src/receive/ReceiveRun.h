// ReceiveRun: the state and steps of one receive run of one account (ReceiveMailsOfAccount).
// It owns the mailbox connection and the run's counters; the configuration, the statistics
// database and the log come from the EngineContext. One object per run, on one thread.
//
// The files split its work by concern: ReceiveRun.cpp the frame (connection, failure
// handling, log-out), ReceiveRunSequences.cpp the POP3 and IMAP mailbox loops,
// ReceiveRunDuplicates.cpp the duplicate test and scheduled deleting, ReceiveRunStore.cpp the
// durable storing of one mail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "mailbox/CPOP3Connection.h"
#include "platform/Clock.h"
#include "platform/Result.h"
#include "receive/MailboxKind.h"
#include "receive/ReceiveMailsOfAccount.h"
#include "spool/AccountSpool.h"
#include "spool/PendingDeletions.h"
#include "spool/UidValidityStore.h"
#include "statistics/CReporting.h"
#include "util/CHiResTimer.h"

class SpoolMailFile;

class ReceiveRun {
public:
    ReceiveRun(CAccounts& account, EngineContext& context);
    ReceiveRun(const ReceiveRun&) = delete;
    ReceiveRun& operator=(const ReceiveRun&) = delete;

    void Run();
    const ReceiveFigures& Figures() const { return m_figures; }
    // The storing steps of a run for one mail of a session opened elsewhere (PullMailOfSession).
    bool StoreMailOfSession(CPOP3Connection& session, int number, const std::string& id, DbConnection database);

private:
    // One mail of the mailbox while it is handled.
    struct Mail {
        int number = 0;  // the server's message number, from 1
        std::uint64_t size = 0;
        std::string id;
        bool download = false;
        // The ID its unique ID on the server gives; `id` differs from it once a duplicate is
        // received again under a new ID.
        std::string serverId;
        // When it reached the mailbox, where the server tells it before the download (IMAP).
        std::optional<platform::TimePoint> arrived;
    };
    // What the duplicate test decided.
    enum class Duplicate { No, Download, Skip, LeftOnServer };
    // What became of a mail to be stored: complete on disk and recorded; not fetched (the
    // server's side); not stored (the spool's side, which ends the session).
    enum class StoreOutcome { Stored, NotFetched, NotStored };
    // The statistics database is on but did not answer a question the decision about a mail
    // needs (was it received before, when): the run stops, the mails stay on the server.
    struct DatabaseUnanswered : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // The server refused to delete a mail that is stored already; its deletion is recorded and
    // waits for the next session.
    struct DeletionRefused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // --- frame ---
    // The failure's text is the cause the warning quotes.
    platform::Result<void> Connect();
    void HandleConnectionFailure(const platform::Failure& failure);
    void PrepareAccountFolder();
    // False when the run ran out of memory and ends without log-out.
    bool ReceiveConnected();
    void ReceiveMailbox();
    void Disconnect();
    // Keeps the first failure that ended the session early (time-out, broken connection,
    // protocol error, refused closing command): the run then ends with it, not as completed.
    void NoteSessionFailure(const std::string& text);
    void LogEndOfRun();
    // True (the account is not received) while a MailNotPull rule on a list of the spam-lists
    // file cannot be judged.
    bool WaitsForSpamLists();
    void LoadScheduledDeletingFile();
    // True while the scheduled-deleting file (without the statistics database, the account's
    // schedule) cannot be used: nothing is scheduled or deleted by it.
    bool ScheduleListUnusable() const;
    // False (and logged) when the file could not be written.
    bool SaveScheduledDeletingFile();
    bool WarningGateOpen();
    void Warn(const std::string& subject, const std::string& firstText);
    void Log(const std::string& text, int kind = LogKindReceive) const;
    // The account could not be received: one line for the admin beside the log (CLogging).
    void ReportFailure(const std::string& cause);
    double SecondsSinceStart();
    int Protocol() const;

    // --- sequences ---
    void ReceivePop3();
    void ReceiveImap();
    // One mail from its size to the count limit; true when the loop ends.
    bool ReceiveMail(int number, int count);
    // After a failed mail: true (and the failure noted) when the session cannot go on.
    bool SessionBroke(const std::string& failure);
    // A mail whose download-and-store step failed: logged, reported and noted; true when the
    // loop ends.
    bool MailFailed(const Mail& mail, const std::exception& error);
    // The error's text, with the bound the session broke at when the text does not name it
    // ("Failed to receive RETR response: reply too slow: ...").
    std::string FailureCause(const std::exception& error) const;
    // The mail's size from the server's listing; throws std::out_of_range outside the list.
    std::uint64_t SizeOf(int number);
    // When the mail reached the mailbox, as the server lists it; none where it names no date or
    // one later than a day past the run's clock.
    std::optional<platform::TimePoint> ArrivalOf(int number) const;
    bool HeaderRulesAllowDownload(const Mail& mail);
    void LogMailException(const Mail& mail, const std::exception& error);

    // --- duplicates and scheduled deleting ---
    std::string MailFileIdOf(int number);
    Duplicate HandleDuplicate(Mail& mail);
    // How the account knows the mail: as its own (its spool file or its own row), only by a
    // statistics row without account name whose size may be the mail's, or not at all. Throws
    // DatabaseUnanswered when the decision needs the database and it did not answer.
    MailRow HowKnown(const Mail& mail);
    // The statistics row of `id` that counts for the account (with the listed size, a row
    // without account name of another size does not, nor one pulled a day before the mail
    // arrived); None while the database is off, empty when it is on and did not answer.
    std::optional<MailRow> DatabaseRowOf(const std::string& id,
                                         std::optional<std::uint64_t> listedBytes = std::nullopt,
                                         std::optional<platform::TimePoint> arrived = std::nullopt);
    // The same where the answer decides about a mail: no answer throws DatabaseUnanswered.
    MailRow AnsweredDatabaseRowOf(const std::string& id);
    // A mail known only from a row without account name: received with leave-on-server off,
    // else left on the server with a log line that says why.
    Duplicate HandleRowWithoutAccount(Mail& mail);
    void DeleteDuplicateOnServer(const Mail& mail);
    void ScheduleDuplicateDeletion(const Mail& mail);
    void ScheduleFromDatabase(const Mail& mail);
    void ScheduleFromList(const Mail& mail);
    void RegisterStoredMail(const Mail& mail);
    void DeleteOnServer(const Mail& mail);

    // --- spool records: unconfirmed deletions, UIDVALIDITY ---
    void LoadPendingDeletions();
    // Names the mail by its stored ID when an earlier session recorded the mail's deletion and
    // the spool or the database holds it; true then.
    bool NamePendingDeletion(Mail& mail);
    // Deletes such a mail on the server. A refusal is logged and the entry kept for a later
    // session; true when the session cannot go on.
    bool DeletePendingMail(const Mail& mail);
    // Records the mail before the server is asked to delete it. True when the entry is new.
    [[nodiscard]] platform::Result<bool> RecordDeletion(const Mail& mail);
    // Drops the entry of a mail that was not stored after all.
    void ForgetDeletion(const Mail& mail);
    // True when the spool or the account's own statistics row holds the mail of `id`.
    bool Holds(const std::string& id);
    // The IDs of the mails the server listed, when the whole mailbox was listed.
    std::optional<std::set<std::string>> ListedMailIds();
    // After the server accepted the closing commands.
    void ConfirmDeletions(const std::optional<std::set<std::string>>& listed);
    // Loads the record of the mailbox's UIDVALIDITY and stores the one the server names; false
    // (told to the admin) when the record is damaged: the account is then not received.
    bool CheckUidValidity();
    void ReportDamagedValidity(const UidValidityDamage& damage, const std::string& seen);
    void ForgetEarlierMailbox(const std::string& before, const std::string& seen);
    std::vector<std::string> HeldMailIds() const;
    // When the IMAP mailbox was last rebuilt on the server; none for POP3 or before any rebuild.
    std::optional<platform::TimePoint> MailboxRebuiltAt() const;

    // --- storing ---
    StoreOutcome StoreMail(const Mail& mail);
    // A mail of a rebuilt IMAP mailbox whose ID an earlier mail's files carry: those files are
    // moved aside, so the new mail's files never meet them.
    [[nodiscard]] platform::Result<void> MoveEarlierMailAside(const std::string& id);
    // The ID names a mail of the new mailbox from now on; called once that mail is complete on disk.
    [[nodiscard]] platform::Result<void> ForgetEarlierId(const std::string& id);
    // Stored when every byte of the mail reached the file.
    StoreOutcome Fetch(const Mail& mail, SpoolMailFile& file);
    // Logs the mail that the spool could not take and ends the session with it.
    StoreOutcome NotStored(const Mail& mail, const std::string& reason);
    void LogCannotCreate(const std::string& path, const std::string& reason) const;
    // Throws DeletionRefused once the mail's records are complete when its deletion failed.
    void RecordStoredMail(const Mail& mail, const std::string& path);

    CAccounts& m_account;
    EngineContext& m_context;
    MailboxKind m_kind = MailboxKind::Pop3;
    std::unique_ptr<CPOP3Connection> m_ownConnection;  // a run's own session
    CPOP3Connection* m_connection = nullptr;           // the session the steps use
    AccountSpool m_spool;
    platform::TimePoint m_runTime{};
    bool m_headerRules = false;
    DbConnection m_database;
    int m_received = 0;
    std::int32_t m_receivedBytes = 0;
    std::string m_sessionFailure;
    bool m_failureReported = false;  // the run's line for the admin was written
    std::optional<PendingDeletions> m_pending;
    std::set<std::string> m_deletedInSession;  // deletions the server accepted in this session
    std::optional<UidValidityStore> m_validity;  // IMAP, when the server names a UIDVALIDITY
    CHiResTimer m_stopwatch;
    ReceiveFigures m_figures;
};
