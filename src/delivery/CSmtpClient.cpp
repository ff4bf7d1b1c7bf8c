// CSmtpClient: connecting to the account's server and preparing one mail (extraction, parse,
// sender, recipients, routing) before the transaction of CSmtpClientTransfer.cpp.
#include "delivery/CSmtpClient.h"

#include <cstdlib>

#include "delivery/DeliveryLog.h"
#include "delivery/RecipientDetermination.h"
#include "delivery/RoutingRules.h"
#include "engine/PreparsedHeaders.h"
#include "engine/WarningMail.h"
#include "net/CSMTPException.h"
#include "spool/AccountSpool.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace {

using kvSpamScanFramework::CMessage;

// Places the separator only between items, so {"a", "b"} with ", " gives "a, b" and an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

}  // namespace

// m_connection binds to the submission's connection. This works only because m_submission is
// declared, and so built, before m_connection.
CSmtpClient::CSmtpClient(EngineContext& context)
    : m_context(context), m_submission(context.log, context.computerName, context.config.m_strDnsDomain),
      m_connection(m_submission.Connection())
{
}

CSmtpClient::~CSmtpClient() = default;

// Looks the account's server up in the configured list on every call. m_pAccount must be set. The
// pointer goes into the configuration's vector, so it holds only while that vector is not resized.
CSMTPConfig* CSmtpClient::Server()
{
    const int index = m_pAccount->GetSMTPServerIndex(m_context.config.m_smtpServers);
    return index < 0 ? nullptr : &m_context.config.m_smtpServers[static_cast<size_t>(index)];
}

// Reuses the non-const lookup so both overloads resolve the server the same way.
const CSMTPConfig* CSmtpClient::Server() const { return const_cast<CSmtpClient*>(this)->Server(); }

std::optional<DeliveryFailure> CSmtpClient::Connect()
{
    // A session still open is ended with QUIT first, so a reconnect never keeps two sessions.
    if (m_submission.IsOpen())
        DisconnectQuietly();
    // Cleared so a cause left from an earlier attempt is not shown for this one.
    m_whyNotOpened.clear();
    // Recorded even when there is no account (-1), because DisconnectQuietly and the run's stop
    // record key the server by this index.
    m_sessionServer = m_pAccount ? m_pAccount->GetSMTPServerIndex(m_context.config.m_smtpServers) : -1;
    CSMTPConfig* server = m_pAccount ? Server() : nullptr;
    if (server == nullptr) {
        m_whyNotConnected = "account '" + (m_pAccount ? m_pAccount->m_strName : std::string()) + "': no SMTP server";
        // A missing server and a missing account both end here; the cause is also left in
        // m_whyNotConnected.
        return DeliveryFailure::LogLine("invalid default smtp server index: -1 >= " +
                               std::to_string(m_context.config.m_smtpServers.size()));
    }
    if (server->Host.empty()) {
        m_whyNotConnected = "SMTP server '" + server->Name + "': no host name";
        // No host means no session is tried, so m_whyNotOpened stays empty.
        return DeliveryFailure::LogLine({});
    }
    SmtpServerAccess access = AccessOf(*server);
    // The record takes the port a "host:port" host names; the failure lines show it.
    server->Port = access.port;
    m_serverShown = ServerLabel(*server);
    // The run's record decides whether QUIT to this server waits for its answer.
    access.awaitQuitReply = m_context.smtpStops->AwaitsQuitReply(m_sessionServer);
    const platform::Result<void> opened = m_submission.Open(access);
    if (opened) {
        LogSend(m_context.log, "SMTP Connected");
        return std::nullopt;
    }
    const std::string& reply = opened.Error().text;
    m_whyNotOpened = m_submission.WhyNotOpened();
    m_whyNotConnected = m_serverShown + " " + m_whyNotOpened;
    // Closes what the failed open may have left, such as a session greeted but refused at log-in.
    DisconnectQuietly();
    // The postmaster hears of an unreachable server whatever the server's notification switches.
    // A server that said nothing (no greeting) is told by the cause.
    DeliveryFailure failure = DeliveryFailure::LogLine("SMTP Host: " + access.host + ":" + std::to_string(server->Port) +
                                                       "\r\nError: " + (reply.empty() ? m_whyNotOpened : reply));
    // Set without checking NotifiesPostmaster, unlike Fail, so an unreachable server is always
    // reported.
    failure.warningText = failure.text;
    return failure;
}

