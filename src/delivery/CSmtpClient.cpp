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

namespace {

using kvSpamScanFramework::CMessage;

std::string Joined(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

// The file name between the last '/' and the last '.'.
std::string IdOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find_last_of('.'));
}

}  // namespace

CSmtpClient::CSmtpClient(EngineContext& context)
    : m_context(context), m_submission(context.log, context.computerName, context.config.m_strDnsDomain),
      m_connection(m_submission.Connection())
{
}

CSmtpClient::~CSmtpClient() = default;

CSMTPConfig* CSmtpClient::Server()
{
    const int index = m_pAccount->GetSMTPServerIndex(m_context.config.m_smtpServers);
    return index < 0 ? nullptr : &m_context.config.m_smtpServers[static_cast<size_t>(index)];
}

int CSmtpClient::Connect()
{
    if (m_submission.IsOpen())
        DisconnectQuietly();
    CSMTPConfig* server = m_pAccount ? Server() : nullptr;
    if (server == nullptr) {
        LogSend(m_context.log, "invalid default smtp server index: -1 >= " +
                                   std::to_string(m_context.config.m_smtpServers.size()));
        m_connectFailure = "account '" + (m_pAccount ? m_pAccount->m_strName : std::string()) + "': no SMTP server";
        return 0;
    }
    if (server->Host.empty()) {
        m_connectFailure = "SMTP server '" + server->Name + "': no host name";
        return 0;
    }
    SmtpServerAccess access = AccessOf(*server);
    // The record takes the port a "host:port" host names; the failure line below shows it.
    server->Port = access.port;
    bool connected = false;
    std::string reply;
    try {
        connected = m_submission.Open(access);
        reply = m_connection.GetLastCommandResponse();
    } catch (const CSMTPException& error) {
        reply = error.Response().empty() ? error.GetErrorMessage() : error.Response();
    }
    if (connected) {
        LogSend(m_context.log, "SMTP Connected");
        return 1;
    }
    const std::string text = "SMTP Host: " + access.host + ":" + std::to_string(server->Port) + "\r\nError: " + reply;
    m_connectFailure = "SMTP server '" + server->Name + "' (" + access.host + ":" + std::to_string(server->Port) +
                       ") unreachable: " + reply;
    LogSend(m_context.log, text);
    DisconnectQuietly();
    SendWarningEmail(m_context, "", "Mail delivery error", WarningDelivery, text, "", m_pAccount);
    return 0;
}

