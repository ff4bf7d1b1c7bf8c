/*
 * Builds the support report mail and hands it to the SMTP submission code, then turns the outcome
 * into Sent, NotSent or NotConfirmed. RouteFromConfig fills the server access from the default
 * SMTP server. When that gives no host, MxHostOf asks DNS for the support address's mail
 * exchanger. SendSupportReportMail composes a multipart/mixed message from the text body and one
 * attachment. It gives SmtpSubmission a SizeFittedMessage, which may replace the body with a
 * fitted one just before sending, and a SupportReportWording, which writes the send log line for
 * each outcome. Both hold references to the message, route and connection, so all of these must
 * outlive Submit.
 */
#include "support/SupportReportMail.h"

#include "config/CMasterConfig.h"
#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "mime/CSMTPMessage.h"
#include "net/CReplyReader.h"
#include "net/CSMTPException.h"
#include "smtp/SmtpSubmission.h"
#include "util/CUtility.h"

namespace support {

namespace {

// Joined into the X-Mailer header in SendSupportReportMail; nothing else in this file reads it.
constexpr const char* kProductName = "Telmora Sorvane 10";

// Where and how the mail leaves: the default server's settings, or none at all (port 25, no
// authentication, no TLS) when there is no default server.
SmtpServerAccess RouteFromConfig(const CMasterConfig& config, const SupportContext& context)
{
    // Left with an empty host when there is no default server, and SendSupportReportMail takes
    // that empty host as the cue to look up the mail exchanger.
    SmtpServerAccess route;
    if (const CSMTPConfig* server = config.GetDefaultSMTPServer()) {
        // Host and port come through EndpointOf rather than from the raw fields; an empty host
        // here still leads to the MX lookup.
        const SmtpEndpoint endpoint = EndpointOf(*server);
        route.host = endpoint.host;
        route.port = endpoint.port;
        route.authMethod = server->AuthMethod;
        route.user = server->User;
        route.password = server->Pass;
        // UseSSL is stored as a number; any non-zero value turns TLS on.
        route.useSSL = server->UseSSL != 0;
        route.pinnedFingerprint = server->m_strPinnedFingerprint;
    }
    // Some old files keep no port; SMTP's own is meant.
    if (route.port < 1)
        route.port = 25;
    // These settings apply with or without a default server: the per-wait time-out, EHLO always
    // (so the SIZE extension is seen even without authentication), and an absolute end for the
    // whole session.
    route.timeout = context.timeout;
    route.extendedHello = true;
    // sessionEnd is fixed here, so the MX lookup and the SMTP session share one budget of
    // sessionLimit, measured from this call.
    route.sessionEnd = std::chrono::steady_clock::now() + context.sessionLimit;
    return route;
}

// Asks DNS, through the context's DNS server, for the mail exchanger of the support address; an
// empty result makes the caller return NotSent. The wait is bounded through WaitUntilEnd from the
// per-wait time-out and the session end set in RouteFromConfig.
std::string MxHostOf(const SupportContext& context, const SmtpServerAccess& route)
{
    const CLogging& log = *context.log;
    // The lambda forwards lookup messages to the old-style log; it captures the log by reference,
    // and the log comes from the context for the whole call.
    return CUtility::GetMXServer(
        context.supportAddress,
        [&log](int level, int kind, std::string_view text) { log.WriteOldLogEntry(level, kind, text); },
        platform::DnsOptions{context.dnsServer, kvEmailFramework::WaitUntilEnd(context.timeout, route.sessionEnd)});
}

// Prefers the exception's own message and falls back to the server's response when that message is
// empty, so the log line still carries the server's words when the client had no text.
std::string FailureText(const CSMTPException& failure)
{
    std::string text = failure.GetErrorMessage();
    return text.empty() ? failure.Response() : text;
}

// The report mail's lines, to the send log.
class SupportReportWording : public SubmissionWording {
public:
    // Holds only references, so every object passed in must outlive the submission;
    // SendSupportReportMail keeps them all as locals around Submit.
    SupportReportWording(const CLogging& log, const SupportContext& context, const CSMTPMessage& message,
                         const SmtpServerAccess& route, const CSMTPConnection& connection)
        : m_log(log), m_context(context), m_message(message), m_route(route), m_connection(connection)
    {
    }
    void NotConnected(const CSMTPConnection& connection) override
    {
        Log("Failed to connect to email server : " + connection.GetLastCommandResponse());
    }
    void Refused(const CSMTPConnection& connection) override
    {
        // When the end of data went unanswered, LoggedNotConfirmed writes the "not confirmed" line
        // instead, so only one line is logged for this refusal.
        if (!LoggedNotConfirmed())
            Log("Failed to send the SMTP message, error: " + connection.GetLastCommandResponse());
    }
    void Accepted(const CSMTPConnection& /*connection*/) override
    {
        // Names the route actually used, which may be the looked-up mail exchanger rather than a
        // configured server, and the sender taken from the message.
        Log("Support Report E-Mail successfully sent to " + m_context.supportAddress + " from " +
            m_message.m_From.m_sEmailAddress + " with server " + m_route.host + " on port " +
            std::to_string(m_route.port));
    }
    void Failed(const CSMTPException& failure) override
    {
        if (!LoggedNotConfirmed())
            Log("Failed to send the SMTP message, error: " + FailureText(failure));
    }
    // Some servers refuse QUIT after 250; the mail is already accepted.
    void QuitFailed(const CSMTPException& failure, bool mailAccepted) override
    {
        // When the mail was not accepted, nothing is logged here; only a QUIT failure after the
        // server took the mail is reported.
        if (mailAccepted)
            Log("Support Report E-Mail was accepted; ending the session failed: " + FailureText(failure));
    }

private:
    void Log(const std::string& text) const { m_log.WriteOldLogEntry(LogLevelNormal, LogKindSend, text); }
    // The server had the whole report and did not say what became of it.
    bool LoggedNotConfirmed() const
    {
        // True only when the whole message went out and no reply to its end arrived;
        // SendSupportReportMail applies the same test to return NotConfirmed.
        if (!m_connection.EndOfDataUnanswered())
            return false;
        Log("Support Report E-Mail not confirmed: the report may have arrived (" + m_connection.BreakReason() + ")");
        return true;
    }