// A refusing reply ("421 4.3.2 closing") ends with its line break; the failure lines do not.
std::string CSmtpClient::ClosedLine(const std::string& reply) const
{
    return m_serverShown + " closed the session: " + util::Trim(reply);
}

std::string CSmtpClient::SessionBreak() const
{
    // Only meaningful after a failure marked BrokenConnection; BreakReason comes from the shared
    // connection.
    return m_serverShown + " session broken: " + m_connection.BreakReason();
}

namespace {

// Some servers refuse or drop QUIT after the mail was accepted; the outcome stands.
class QuitWording : public SubmissionWording {
public:
    explicit QuitWording(const CLogging& log) : m_log(log) {}
    // Only logs and never rethrows, so Close finishes and the mail's outcome is kept whatever QUIT
    // brought.
    void QuitFailed(const CSMTPException& error, bool /*mailAccepted*/) override
    {
        LogSend(m_log, "QUIT not accepted: " + error.Response(), LogLevelError);
    }

private:
    const CLogging& m_log;
};

}  // namespace

void CSmtpClient::DisconnectQuietly()
{
    // QuitEnded is told whether QUIT went unanswered; it returns a line to log, or empty for
    // nothing.
    SmtpServerStops& stops = *m_context.smtpStops;
    // A warning mail sent while this session was open may have met the server's silence at
    // its QUIT since.
    m_connection.m_bAwaitQuitReply = stops.AwaitsQuitReply(m_sessionServer);
    QuitWording wording(m_context.log);
    m_submission.Close(wording, true);
    const std::string quit = stops.QuitEnded(m_sessionServer, m_serverShown, m_connection.UnansweredQuit());
    if (!quit.empty())
        LogSend(m_context.log, quit);
}

// The refused recipients and extraction notice belong to one mail and are reset here, so Delivered
// never reports a previous mail's.
CSmtpClient::Prepared CSmtpClient::PrepareMail(std::string& path)
{
    m_refusedRecipients.clear();
    m_extractionNotice.clear();
    LogSend(m_context.log, "Processing email " + path + " ");
    if (!m_submission.IsOpen())
        return DeliveryFailure::LogLine("SendMessageFromFile, is not connected");
    // An empty path is only logged; Prepare still tries it, and loading it then fails as hopeless.
    if (path.empty())
        LogSend(m_context.log, "SendMessageFromFile, filename is empty");
    if (m_pAccount == nullptr)
        return DeliveryFailure::LogLine("no account active");
    return Prepare(path);
}

std::optional<DeliveryFailure> CSmtpClient::Submit(const std::string& path, const Envelope& envelope)
{
    std::optional<DeliveryFailure> failure = Transfer(path, envelope);
    // An empty result means the server took the mail.
    if (!failure)
        return failure;
    failure->failureClass = kvEmailFramework::FailureClassOf(failure->failureClass);
    // m_whyClosed is only rewritten after a 421; otherwise it keeps whatever it held before.
    if (failure->sessionClosed)
        m_whyClosed = ClosedLine(m_connection.GetLastCommandResponse());
    return failure;
}

// Needs m_pAccount. m_refusedRecipients was filled by the transaction that Submit just ran.
void CSmtpClient::Delivered()
{
    WriteTransferLog(m_pAccount->m_POPHOST, m_pAccount->m_strName, 200);
    if (!m_refusedRecipients.empty())
        WarnRefusedRecipients();
}

