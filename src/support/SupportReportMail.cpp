#include "support/SupportReportMail.h"

#include "config/CMasterConfig.h"
#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "mime/CSMTPMessage.h"
#include "net/CSMTPException.h"
#include "smtp/CSMTPConnection.h"
#include "util/CUtility.h"

namespace support {

namespace {

constexpr const char* kProductName = "Telmora Sorvane 10";

// Where and how the mail leaves: the default server's settings, or none at all (port 25, no
// authentication, no TLS) when there is no default server.
struct MailRoute {
    std::string host;
    int authMethod = SmtpAuthNone;
    std::string user;
    std::string password;
    int port = 25;
    bool useSSL = false;
    std::string pinnedFingerprint;
};

MailRoute RouteFromConfig(const CMasterConfig& config)
{
    MailRoute route;
    if (const CSMTPConfig* server = config.GetDefaultSMTPServer()) {
        const SmtpEndpoint endpoint = EndpointOf(*server);
        route = {endpoint.host, server->AuthMethod, server->User, server->Pass, endpoint.port, server->UseSSL != 0,
                 server->m_strPinnedFingerprint};
    }
    // Some old files keep no port; SMTP's own is meant.
    if (route.port < 1)
        route.port = 25;
    return route;
}

std::string MxHostOf(const SupportContext& context)
{
    const CLogging& log = *context.log;
    return CUtility::GetMXServer(
        context.supportAddress,
        [&log](int level, int kind, std::string_view text) { log.WriteOldLogEntry(level, kind, text); },
        platform::DnsOptions{context.dnsServer, context.timeout});
}

std::string FailureText(const CSMTPException& failure)
{
    std::string text = failure.GetErrorMessage();
    return text.empty() ? failure.Response() : text;
}

int SendOverConnection(CSMTPConnection& connection, const MailRoute& route, const CSMTPMessage& message,
                       const SupportContext& context)
{
    const CLogging& log = *context.log;
    if (!connection.Connect(route.host, route.authMethod, route.user, route.password, route.port, route.useSSL)) {
        log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                             "Failed to connect to email server : " + connection.GetLastCommandResponse());
        return 1;
    }
    if (!connection.SendMessage(message)) {
        // The connection's destructor ends the session.
        log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                             "Failed to send the SMTP message, error: " + connection.GetLastCommandResponse());
        return 1;
    }
    log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                         "Support Report E-Mail successfully sent to " + context.supportAddress + " from " +
                             message.m_From.m_sEmailAddress + " with server " + route.host + " on port " +
                             std::to_string(route.port));
    try {
        connection.Disconnect();
    } catch (const CSMTPException& failure) {
        // Some servers refuse QUIT after 250; the mail is already accepted.
        log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                             "Support Report E-Mail was accepted; ending the session failed: " + FailureText(failure));
    }
    return 0;
}

}  // namespace

int SendSupportReportMail(const CMasterConfig& config, const SupportContext& context, const std::string& subject,
                          const std::string& sender, const std::string& body, const std::string& attachmentPath)
{
    const CLogging& log = *context.log;
    MailRoute route = RouteFromConfig(config);
    if (route.host.empty())
        route.host = MxHostOf(context);
    if (route.host.empty() || sender.empty())
        return 1;

    CSMTPMessage message(*context.clock);
    message.m_From = CSMTPAddress(sender);
    message.AddRecipient(CSMTPAddress(context.supportAddress));
    message.m_sSubject = subject;
    message.SetTextBody(body);
    if (!CUtility::FileExists(attachmentPath)) {
        log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "Attachment File Not found " + attachmentPath);
        return 1;
    }
    log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "Add single Attachment " + attachmentPath);
    // One part for the one path: AddAttachments would split a folder name holding ',' or ';'.
    CSMTPBodyPart attachment;
    attachment.SetAttachment(attachmentPath);
    message.MakeMultipartMixed();
    message.m_RootPart.AddChildBodyPart(attachment);
    message.m_sXMailer = std::string("Telmora ") + kProductName + " Version: " + context.productTitle;

    CSMTPConnection connection(log, context.computerName, context.dnsDomain);
    connection.m_dwTimeout = context.timeout;
    connection.m_strPinnedFingerprint = route.pinnedFingerprint;
    try {
        return SendOverConnection(connection, route, message, context);
    } catch (const CSMTPException& failure) {
        log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                             "Failed to send the SMTP message, error: " + FailureText(failure));
        return 1;
    }
}

}  // namespace support
