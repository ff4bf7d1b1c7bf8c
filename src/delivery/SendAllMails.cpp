#include "delivery/SendAllMails.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <variant>

#include "delivery/CSmtpClient.h"
#include "delivery/DeliveryFailure.h"
#include "delivery/DeliveryLog.h"
#include "engine/PreparsedHeaders.h"
#include "engine/StatisticsRow.h"
#include "engine/WarningMail.h"
#include "net/CSMTPException.h"
#include "platform/DurableFile.h"
#include "spool/AccountSpool.h"
#include "spool/BadEmails.h"
#include "spool/RefusedForNow.h"
#include "spool/RoutingFileAction.h"
#include "spool/SentMail.h"
#include "statistics/_ReportMail.h"
#include "util/Text.h"

namespace {

namespace fs = std::filesystem;
using kvEmailFramework::ReplyClass;

// How long a mail refused for now stays queued, counted from the first refusal.
constexpr std::chrono::hours kKeepRefusedForNowFor{24};

// What an account's delivery does after one mail.
enum class AfterMail {
    Next,               // goes on with the next mail
    SessionBroken,      // goes on with the next mail; this one waits, as the server's session broke
    SessionClosed,      // goes on with the next mail; this one waits, as the server answered it 421
    ServerUnreachable,  // stops: the account has no SMTP server to try (none, or one without host)
    ServerStopped,      // stops: the run stopped the account's SMTP server (SmtpServerStops)
    SpoolStopped,       // stops: the spool folder cannot record a delivery (m_spoolFailure says why)
};

// The last failure of a mail that was not delivered, as its give-up tells it.
struct LastFailure {
    ReplyClass failureClass = ReplyClass::PermanentFailure;
    std::string cause;  // what failed, in one line
    // What the warning mail of the give-up names as the last failure; empty: no warning mail is
    // due (the server sends none, or the failure is told by the run alone).
    std::string warnedCause;
};

class DeliveryRun {
public:
    explicit DeliveryRun(EngineContext& context, DbConnection database = {})
        : m_context(context), m_client(context), m_db(std::move(database))
    {
    }

    void Run();
    QueuedMailOutcome DeliverOne(CAccounts& account, const std::string& path);

private:
    void DeliverAccount(CAccounts& account);
    void RepairSpool(const AccountSpool& spool) const;
    void NameUnreadableMails(const AccountSpool& spool) const;
    AfterMail DeliverMail(const std::string& path);
    void RecordRowIfMissing(const std::string& path);
    AfterMail SendAndRecord(const std::string& path, std::string& sentPath);
    // Tells the run's record how the mail's session ended; true when that stops its server.
    bool TellSessionEnd();
    AfterMail AfterNotDelivered(ReplyClass failureClass, bool sessionClosed = false) const;
    int ServerIndex() const;
    SmtpServerStops& Stops() const { return *m_context.smtpStops; }
    AfterMail Unrecordable(const AccountSpool& spool, const std::string& id, const platform::Failure& refusal);
    void ReportUnrecordable(const std::string& id, const std::string& reason) const;
    void StopSpool(const std::string& reason);
    std::optional<DeliveryFailure> Send(const std::string& sentPath, CSmtpClient::Prepared& prepared);
    void KeepForMemory(const std::string& path);
    bool WasDelivered() const;
    void ReportUnfinishedDelivery(const std::string& path, const std::string& cause) const;
    void Hold(const std::string& path, const MailHeld& held);
    void Report(const DeliveryFailure& failure) const;
    void LogFailure(const DeliveryFailure& failure) const;
    bool Warn(const std::string& text) const;
    void Delivered(const std::string& path, const std::string& sentPath);
    void ForgetRecordOf(const std::string& path) const;
    void NotDelivered(const std::string& path, const DeliveryFailure& failure);
    void ReportKeptUnwarned(const std::string& id, const LastFailure& last) const;
    std::string CauseOf(ReplyClass failureClass, const std::string& text) const;
    bool KeepOrGiveUp(const std::string& path, const LastFailure& last);
    void GiveUp(const std::string& path, const LastFailure& last);
    void ReportGivenUp(const std::string& id, const LastFailure& last, const BadEmailsMove& moved, bool warned) const;
    bool IsYoungerThanADay(const std::string& path) const;
    void Log(const std::string& text, int level = LogLevelNormal) const { LogSend(m_context.log, text, level); }
    // The statistics rows of a mail belong to the account whose spool it lies in.
    const std::string& AccountName() const { return m_client.m_pAccount->m_strName; }
    void LogBegin(const CAccounts& account) const
    {
        Log("begin E-Mail forwarding for account '" + account.m_strName +
            "'. domain account: " + std::to_string(account.m_bDomainAccount != 0 ? 1 : 0) + ".");
    }