CSmtpClient::Prepared CSmtpClient::Prepare(std::string& path)
{
    CMessage message(EnabledPreparsedHeaders(m_context.config), m_context.log);
    // The attachment pass runs before parsing. Each non-Done result returns before anything is
    // loaded or sent.
    if (m_context.config.ExtractAttachments != 0) {
        using kvSpamScanFramework::ExtractionResult;
        const kvSpamScanFramework::ExtractionOutcome extracted = ExtractAttachments(message, path);
        switch (extracted.result) {
        case ExtractionResult::Held:
            return MailHeld{"the attachment rule", {}};
        case ExtractionResult::Unfinished:
            return MailHeld{"the attachment pass", extracted.cause};
        case ExtractionResult::PastLimit:
            return PastParserLimit(path, extracted.cause);
        case ExtractionResult::Done:
            break;
        }
        // Loading and the later transfer then read the secured copy, not the spooled file.
        if (!extracted.securedPath.empty())
            path = extracted.securedPath;
    }
    // Reset before loading, so a load failure's transfer-log line carries size 0 and no sender
    // rather than the last mail's.
    m_mailSize = 0;
    m_senderText.clear();
    if (message.LoadFromFile(path) != 0) {
        DeliveryFailure failure = Fail({"LoadFromFile error '" + path + "'", LogLevelNormal, std::nullopt});
        // hopeless: the same file will fail the same way, so a later attempt cannot help.
        failure.hopeless = true;
        return failure;
    }
    m_mailSize = message.m_nSize;
    std::vector<std::string> recipientList;
    // For domain accounts, DetermineRecipients fills message.m_destinations, which RecipientsOf
    // reads next.
    if (m_pAccount->m_bDomainAccount != 0) {
        if (DetermineRecipients(&message, m_pAccount, m_context.log) != 0)
            for (const auto& destination : message.m_destinations)
                recipientList.push_back(destination.address);
        else
            LogSend(m_context.log, "no valid recipients found");
    }
    // Resolved again for each mail, since the account's server index can point nowhere.
    CSMTPConfig* server = Server();
    if (server == nullptr)
        return DeliveryFailure::LogLine("account has invalid smtp server index: -1 >= " +
                               std::to_string(m_context.config.m_smtpServers.size()));
    Envelope envelope;
    envelope.mailSize = m_mailSize;
    // The sender is settled first; a sender failure returns before any recipient is looked at.
    std::variant<std::string, DeliveryFailure> sender = SenderOf(message, *server);
    if (auto* failure = std::get_if<DeliveryFailure>(&sender))
        return std::move(*failure);
    envelope.sender = std::get<std::string>(sender);
    std::variant<std::vector<std::string>, DeliveryFailure> listed = RecipientsOf(message, *server);
    if (auto* failure = std::get_if<DeliveryFailure>(&listed))
        return std::move(*failure);
    // Never empty here: RecipientsOf either fails on an empty list or adds the postmaster, so
    // back() below has an element.
    const std::vector<std::string>* recipients = &std::get<std::vector<std::string>>(listed);
    for (const std::string& recipient : *recipients)
        envelope.recipients.emplace_back(recipient);
    LogSend(m_context.log, "valid recipients: " + Joined(*recipients, ", "));
    // Notices go out only when the pass made notice text, and before the routing rules can hold
    // the mail.
    if (!m_extractionNotice.empty())
        SendExtractionNotices(envelope.sender, *recipients);
    // The routing rules get the last listed recipient and the mail size; a false result holds the
    // mail with the envelope unsent.
    if (!ApplyRoutingRules(m_context.config, m_context.log, message, recipients->back(), m_mailSize,
                           envelope.recipients))
        return MailHeld{"the routing rules", {}};
    return envelope;
}

// Not every part of such a mail can be judged, now or later: it is given up at once, as a mail
// that cannot be parsed is, and never delivered whole.
DeliveryFailure CSmtpClient::PastParserLimit(const std::string& path, const std::string& limit)
{
    DeliveryFailure failure = Fail({"mail file: " + path + "\r\nthe attachment rule cannot judge every part of the "
                                    "mail, it is past a limit of the MIME parser: " + limit,
                                    LogLevelError, std::nullopt});
    // Marked hopeless like an unparsable mail, so it is given up rather than retried.
    failure.hopeless = true;
    return failure;
}