    const CLogging& m_log;
    const SupportContext& m_context;
    const CSMTPMessage& m_message;
    const SmtpServerAccess& m_route;
    const CSMTPConnection& m_connection;
};

// The report mail, fitted to the size limit the server announced before it goes.
class SizeFittedMessage : public SmtpMessageSource {
public:
    // Keeps references to the caller's fit function and to the message, whose text body it may
    // replace before sending.
    SizeFittedMessage(CSMTPMessage& message, const FitToSizeLimit& fit) : m_message(message), m_fit(fit) {}
    bool SendOver(CSMTPConnection& connection) const override
    {
        // Fitting happens only when the server announced a SIZE limit and a fit function was
        // given; otherwise the message goes as composed. Example: with an announced limit of
        // 1000000 and a fit that returns a shorter text, that text becomes the body and the
        // message is then sent.
        if (const auto limit = connection.AnnouncedSizeLimit(); limit && m_fit) {
            std::optional<std::string> body = m_fit(*limit);
            // No text means nothing of the report fits the limit, so false is returned and nothing
            // is sent.
            if (!body)
                return false;
            m_message.SetTextBody(*body);
        }
        return connection.SendMessage(m_message);
    }

private:
    CSMTPMessage& m_message;
    const FitToSizeLimit& m_fit;
};

}  // namespace

// Returns NotSent before connecting when no host can be found, the sender is empty or the
// attachment file is missing; otherwise the submission's outcome decides.
ReportMailResult SendSupportReportMail(const CMasterConfig& config, const SupportContext& context,
                                       const std::string& subject, const std::string& sender, const std::string& body,
                                       const std::string& attachmentPath, const FitToSizeLimit& fitToSizeLimit)
{
    const CLogging& log = *context.log;
    SmtpServerAccess route = RouteFromConfig(config, context);
    // An empty host means no default server, or one without a host; the support address's mail
    // exchanger is used instead.
    if (route.host.empty())
        route.host = MxHostOf(context, route);
    if (route.host.empty() || sender.empty())
        return ReportMailResult::NotSent;

    CSMTPMessage message(*context.clock);
    message.m_From = CSMTPAddress(sender);
    message.AddRecipient(CSMTPAddress(context.supportAddress));
    message.m_sSubject = subject;
    message.SetTextBody(body);
    // A missing report file stops the send here, before any SMTP connection is opened.
    if (!CUtility::FileExists(attachmentPath)) {
        log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "Attachment File Not found " + attachmentPath);
        return ReportMailResult::NotSent;
    }
    log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "Add single Attachment " + attachmentPath);
    // One part for the one path: AddAttachments would split a folder name holding ',' or ';'.
    CSMTPBodyPart attachment;
    attachment.SetAttachment(attachmentPath);
    message.MakeMultipartMixed();
    message.m_RootPart.AddChildBodyPart(attachment);
    message.m_sXMailer = std::string("Telmora ") + kProductName + " Version: " + context.productTitle;

    // The connection lives inside the submission, and the wording reads it during and after
    // Submit, so the wording is built after the submission and both stay in scope until the result
    // is known.
    SmtpSubmission submission(log, context.computerName, context.dnsDomain);
    SupportReportWording wording(log, context, message, route, submission.Connection());
    // SizeFittedMessage is a temporary that lives until the end of this full expression, which is
    // long enough for Submit.
    if (submission.Submit(route, SizeFittedMessage(message, fitToSizeLimit), wording) == SubmissionResult::Accepted)
        return ReportMailResult::Sent;
    // Any outcome other than Accepted is NotConfirmed when the server had the whole mail and never
    // answered its end, because the mail may have arrived; otherwise it is NotSent.
    return submission.Connection().EndOfDataUnanswered() ? ReportMailResult::NotConfirmed : ReportMailResult::NotSent;
}

}  // namespace support