    EngineContext& m_context;
    CSmtpClient m_client;
    DbConnection m_db;
    // The servers that left queued mails of their accounts waiting for the next run (by index
    // in the server list): the first trouble (a session broke, or the server closed one with
    // 421), how many mails wait, and whether the account had no server to try or the run
    // stopped the server (then its later accounts wait without a try; the run's record tells
    // the cause of a stop).
    struct ServerTrouble {
        std::string failure;
        std::size_t waiting = 0;
        bool unreachable = false;
        bool stopped = false;
    };
    void ReportTroubles();
    ServerTrouble& TroubleOf(int server, const std::string& failure, std::size_t waiting);
    std::map<int, ServerTrouble> m_troubledServers;
    QueuedMailOutcome m_outcome = QueuedMailOutcome::NoConnection;  // of the last DeliverMail
    std::string m_spoolFailure;  // why the last DeliverMail stopped its account's spool
    bool m_serverStopped = false;  // the last DeliverMail's session stopped its server
};

std::string IdOf(const std::string& path) { return AccountSpool::IdOfPath(path); }

// "mail <ID> given up: <cause>", as the run's failure line and the warning mail tell a give-up.
std::string GivenUpText(const std::string& id, ReplyClass failureClass, const std::string& cause)
{
    const bool passing = failureClass != ReplyClass::PermanentFailure;
    return "mail " + id + " given up" + (passing ? " after a day of passing trouble" : "") + ": " + cause;
}

std::string WhereItLies(const BadEmailsMove& moved)
{
    return moved.LeftTheQueue() ? "; it now lies in " + moved.path.string()
                                : "; it could not be moved out of the queue and waits as " + moved.path.string();
}

// The warning mail of a give-up names the file where the mail lies now, as the warning of a
// kept mail names it where it waits.
std::string GivenUpWarning(const std::string& id, const LastFailure& last, const BadEmailsMove& moved)
{
    return "mail file: " + moved.path.string() + "\r\n" + GivenUpText(id, last.failureClass, last.warnedCause) +
           (moved.LeftTheQueue() ? "" : "; it could not be moved out of the queue");
}

void DeliveryRun::Run()
{
    if (m_context.reporting.m_bEnabled != 0) {
        m_db = m_context.reporting.OpenDBConnection();
        // A failed opening reported itself; the rows of this run go unwritten, and the setting
        // stays on, so that a later receive run in this process does not take the spool alone
        // for the record of what was received.
    }
    for (const auto& account : m_context.config.m_accounts)
        DeliverAccount(*account);
    Log("Mail delivery complete\n\n");
    ReportTroubles();
    m_context.reporting.CloseDBConnection();
}

// One line per server that left mails waiting. A stopped server's cause is the record's to tell:
// here, unless a line of the run (a warning that reached no server) told it before.
void DeliveryRun::ReportTroubles()
{
    for (const auto& [server, trouble] : m_troubledServers) {
        if (trouble.waiting == 0)
            continue;  // a stop that left nothing waiting is told at the end of the run
        // A server stopped later (by the warning about its last mail) whose stop says what its
        // mail's trouble said is told by this line alone; any other stop keeps a line of its own.
        const bool sameStop = Stops().StopText(server) == trouble.failure;
        const std::string failure = trouble.stopped || sameStop ? Stops().TellStop(server) : trouble.failure;
        m_context.log.ReportFailure(failure + "; " + WaitingMailsText(trouble.waiting));
    }
}

int DeliveryRun::ServerIndex() const
{
    return m_client.m_pAccount->GetSMTPServerIndex(m_context.config.m_smtpServers);
}

void DeliveryRun::DeliverAccount(CAccounts& account)
{
    const auto started = std::chrono::steady_clock::now();
    m_client.m_pAccount = &account;
    LogBegin(account);
    const int server = ServerIndex();
    const AccountSpool spool = AccountSpool::Of(account, m_context.dataFolder, m_context.fileIo);
    RepairSpool(spool);
    NameUnreadableMails(spool);
    if (Stops().IsStopped(server)) {
        Log("SMTP server of account '" + account.m_strName + "' is not tried again in this run, its mails wait");
        if (const std::size_t waiting = spool.QueuedMails().size(); waiting > 0)
            TroubleOf(server, {}, waiting).stopped = true;
        return;
    }
    if (const auto trouble = m_troubledServers.find(server);
        trouble != m_troubledServers.end() && trouble->second.unreachable) {
        Log("SMTP server of account '" + account.m_strName + "' took no session earlier in this run, its mails wait");
        trouble->second.waiting += spool.QueuedMails().size();
        return;
    }
    Log(spool.QueuedMailsPattern());
    const std::vector<std::string> queued = spool.QueuedMails();
    for (std::size_t next = 0; next < queued.size(); ++next) {
        const AfterMail after = DeliverMail(queued[next]);
        if (after == AfterMail::SessionBroken)
            TroubleOf(server, m_client.SessionBreak(), 1);
        if (after == AfterMail::SessionClosed)
            TroubleOf(server, m_client.WhyClosed(), 1);
        if (after == AfterMail::ServerUnreachable) {
            Log("SMTP-Error - sending cancelled");
            TroubleOf(server, m_client.WhyNotConnected(), queued.size() - next).unreachable = true;
            break;
        }
        if (after == AfterMail::ServerStopped) {
            Log("SMTP-Error - sending cancelled");
            // The mail in hand waits too, unless it was given up.
            const bool inHandWaits = m_outcome == QueuedMailOutcome::Kept || m_outcome == QueuedMailOutcome::NoConnection;
            TroubleOf(server, {}, queued.size() - next - (inHandWaits ? 0 : 1)).stopped = true;
            break;
        }
        if (after == AfterMail::SpoolStopped) {
            m_context.log.ReportFailure("account '" + account.m_strName +
                                        "': delivery stopped, its spool folder cannot record a delivery: " +
                                        m_spoolFailure + "; " + WaitingMailsText(queued.size() - next));
            break;
        }
    }
    // The account's time goes to the timing kind, which has no file (debugger output only).
    m_context.log.WriteOldLogEntry(LogLevelNormal, LogKindTiming,
                                   "!!! Mail delivery account " + account.m_strName + " time: " +
                                       SecondsText(std::chrono::steady_clock::now() - started) + " sec. !!!!");
}

// What a run killed in a rename left is put right before any mail is sent: a mail under its check
// name is queued again, a delivered mail loses its queued name; a mail left as it was is named.
void DeliveryRun::RepairSpool(const AccountSpool& spool) const
{
    for (const AccountSpool::StuckMail& stuck : spool.RepairCutRenames())
        ReportUnrecordable(stuck.id, stuck.failure.text);
}

// A FIFO or a device under a queued mail's name is never opened, so it cannot hold the run; it
// is named at every run until a mail file stands in its place.
void DeliveryRun::NameUnreadableMails(const AccountSpool& spool) const
{
    for (const AccountSpool::UnreadableMail& mail : spool.UnreadableQueuedMails()) {
        const std::string text = "account '" + AccountName() + "': mail " + mail.id + " cannot be read: " +
                                 mail.reason + "; it is not sent until a mail file stands in its place";
        Log(text, LogLevelError);
        m_context.log.ReportFailure(text);
    }
}

// Counts `waiting` more mails for `server`; its first trouble is the one named.
DeliveryRun::ServerTrouble& DeliveryRun::TroubleOf(int server, const std::string& failure, std::size_t waiting)
{
    ServerTrouble& trouble = m_troubledServers.try_emplace(server, ServerTrouble{failure}).first->second;
    trouble.waiting += waiting;
    return trouble;
}

QueuedMailOutcome DeliveryRun::DeliverOne(CAccounts& account, const std::string& path)
{
    m_client.m_pAccount = &account;
    LogBegin(account);
    const AccountSpool spool(platform::FolderOf(path).string(), m_context.fileIo);
    if (auto repaired = spool.RepairCutRenamesOf(IdOf(path)); !repaired) {
        ReportUnrecordable(IdOf(path), repaired.Error().text);
        return QueuedMailOutcome::Unrecordable;
    }
    // Its queued name was a second name of its delivered file: the mail went out before.
    if (spool.StateOf(IdOf(path)) == SpoolState::Sent)
        return QueuedMailOutcome::Delivered;
    DeliverMail(path);
    return m_outcome;
}

// One queued mail, as it goes: make sure its delivery can be recorded, open the account's
// server, load the mail and make its envelope, submit it, then report a failure and record what
// became of the mail in the spool and the statistics.
AfterMail DeliveryRun::DeliverMail(const std::string& path)
{
    m_outcome = QueuedMailOutcome::NoConnection;
    m_serverStopped = false;
    m_context.config.m_nRoutingFileAction = RoutingFileNone;
    m_context.config.m_strRoutingFileFolder.clear();
    // A warning mail of the run may have stopped the server since its account began.
    if (Stops().IsStopped(ServerIndex()))
        return AfterMail::ServerStopped;
    // A mail whose delivery cannot be recorded (its ".send" name) is not sent: it would go out
    // again at every run. Asked of the mail itself before each mail, so only a mail that stops
    // taking renames between this check and its rename can leave a delivered mail queued, and
    // then its account stops.
    const AccountSpool spool(platform::FolderOf(path).string(), m_context.fileIo);
    if (auto checked = spool.CheckMailTakesRename(IdOf(path)); !checked)
        return Unrecordable(spool, IdOf(path), checked.Error());
    m_spoolFailure.clear();
    if (const std::optional<DeliveryFailure> unreachable = m_client.Connect()) {
        // Stopped first, so that the warning about it does not try the server again.
        const bool tried = !m_client.WhyNotOpened().empty();
        if (tried)
            Stops().NotOpened(ServerIndex(), m_client.ServerShown(), m_client.WhyNotOpened());
        Report(*unreachable);
        return tried ? AfterMail::ServerStopped : AfterMail::ServerUnreachable;
    }
    // Becomes the secured copy's path when attachments are extracted.
    std::string sentPath = path;
    const AfterMail after = SendAndRecord(path, sentPath);
    // The secured copy is made anew for each attempt; only a delivered one is kept.
    if (sentPath != path && fs::exists(sentPath)) {
        std::error_code ignored;
        fs::remove(sentPath, ignored);
    }
    m_client.DisconnectQuietly();
    return m_spoolFailure.empty() ? after : AfterMail::SpoolStopped;
}

// A mail received while the statistics database could not be used (off for the run, or its
// row refused) has no row: without one its delivery is not recorded, its refusals are not
// counted, and its file is never deleted by the archiving while its mail stays on the server.
// It gets its row at its first delivery attempt that finds the database answering.
void DeliveryRun::RecordRowIfMissing(const std::string& path)
{
    if (m_context.reporting.m_bEnabled == 0)
        return;
    const std::string id = IdOf(path);
    if (m_context.reporting.FindMailRow(id, AccountName(), std::nullopt, std::nullopt, m_db) != MailRow::None)
        return;
    kvSpamScanFramework::CMessage message(EnabledPreparsedHeaders(m_context.config), m_context.log);
    // A mail that cannot be parsed gets its row too; the delivery then gives it up.
    (void)message.LoadFromFile(path);
    std::error_code unknown;
    const std::uintmax_t bytes = fs::file_size(path, unknown);
    m_context.reporting.WriteMailIDToDB(
        m_db, StatisticsRowOf(message, id, AccountName(), unknown ? 0 : bytes, MailStatusPulled));
}

// Sends the mail over the open session (its statistics row made first where it has none) and
// records what became of it. The run's record hears how the session ended before anything is
// reported, so no warning mail about the mail tries a server that has just been stopped.
AfterMail DeliveryRun::SendAndRecord(const std::string& path, std::string& sentPath)
{
    try {
        RecordRowIfMissing(path);
        CSmtpClient::Prepared prepared = m_client.PrepareMail(sentPath);
        if (const auto* held = std::get_if<MailHeld>(&prepared)) {
            Hold(path, *held);
            return AfterMail::Next;
        }
        const std::optional<DeliveryFailure> failure = Send(sentPath, prepared);
        m_serverStopped = TellSessionEnd();
        if (!failure) {
            Delivered(path, sentPath);
            return m_serverStopped ? AfterMail::ServerStopped : AfterMail::Next;
        }
        NotDelivered(path, *failure);
        return AfterNotDelivered(failure->failureClass, failure->sessionClosed);
    } catch (const CSMTPException& error) {
        m_serverStopped = TellSessionEnd();
        Log("Mail delivery exception. on " + path + ": " + error.GetErrorMessage() + " " + error.Response());
        // No warning mail tells of an exception.
        const LastFailure last{error.Class(), CauseOf(error.Class(), error.ResponseOrMessage()), {}};
        // A connection lost in the transaction is passing trouble; anything else gives up.
        if (error.Class() == ReplyClass::PermanentFailure)
            GiveUp(path, last);
        else
            KeepOrGiveUp(path, last);
        return AfterNotDelivered(error.Class());
    } catch (const std::bad_alloc&) {
        if (WasDelivered())
            ReportUnfinishedDelivery(path, "out of memory");
        else
            KeepForMemory(path);
        return AfterMail::Next;
    } catch (const std::exception& error) {
        if (WasDelivered()) {
            ReportUnfinishedDelivery(path, error.what());
            return AfterMail::Next;
        }
        Log("Mail delivery exception. on " + path + ": " + error.what());
        GiveUp(path, {ReplyClass::PermanentFailure, error.what(), {}});
        return AfterMail::Next;
    }
}

// Delivered() sets the outcome first thing after the server took the mail and its name was
// marked; what throws after that point is no failure of the mail.
bool DeliveryRun::WasDelivered() const
{
    return m_outcome == QueuedMailOutcome::Delivered || m_outcome == QueuedMailOutcome::DeliveredUnrecorded;
}

// The mail went and stays delivered; what was to follow its delivery (its statistics status,
// the routing rule's copy or move, the warning about refused recipients) may not have happened.
void DeliveryRun::ReportUnfinishedDelivery(const std::string& path, const std::string& cause) const
{
    const std::string text = "account '" + AccountName() + "': mail " + IdOf(path) + " was delivered, but " + cause +
                             " stopped what follows a delivery (statistics, routing file action, warnings)";
    Log(text, LogLevelError);
    m_context.log.ReportFailure(text);
}

// Memory that ran out says nothing about the mail (one read whole may not fit now): it is
// neither counted nor given up, and waits as it is for the next run; the other mails go on with
// the memory it gave back.
void DeliveryRun::KeepForMemory(const std::string& path)
{
    m_outcome = QueuedMailOutcome::Kept;
    const std::string text = "account '" + AccountName() + "': mail " + IdOf(path) +
                             " kept in the queue: out of memory; it is tried again at the next run";
    Log(text, LogLevelError);
    m_context.log.ReportFailure(text);
}

bool DeliveryRun::TellSessionEnd()
{
    const CSMTPConnection& connection = m_client.Connection();
    return Stops().SessionEnded(ServerIndex(), m_client.ServerShown(), connection.BreakKind(), connection.BreakReason());
}

// A mail kept because the server's session broke, or because the server answered it 421 and
// closed the session, is one of the server's troubles of the run. The server's next mail gets a
// session of its own either way, unless the session stopped the server.
AfterMail DeliveryRun::AfterNotDelivered(ReplyClass failureClass, bool sessionClosed) const
{
    if (m_serverStopped)
        return AfterMail::ServerStopped;
    if (m_outcome != QueuedMailOutcome::Kept)
        return AfterMail::Next;
    if (sessionClosed)
        return AfterMail::SessionClosed;
    return failureClass == ReplyClass::BrokenConnection ? AfterMail::SessionBroken : AfterMail::Next;
}

// A mail that refused its check: when the folder takes no rename at all its account stops, as no
// mail of it could be recorded; else only this mail waits, and the account's others go on.
AfterMail DeliveryRun::Unrecordable(const AccountSpool& spool, const std::string& id, const platform::Failure& refusal)
{
    m_outcome = QueuedMailOutcome::Unrecordable;
    if (auto folder = spool.CheckTakesRenames(); !folder) {
        StopSpool(folder.Error().text);
        return AfterMail::SpoolStopped;
    }
    ReportUnrecordable(id, refusal.text);
    return AfterMail::Next;
}

void DeliveryRun::ReportUnrecordable(const std::string& id, const std::string& reason) const
{
    const std::string text =
        "account '" + AccountName() + "': mail " + id + " is not sent, its delivery cannot be recorded: " + reason;
    Log(text, LogLevelError);
    m_context.log.ReportFailure(text);
}

void DeliveryRun::StopSpool(const std::string& reason)
{
    m_spoolFailure = reason;
    Log("account '" + m_client.m_pAccount->m_strName +
            "': no further mail is sent, its spool folder cannot record a delivery: " + reason,
        LogLevelError);
}

// The prepared mail's transaction; why it was not delivered, if it was not.
std::optional<DeliveryFailure> DeliveryRun::Send(const std::string& sentPath, CSmtpClient::Prepared& prepared)
{
    if (auto* failure = std::get_if<DeliveryFailure>(&prepared))
        return std::move(*failure);
    return m_client.Submit(sentPath, std::get<CSmtpClient::Envelope>(prepared));
}

// A mail that cannot be judged now, or whose attachment pass could not finish, waits as it is,
// byte for byte: no attempt is counted and no warning goes, so it is never given up for this.
// The time it waits is no passing trouble of a server: its record of a first refusal goes, and
// its day starts anew at its next refusal.
void DeliveryRun::Hold(const std::string& path, const MailHeld& held)
{
    ForgetRecordOf(path);
    if (!held.cause.empty()) {
        // Told at every run it waits: only the admin can mend what stopped the pass.
        m_outcome = QueuedMailOutcome::Kept;
        const std::string text = "account '" + AccountName() + "': mail " + IdOf(path) + " waits, " + held.what +
                                 " could not finish: " + held.cause;
        Log(text, LogLevelError);
        m_context.log.ReportFailure(text);
        return;
    }
    m_outcome = QueuedMailOutcome::Held;
    ++m_context.spamListsHold->mailsWaiting;
    // The routing rules wait only for the whole file, which AttachmentRuleFault names first.
    Log("account '" + AccountName() + "': mail " + IdOf(path) + " waits, " + held.what + " cannot judge it: " +
        m_context.config.AttachmentRuleFault());
}

// The one report of a failure: its send log line, its transfer-log line and the warning mail.
void DeliveryRun::Report(const DeliveryFailure& failure) const
{
    LogFailure(failure);
    Warn(failure.warningText);
}

void DeliveryRun::LogFailure(const DeliveryFailure& failure) const
{
    if (!failure.text.empty())
        Log(failure.text, failure.level);
    if (const std::optional<RefusedTransfer>& refused = failure.transferLog)
        m_context.log.WriteTransferLog(refused->server, refused->location, TransferSend, refused->size,
                                       refused->sender, refused->recipient, 400);
}

// The postmaster's warning mail about the current mail; none for an empty text. True when it went.
bool DeliveryRun::Warn(const std::string& text) const
{
    // The run's own line tells of what the warning is about, and that no warning went.
    return !text.empty() && SendWarningEmail(m_context, "", "Mail delivery error", WarningDelivery, text, "",
                                             m_client.m_pAccount, IfNotSent::CallerSaysIt) == 0;
}

void DeliveryRun::Delivered(const std::string& path, const std::string& sentPath)
{
    // The rename comes first: until the ".send" name is on disk, a run killed makes the next
    // run send the mail again, so no log line, record or database round trip may come before.
    const platform::Result<std::string> marked = MarkDelivered(path, m_context.log, m_context.fileIo);
    m_outcome = marked ? QueuedMailOutcome::Delivered : QueuedMailOutcome::DeliveredUnrecorded;
    if (!marked)
        StopSpool("the delivered mail " + path + " keeps its name: " + marked.Error().text);
    std::string delivered = marked ? marked.Value() : path;
    if (sentPath != path) {
        // The secured copy is what went out.
        const platform::Result<std::string> securedMarked = MarkDelivered(sentPath, m_context.log, m_context.fileIo);
        delivered = securedMarked ? securedMarked.Value() : sentPath;
    }
    m_client.Delivered();
    if (marked)
        ForgetRecordOf(path);
    m_context.reporting.SetMailStatus(IdOf(path), AccountName(), MailStatusDelivered, m_db);
    // A mail still queued stays where it is: a move would take it out of the queue unmarked.
    if (marked && m_context.config.m_nRoutingFileAction >= 0)
        PerformRoutingFileAction(m_context.config.m_nRoutingFileAction, m_context.config.m_strRoutingFileFolder,
                                 delivered, m_context.log, m_context.fileIo);
}

// A record that cannot be removed is stale once its mail left the queue: the next mail of the
// ID drops it before it is stored.
void DeliveryRun::ForgetRecordOf(const std::string& path) const
{
    if (auto forgotten = ForgetRefusedForNow(path, m_context.fileIo); !forgotten)
        Log(forgotten.Error().text);
}

void DeliveryRun::NotDelivered(const std::string& path, const DeliveryFailure& failure)
{
    LogFailure(failure);
    // A mail that cannot be parsed will not parse next time either: give it up at once.
    if (failure.hopeless)
        m_context.reporting.SetRetries(IdOf(path), AccountName(), m_context.config.m_nMaxDeliveryRetries, m_db);
    Log("error on sending the mail file " + path);
    const auto causeIn = [&](const std::string& text) {
        const std::string cause = CauseOf(failure.failureClass, text);
        return failure.replies.empty() ? cause : cause + ": " + failure.replies;
    };
    // A failure told by its warning mail alone has its text there.
    const std::string& text = failure.text.empty() ? failure.warningText : failure.text;
    const LastFailure last{failure.failureClass, causeIn(text),
                           failure.warningText.empty() ? std::string() : causeIn(failure.warningText)};
    // The warning of a kept mail names it where it waits; that of a given-up mail is GiveUp's.
    if (!KeepOrGiveUp(path, last) || failure.warningText.empty() || Warn(failure.warningText))
        return;
    // Nobody would hear of the kept mail until its give-up: its warning reached no server, and
    // no line of its server (a broken or closed session) tells of it.
    if (AfterNotDelivered(failure.failureClass, failure.sessionClosed) == AfterMail::Next)
        ReportKeptUnwarned(IdOf(path), last);
}

void DeliveryRun::ReportKeptUnwarned(const std::string& id, const LastFailure& last) const
{
    m_context.log.ReportFailure("account '" + AccountName() + "': mail " + id + " kept in the queue: " + last.cause +
                                "; no warning mail about it reached the postmaster");
}

// What failed, in one line: the server and why its session broke, else the failure's own text
// without the "mail file: <path>" line before it (the failure line names the mail).
std::string DeliveryRun::CauseOf(ReplyClass failureClass, const std::string& text) const
{
    if (failureClass == ReplyClass::BrokenConnection)
        return m_client.SessionBreak();
    const std::size_t lineEnd = text.find('\n');
    const bool namesTheFile = text.starts_with("mail file: ") && lineEnd != std::string::npos;
    // A server's reply ends with its line break.
    return util::Trim(namesTheFile ? text.substr(lineEnd + 1) : text);
}

// True when the mail is kept in the queue.
bool DeliveryRun::KeepOrGiveUp(const std::string& path, const LastFailure& last)
{
    // A mail refused for now (4xx, a connection lost) is tried at every run for a day, with or
    // without statistics: greylisting servers refuse the first attempts for minutes. The retry
    // gate counts refusals for good (5xx) only.
    const bool kept = last.failureClass == ReplyClass::PermanentFailure
                          ? m_context.reporting.IncrementRetries(IdOf(path), AccountName(), m_db)
                          : IsYoungerThanADay(path);
    if (kept) {
        Log("E-Mail is kept in delivery queue and will be sent on next Sorvane start: " + path);
        m_outcome = QueuedMailOutcome::Kept;
        return true;
    }
    GiveUp(path, last);
    return false;
}

void DeliveryRun::GiveUp(const std::string& path, const LastFailure& last)
{
    // The record goes first: a run killed after the move leaves none behind for a later mail
    // of the same ID.
    ForgetRecordOf(path);
    m_context.reporting.SetMailStatus(IdOf(path), AccountName(), MailStatusFailed, m_db);
    // When neither the move nor the rename to ".bad" succeeded, the mail is still queued and
    // the next run meets it again.
    const BadEmailsMove moved = MoveToBadEmails(path, m_context.log, m_context.fileIo);
    m_outcome = moved.LeftTheQueue() ? QueuedMailOutcome::GivenUp : QueuedMailOutcome::Kept;
    const bool warned = !last.warnedCause.empty() && Warn(GivenUpWarning(IdOf(path), last, moved));
    // A mail refused for good is told by its warning mail; any other give-up, and one no warning
    // mail told of (the server sends none, or none went), is a failure of the run.
    if (last.failureClass != ReplyClass::PermanentFailure || !warned)
        ReportGivenUp(IdOf(path), last, moved, warned);
}

// The run's failure line of a given-up mail; its steps are in the send log already.
void DeliveryRun::ReportGivenUp(const std::string& id, const LastFailure& last, const BadEmailsMove& moved,
                                bool warned) const
{
    std::string text = "account '" + AccountName() + "': " + GivenUpText(id, last.failureClass, last.cause);
    if (!warned)
        text += "; no warning mail about it reached the postmaster";
    m_context.log.ReportFailure(text + WhereItLies(moved));
}

bool DeliveryRun::IsYoungerThanADay(const std::string& path) const
{
    const platform::TimePoint now = m_context.clock.Now();
    return now - FirstRefusedForNow(path, now, m_context.fileIo) < kKeepRefusedForNowFor;
}

}  // namespace

std::string WaitingMailsText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " mail waits" : " mails wait");
}

void ReportMailsWithoutServer(EngineContext& context)
{
    std::set<std::string> folders;
    std::size_t waiting = 0;
    for (const auto& account : context.config.m_accounts) {
        const AccountSpool spool = AccountSpool::Of(*account, context.dataFolder);
        // A folder two accounts share counts once; a mail a killed run left under its check
        // name waits as well.
        if (folders.insert(spool.Folder()).second)
            waiting += spool.QueuedMails().size() + spool.MailsLeftUnderCheckName().size();
    }
    if (waiting == 0)
        return;
    const std::string text = "no SMTP server configured; " + WaitingMailsText(waiting);
    LogSend(context.log, text, LogLevelError);
    context.log.ReportFailure(text);
}

void sendallmails(EngineContext& context)
{
    DeliveryRun run(context);
    run.Run();
}

QueuedMailOutcome DeliverQueuedMail(EngineContext& context, CAccounts& account, const std::string& path,
                                    DbConnection database)
{
    DeliveryRun run(context, std::move(database));
    return run.DeliverOne(account, path);
}
