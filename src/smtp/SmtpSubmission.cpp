/*
 * Maps server records to session settings and labels, words why a session did not open, and drives
 * one submission. Connect copies the access onto the reused CSMTPConnection and records
 * WhyNotOpened; Submit sends through the message source, tells each outcome to the wording, then
 * Close sends QUIT. Open turns exceptions into Failure values, Submit into Failed hook calls.
 */
#include "smtp/SmtpSubmission.h"

#include "logging/CLogging.h"
#include "mime/CSMTPMessage.h"
#include "net/CSMTPException.h"
#include "util/Text.h"

// Credentials are blanked when the record does not log in; Timeout is in seconds, so 30 becomes
// 30000 ms. Session end, QUIT waiting and extended hello keep their defaults.
SmtpServerAccess AccessOf(const CSMTPConfig& server)
{
    const SmtpEndpoint endpoint = EndpointOf(server);
    const bool login = server.AuthMethod != SmtpAuthNone;
    SmtpServerAccess access;
    access.host = endpoint.host;
    access.port = endpoint.port;
    access.authMethod = server.AuthMethod;
    access.user = login ? server.User : std::string();
    access.password = login ? server.Pass : std::string();
    access.useSSL = server.UseSSL != 0;
    access.pinnedFingerprint = server.m_strPinnedFingerprint;
    access.timeout = std::chrono::seconds(server.Timeout);
    return access;
}

std::string ServerLabel(const CSMTPConfig& server)
{
    const SmtpEndpoint endpoint = EndpointOf(server);
    // Name "mail" at mail.example.test:25 gives "SMTP server 'mail' (mail.example.test:25)".
    return "SMTP server '" + server.Name + "' (" + endpoint.host + ":" + std::to_string(endpoint.port) + ")";
}

std::string NotOpenedCause(const CSMTPConnection& connection, const platform::Failure& failure)
{
    // A refusing reply ("421 4.3.2 busy") ends with its line break; the line does not.
    const std::string reply = util::Trim(failure.text);
    const bool broke = connection.BreakKind() != SmtpBreak::None;
    switch (connection.Stage()) {
    case SmtpSessionStage::Connecting:
    case SmtpSessionStage::Ready:
        break;
    case SmtpSessionStage::Greeting:
        // The reason names the wait: "no greeting within 60 s".
        if (connection.BreakKind() == SmtpBreak::ReplyTimedOut)
            return connection.BreakReason();
        // A greeting that began and then broke (too slow, out of the protocol) came from a
        // server that was reached; one closed before any of it is told as unreachable below.
        if (broke && !connection.GetLastCommandResponse().empty())
            return "session broken: " + connection.BreakReason();
        break;
    case SmtpSessionStage::Hello:
    case SmtpSessionStage::Login:
        // A code the helper counts as unavailable (a 421 after the greeting) means the server
        // closed the session.
        if (kvEmailFramework::IsSmtpServerUnavailable(connection.GetLastReplyCode()))
            return "closed the session: " + reply;
        // Unavailable codes come first, then breaks; only then does a Login stage split on the
        // code: 535 gives "log-in refused: 535 ...", a code below 400 points to the send log.
        if (broke)
            return "session broken: " + connection.BreakReason();
        // A log-in that failed without a refusal (no method to log in with) is told in the send log.
        if (connection.Stage() == SmtpSessionStage::Login)
            return connection.GetLastReplyCode() >= 400 ? "log-in refused: " + reply
                                                          : "log-in failed, the send log says why";
        // Only a Hello-stage refusal that was neither unavailable nor a break reaches here.
        return "refused the session: " + reply;
    }
    // A server that closed the connection sent no reply to quote: the break names it.
    return "unreachable: " + (reply.empty() && broke ? connection.BreakReason() : reply);
}

void LoggedWording::Write(const std::string& prefix, const std::string& detail) const
{
    // An empty prefix silences that outcome, so a caller can leave any line out.
    if (!prefix.empty())
        m_log.WriteOldLogEntry(LogLevelNormal, m_lines.logKind, prefix + detail);
}

void LoggedWording::NotConnected(const CSMTPConnection& connection)
{
    Write(m_lines.notConnected, connection.GetLastCommandResponse());
}