// The order is the From address if it is valid, then the server's postmaster when sendfrompm
// allows it and the address is valid, otherwise a permanent failure.
std::variant<std::string, DeliveryFailure> CSmtpClient::SenderOf(const CMessage& message, const CSMTPConfig& server)
{
    m_senderText = message.m_strFrom.empty() ? std::string() : CUtility::ExtractEmailAddress(message.m_strFrom);
    if (!m_senderText.empty() && CUtility::IsValidEmailAddress(m_senderText) != 0)
        return m_senderText;
    if (server.sendfrompm != 0 && CUtility::IsValidEmailAddress(server.Postmaster) != 0) {
        LogSend(m_context.log, "invalid sender email '" + m_senderText + "', send from postmaster " + server.Postmaster);
        return server.Postmaster;
    }
    FailureReport report(" SendMessageFromFile ,invalid sender", LogLevelError, std::nullopt,
                         kvEmailFramework::ReplyClass::PermanentFailure,
                         "invalid or empty sender '" + m_senderText + "'");
    // A transfer-log line is written only when some sender text was found; an empty From leaves
    // just the log line and warning.
    if (!m_senderText.empty())
        report.transferLog = AccountTarget();
    return Fail(report);
}

std::variant<std::vector<std::string>, DeliveryFailure> CSmtpClient::RecipientsOf(CMessage& message,
                                                                                  const CSMTPConfig& server)
{
    std::vector<std::string> recipients;
    // Domain accounts take the determined destinations; other accounts take their fixed
    // destination list.
    if (m_pAccount->m_bDomainAccount != 0) {
        for (const auto& destination : message.m_destinations)
            recipients.push_back(destination.address);
        if (recipients.empty()) {
            LogSend(m_context.log, "No valid recipients");
            // An empty determined list falls back to the postmaster only when the account allows
            // it and one is configured.
            if (m_pAccount->sendtopostmaster != 0 && !server.Postmaster.empty()) {
                recipients.push_back(server.Postmaster);
                LogSend(m_context.log, "Added postmaster (" + server.Postmaster + ") to recipient list");
            } else {
                return Fail({" SendMessage, no destinations found", LogLevelError, AccountTarget()});
            }
        }
        return recipients;
    }
    recipients = m_pAccount->m_destinations;
    if (recipients.empty())
        return Fail({" SendMessage, no destinations found", LogLevelError,
                     std::make_pair(std::string(), m_pAccount->datadir)});
    return recipients;
}

DeliveryFailure CSmtpClient::Fail(const FailureReport& report) const
{
    // The transfer-log line uses the mail's current size and sender text, so it must be called
    // after Prepare has set them.
    DeliveryFailure failure = DeliveryFailure::LogLine(report.text, report.level);
    if (report.transferLog)
        failure.transferLog =
            RefusedTransfer{report.transferLog->first, report.transferLog->second, m_mailSize, m_senderText,
                            m_pAccount->dest};
    failure.failureClass = report.failureClass;
    if (NotifiesPostmaster())
        failure.warningText = report.warningText.empty() ? report.text : report.warningText;
    return failure;
}

bool CSmtpClient::NotifiesPostmaster() const
{
    const CSMTPConfig* server = Server();
    return server != nullptr && server->WarnsOfDeliveryFailures();
}

void CSmtpClient::WriteTransferLog(const std::string& server, const std::string& location, int status) const
{
    m_context.log.WriteTransferLog(server, location, TransferSend, m_mailSize, m_senderText, m_pAccount->dest, status);
}

void CSmtpClient::Warn(const std::string& text)
{
    // Sends nothing when the server is missing or its notification switch is off.
    if (NotifiesPostmaster())
        SendWarningEmail(m_context, "", "Mail delivery error", WarningDelivery, text, "", m_pAccount);
}

std::pair<std::string, std::string> CSmtpClient::AccountTarget() const
{
    return {m_pAccount->m_POPHOST, m_pAccount->m_strName};
}

std::pair<std::string, std::string> CSmtpClient::DataFolderTarget() const
{
    return {std::string(), m_context.config.m_strDataFolder};
}

std::string CSmtpClient::SpoolFolder() const
{
    std::string folder = AccountSpool::Of(*m_pAccount, m_context.dataFolder).Folder();
    // Drops the last character of the spool's folder; callers such as ExtractAttachments join
    // further names with their own "/".
    folder.pop_back();
    return folder;
}
