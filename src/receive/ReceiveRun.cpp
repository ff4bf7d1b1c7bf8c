#include "receive/ReceiveRun.h"

#include <new>

#include "engine/WarningMail.h"
#include "net/CPOP3Exception.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/FormatText.h"

namespace {

bool IsImapType(int servertype) { return servertype == ServerTypeImap || servertype == ServerTypeSimap; }
bool IsPop3Type(int servertype) { return servertype == ServerTypePop3 || servertype == ServerTypeSpop3; }
bool IsTlsType(int servertype) { return servertype == ServerTypeSpop3 || servertype == ServerTypeSimap; }

}  // namespace

void ReceiveMailsOfAccount(CAccounts& account, EngineContext& context, ReceiveFigures* figures)
{
    ReceiveRun run(account, context);
    run.Run();
    if (figures)
        *figures = run.Figures();
}

ReceiveRun::ReceiveRun(CAccounts& account, EngineContext& context)
    : m_account(account),
      m_context(context),
      m_kind(IsImapType(account.servertype) ? MailboxKind::Imap : MailboxKind::Pop3),
      m_spool(AccountSpool::Of(account, context.dataFolder, context.fileIo))
{
}

void ReceiveRun::Run()
{
    if (WaitsForSpamLists())
        return;
    LoadScheduledDeletingFile();
    Log(FormatText("Receiving Mails of Account: %s", m_account.m_strName.c_str()));
    m_stopwatch.Start();
    m_ownConnection = std::make_unique<CPOP3Connection>(m_context.log);
    m_connection = m_ownConnection.get();
    m_connection->m_dwTimeout = std::chrono::milliseconds(static_cast<long long>(m_account.timeout) * 1000);
    m_connection->m_strPinnedFingerprint = m_account.m_strPinnedFingerprint;
    m_connection->m_nMailSizeKBCopy = m_context.config.m_nMailSizeKB;

    if (auto connected = Connect(); !connected) {
        HandleConnectionFailure(connected.Error());
        return;
    }
    PrepareAccountFolder();
    m_runTime = m_context.clock.Now();
    if (!ReceiveConnected())
        return;
    Disconnect();
    SaveScheduledDeletingFile();
    LogEndOfRun();
}

// Which mails a rule keeps on the server cannot be told without its list: none is received, and
// none is deleted there, until the file can be read.
bool ReceiveRun::WaitsForSpamLists()
{
    const CMasterConfig& config = m_context.config;
    if (config.m_spamListsFault.empty() || !config.HeaderRulesUseSpamLists())
        return false;
    Log(FormatText("account %s: not received, a rule that keeps mails on the server needs %s",
                   m_account.m_strName.c_str(), config.m_spamListsFault.c_str()));
    m_context.spamListsHold->used = true;
    m_context.spamListsHold->accountsNotReceived.push_back(m_account.m_strName);
    return true;
}

void ReceiveRun::LogEndOfRun()
{
    if (m_sessionFailure.empty()) {
        Log(FormatText("\n : %s\n", platform::LoadString(string_id::kPullingDone).c_str()));
        return;
    }
    Log(FormatText("account %s: pulling was not completed: %s", m_account.m_strName.c_str(),
                   m_sessionFailure.c_str()));
    // A run that already named its failure to the admin adds no second line.
    if (!m_failureReported)
        ReportFailure("pulling was not completed: " + m_sessionFailure);
}

void ReceiveRun::NoteSessionFailure(const std::string& text)
{
    if (m_sessionFailure.empty())
        m_sessionFailure = text.empty() ? "the session with the server ended early" : text;
}

platform::Result<void> ReceiveRun::Connect()
{
    if (m_account.m_POPHOST.empty() || m_account.m_UID.empty() || m_account.m_PWD.empty())
        return platform::PermanentFailure("Hostname / Username / Password is empty");
    // No connection was tried, so there is no cause to name.
    if (!IsPop3Type(m_account.servertype) && !IsImapType(m_account.servertype))
        return platform::PermanentFailure("");
    return m_connection->TryConnect(m_account.m_POPHOST, m_account.port, m_account.m_UID, m_account.m_PWD,
                                    IsTlsType(m_account.servertype), false, Protocol());
}

void ReceiveRun::HandleConnectionFailure(const platform::Failure& failure)
{
    Log(platform::LoadString(string_id::kConnectFailed));
    m_context.log.WriteTransferLog(m_account.m_POPHOST, m_account.datadir, TransferReceive, 0, "", "", 400);
    Log(FormatText("!!! connect time %f sec. !!!!", SecondsSinceStart()), LogKindTiming);
    ReportFailure(FormatText("%s:%d: %s", m_account.m_POPHOST.c_str(), m_account.port, failure.text.c_str()));
    if (!WarningGateOpen())
        return;
    Warn("Connection error", FormatText("Error on connecting to server %s - %s", m_account.m_POPHOST.c_str(),
                                        failure.text.c_str()));
}

void ReceiveRun::PrepareAccountFolder()
{
    // A failure to create it shows at the first mail stored.
    (void)m_spool.EnsureFolder();
    // A run killed while writing a mail left its temporary file; the mail is still on the server.
    for (const std::string& name : m_spool.RemoveUnfinishedFiles())
        Log(FormatText("account %s: removed the unfinished mail file %s of an earlier run",
                       m_account.m_strName.c_str(), name.c_str()));
}