namespace {

// Some servers refuse or drop QUIT after the mail was accepted; the outcome stands.
class QuitWording : public SubmissionWording {
public:
    explicit QuitWording(const CLogging& log) : m_log(log) {}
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
    QuitWording wording(m_context.log);
    m_submission.Close(wording, true);
}

std::optional<CSmtpClient::Envelope> CSmtpClient::PrepareMail(std::string& path)
{
    m_failureClass = kvEmailFramework::ReplyClass::PermanentFailure;
    m_refusedRecipients.clear();
    m_extractionNotice.clear();
    LogSend(m_context.log, "Processing email " + path + " ");
    if (!m_submission.IsOpen()) {
        LogSend(m_context.log, "SendMessageFromFile, is not connected");
        return std::nullopt;
    }
    if (path.empty())
        LogSend(m_context.log, "SendMessageFromFile, filename is empty");
    if (m_pAccount == nullptr) {
        LogSend(m_context.log, "no account active");
        return std::nullopt;
    }
    return Prepare(path);
}

int CSmtpClient::Submit(const std::string& path, const Envelope& envelope)
{
    const int delivered = Transfer(path, envelope);
    if (delivered == 0)
        m_failureClass = kvEmailFramework::FailureClassOf(m_failureClass);
    else if (!m_refusedRecipients.empty())
        WarnRefusedRecipients();
    return delivered;
}

std::optional<CSmtpClient::Envelope> CSmtpClient::Prepare(std::string& path)
{
    CMessage message(EnabledPreparsedHeaders(m_context.config), m_context.log);
    // The statistics row belongs to the spooled mail, also when its secured copy is sent.
    const std::string id = IdOfPath(path);
    if (m_context.config.ExtractAttachments != 0)
        if (std::optional<std::string> secured = ExtractAttachments(message, path))
            path = *secured;
    m_mailSize = 0;
    m_senderText.clear();
    if (message.LoadFromFile(path) != 0) {
        const std::string text = "LoadFromFile error '" + path + "'";
        LogSend(m_context.log, text);
        // A mail that cannot be parsed will not parse next time either: give it up at once.
        m_context.reporting.SetRetries(id, m_context.config.m_nMaxDeliveryRetries);
        Warn(text);
        return std::nullopt;
    }
    m_mailSize = message.m_nSize;
    std::vector<std::string> recipientList;
    if (m_pAccount->m_bDomainAccount != 0) {
        if (DetermineRecipients(&message, m_pAccount, m_context.log) != 0)
            for (const auto& destination : message.m_destinations)
                recipientList.push_back(destination.address);
        else
            LogSend(m_context.log, "no valid recipients found");
    }
    CSMTPConfig* server = Server();
    if (server == nullptr) {
        LogSend(m_context.log, "account has invalid smtp server index: -1 >= " +
                                   std::to_string(m_context.config.m_smtpServers.size()));
        return std::nullopt;
    }
    Envelope envelope;
    envelope.mailSize = m_mailSize;
    const std::optional<std::string> sender = SenderOf(message, *server);
    if (!sender)
        return std::nullopt;
    envelope.sender = *sender;
    const std::optional<std::vector<std::string>> recipients = RecipientsOf(message, *server);
    if (!recipients)
        return std::nullopt;
    for (const std::string& recipient : *recipients)
        envelope.recipients.emplace_back(recipient);
    LogSend(m_context.log, "valid recipients: " + Joined(*recipients, ", "));
    if (!m_extractionNotice.empty())
        SendExtractionNotices(*sender, *recipients);
    ApplyRoutingRules(m_context.config, m_context.log, message, recipients->back(), m_mailSize, envelope.recipients);
    return envelope;
}

std::optional<std::string> CSmtpClient::SenderOf(const CMessage& message, const CSMTPConfig& server)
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
    if (!m_senderText.empty())
        report.transferLog = AccountTarget();
    Fail(report);
    return std::nullopt;
}

std::optional<std::vector<std::string>> CSmtpClient::RecipientsOf(CMessage& message, const CSMTPConfig& server)
{
    std::vector<std::string> recipients;
    if (m_pAccount->m_bDomainAccount != 0) {
        for (const auto& destination : message.m_destinations)
            recipients.push_back(destination.address);
        if (recipients.empty()) {
            LogSend(m_context.log, "No valid recipients");
            if (m_pAccount->sendtopostmaster != 0 && !server.Postmaster.empty()) {
                recipients.push_back(server.Postmaster);
                LogSend(m_context.log, "Added postmaster (" + server.Postmaster + ") to recipient list");
            } else {
                Fail({" SendMessage, no destinations found", LogLevelError, AccountTarget()});
                return std::nullopt;
            }
        }
        return recipients;
    }
    recipients = m_pAccount->m_destinations;
    if (recipients.empty()) {
        Fail({" SendMessage, no destinations found", LogLevelError,
              std::make_pair(std::string(), m_pAccount->datadir)});
        return std::nullopt;
    }
    return recipients;
}

int CSmtpClient::Fail(const FailureReport& report)
{
    if (!report.text.empty())
        LogSend(m_context.log, report.text, report.level);
    if (report.transferLog)
        WriteTransferLog(report.transferLog->first, report.transferLog->second, 400);
    Warn(report.warningText.empty() ? report.text : report.warningText);
    m_failureClass = report.failureClass;
    return 0;
}

void CSmtpClient::Warn(const std::string& text)
{
    const CSMTPConfig* server = Server();
    if (server == nullptr || server->SendNotificationsToPM == 0 || server->SMTP == 0)
        return;
    SendWarningEmail(m_context, "", "Mail delivery error", WarningDelivery, text, "", m_pAccount);
}

void CSmtpClient::WriteTransferLog(const std::string& server, const std::string& location, int status) const
{
    m_context.log.WriteTransferLog(server, location, TransferSend, m_mailSize, m_senderText, m_pAccount->dest, status);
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
    folder.pop_back();
    return folder;
}