void LoggedWording::Refused(const CSMTPConnection& connection)
{
    Write(m_lines.notSent, connection.GetLastCommandResponse());
}

// Uses the notSent prefix, so an exception while sending reads like a refusal.
void LoggedWording::Failed(const CSMTPException& failure) { Write(m_lines.notSent, failure.Response()); }

void LoggedWording::QuitFailed(const CSMTPException& failure, bool mailAccepted)
{
    // Before acceptance the refusal line already told the outcome, so a QUIT failure is not
    // written.
    if (mailAccepted)
        Write(m_lines.quitFailedAfterAcceptance, failure.Response());
}

bool ComposedMessage::SendOver(CSMTPConnection& connection) const { return connection.SendMessage(m_message); }

SmtpSubmission::SmtpSubmission(const CLogging& log, std::string computerName, std::string dnsDomain)
    : m_connection(log, std::move(computerName), std::move(dnsDomain))
{
}

namespace {

platform::Failure FailureOf(const CSMTPException& failure)
{
    return platform::ReplyFailure(failure.Class(), failure.ResultCode(), failure.ResponseOrMessage());
}

}  // namespace

platform::Result<void> SmtpSubmission::Open(const SmtpServerAccess& server)
{
    // Ready gives Ok; a thrown CSMTPException becomes a Failure with its class, code and response;
    // a plain false returns the connection's last refusing reply.
    try {
        if (Connect(server))
            return {};
    } catch (const CSMTPException& failure) {
        return FailureOf(failure);
    }
    return m_connection.LastReplyFailure();
}

bool SmtpSubmission::Connect(const SmtpServerAccess& server)
{
    // Cleared first so WhyNotOpened describes only this attempt.
    m_whyNotOpened.clear();
    // The connection is reused across sessions, so each setting is copied before every Connect.
    m_connection.m_dwTimeout = server.timeout;
    m_connection.m_strPinnedFingerprint = server.pinnedFingerprint;
    m_connection.m_bAwaitQuitReply = server.awaitQuitReply;
    m_connection.m_bExtendedHello = server.extendedHello;
    m_connection.m_sessionEnd = server.sessionEnd;
    try {
        if (m_connection.Connect(server.host, server.authMethod, server.user, server.password, server.port,
                                 server.useSSL))
            return true;
    } catch (const CSMTPException& failure) {
        // The cause is recorded before rethrowing so callers of Open and Submit can still read it.
        m_whyNotOpened = NotOpenedCause(m_connection, FailureOf(failure));
        throw;
    }
    m_whyNotOpened = NotOpenedCause(m_connection, m_connection.LastReplyFailure());
    return false;
}

void SmtpSubmission::Close(SubmissionWording& wording, bool mailAccepted)
{
    // Without an open session there is nothing to QUIT.
    if (!m_connection.m_bConnected)
        return;
    try {
        m_connection.Disconnect();
    } catch (const CSMTPException& failure) {
        wording.QuitFailed(failure, mailAccepted);
    }
}

void SmtpSubmission::CloseQuietly() noexcept
{
    try {
        m_connection.Disconnect();
    } catch (const CSMTPException&) {
        // The failure that ended the submission is the one reported.
    }
}

SubmissionResult SmtpSubmission::Submit(const SmtpServerAccess& server, const SmtpMessageSource& message,
                                        SubmissionWording& wording)
{
    bool accepted = false;
    try {
        if (!Connect(server)) {
            wording.NotConnected(m_connection);
            return SubmissionResult::NotConnected;
        }
        accepted = message.SendOver(m_connection);
    } catch (const CSMTPException& failure) {
        // The hook runs while the connection still holds the failing state; then the session ends
        // without reporting its QUIT.
        wording.Failed(failure);
        CloseQuietly();
        return SubmissionResult::Failed;
    }
    // These hooks run before QUIT so they read the reply to the mail, not to QUIT.
    if (accepted)
        wording.Accepted(m_connection);
    else
        wording.Refused(m_connection);
    // Passing accepted lets QuitFailed decide whether the failure matters after a sent mail.
    Close(wording, accepted);
    return accepted ? SubmissionResult::Accepted : SubmissionResult::Refused;
}