bool ReceiveRun::ReceiveConnected()
{
    // The shared session goes back on every path out of here, a failure included, so the next
    // account's run opens a fresh one.
    struct SessionRelease {
        ReceiveRun& run;
        bool opened = false;
        ~SessionRelease()
        {
            if (opened)
                run.m_context.reporting.CloseDBConnection();
            run.m_database.reset();
        }
    } release{*this};
    try {
        m_headerRules = m_context.config.HasActiveHeaderRules() != 0;
        if (m_context.reporting.m_bEnabled) {
            m_database = m_context.reporting.OpenDBConnection();
            release.opened = true;
        }
        ReceiveMailbox();
    } catch (const std::bad_alloc&) {
        // Out of memory: nothing more is attempted, the connection closes without log-out.
        const std::string text = "receiving stopped: out of memory; the mails not yet received stay on the server";
        Log(FormatText("account %s: %s", m_account.m_strName.c_str(), text.c_str()));
        ReportFailure(text);
        return false;
    } catch (const DatabaseUnanswered& unanswered) {
        // Guessing "new" would receive a mail a second time or delete one unread. The database
        // reported itself on standard error; the next run that reaches it goes on from here.
        Log(FormatText("account %s: receiving stopped, the statistics database %s did not answer: %s",
                       m_account.m_strName.c_str(), m_context.reporting.DatabaseName().c_str(), unanswered.what()));
        NoteSessionFailure(FormatText("the statistics database did not answer: %s", unanswered.what()));
        m_failureReported = true;
    } catch (const std::exception& error) {
        Log(FormatText("Mail receive exception. %s", error.what()));
        const std::string cause = FailureCause(error);
        NoteSessionFailure(cause);
        ReportFailure(FormatText("receive stopped: %s", cause.c_str()));
    }
    return true;
}

void ReceiveRun::ReceiveMailbox()
{
    LoadPendingDeletions();
    if (m_kind == MailboxKind::Imap)
        ReceiveImap();
    else
        ReceivePop3();
}

void ReceiveRun::Disconnect()
{
    // The listing is gone once the session is closed.
    const auto listed = ListedMailIds();
    try {
        m_connection->Disconnect(Protocol(), true);
    } catch (const CPOP3Exception& failure) {
        // No closing command was sent (the session was out of step) or the server refused it:
        // its deletions did not happen, and their records stay.
        NoteSessionFailure(failure.GetErrorMessage());
        return;
    }
    ConfirmDeletions(listed);
}

void ReceiveRun::LoadScheduledDeletingFile()
{
    if (m_context.config.UseDatabase)
        return;
    m_context.config.LoadScheduledDeletingXML({m_context.log, m_context.programFolder, m_context.clock});
    // The mails stay on the server as the account asks; none gets a date, so the next run that
    // reads the file schedules them then, and none is deleted on a date no one could read.
    if (ScheduleListUnusable() && m_account.leavemail && m_account.usescheduleddeleting)
        Log(FormatText("account %s: no mail is scheduled or deleted by the scheduled-deleting file in this run: %s",
                       m_account.m_strName.c_str(), m_context.config.m_scheduledDeletingFault.c_str()));
}

bool ReceiveRun::ScheduleListUnusable() const
{
    return !m_context.config.UseDatabase && !m_context.config.m_scheduledDeletingFault.empty();
}

bool ReceiveRun::SaveScheduledDeletingFile()
{
    if (m_context.config.UseDatabase)
        return true;
    // Nothing was scheduled or marked in it; the file stays as it is (its fault is logged).
    if (ScheduleListUnusable())
        return false;
    auto saved = m_context.config.SaveScheduledDeletingXML({m_context.log, m_context.programFolder, m_context.clock});
    if (!saved)
        Log(FormatText("account %s: the scheduled-deleting file was not saved: %s", m_account.m_strName.c_str(),
                       saved.Error().text.c_str()));
    return static_cast<bool>(saved);
}

bool ReceiveRun::WarningGateOpen()
{
    const auto& servers = m_context.config.m_smtpServers;
    const int index = m_account.GetSMTPServerIndex(servers);
    if (index < 0 || index >= static_cast<int>(servers.size()))
        return false;
    const CSMTPConfig& server = servers[static_cast<std::size_t>(index)];
    return server.SendNotificationsToPM && server.POP3;
}

void ReceiveRun::Warn(const std::string& subject, const std::string& firstText)
{
    if (WarningGateOpen())
        SendWarningEmail(m_context, "", subject, WarningReceive, firstText, "", &m_account);
}

void ReceiveRun::Log(const std::string& text, int kind) const
{
    m_context.log.WriteOldLogEntry(LogLevelNormal, kind, text, 0);
}

void ReceiveRun::ReportFailure(const std::string& cause)
{
    m_failureReported = true;
    m_context.log.ReportFailure("account '" + m_account.m_strName + "': " + cause);
}

double ReceiveRun::SecondsSinceStart()
{
    m_stopwatch.Stop();
    return m_stopwatch.GetElapsedSeconds();
}

int ReceiveRun::Protocol() const
{
    return m_kind == MailboxKind::Imap ? MailboxProtocolIMAP : MailboxProtocolPOP3;
}
