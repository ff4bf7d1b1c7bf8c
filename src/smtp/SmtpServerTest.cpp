#include "smtp/SmtpServerTest.h"

#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "smtp/CSMTPConnection.h"
#include "net/CSMTPException.h"
#include "mime/CSMTPMessage.h"
#include "util/CUtility.h"

namespace {

std::string TestMailBody(const CSMTPConfig& server, const std::string& host)
{
    return "\nHost: " + host + "\nPort: " + std::to_string(server.Port) + "\n\nSSL: " +
           CUtility::BoolToText(server.UseSSL) + "\n\nAuthentication: " + std::to_string(server.AuthMethod) +
           "\nUser: " + server.User + "\nPassword: ***\n\nTimeout: " + std::to_string(server.Timeout) + " seconds";
}

// The most preferred mail exchanger of the postmaster's domain, within the connection's time-out.
std::string MxHostFor(const CSMTPAddress& postmaster, const SmtpTestContext& context,
                      const CSMTPConnection& connection)
{
    platform::DnsOptions dns;
    dns.server = context.dnsServer;
    dns.timeout = connection.m_dwTimeout;
    const CLogging& log = *context.log;
    return CUtility::GetMXServer(
        postmaster.m_sEmailAddress,
        [&log](int level, int kind, std::string_view text) { log.WriteOldLogEntry(level, kind, text); },
        dns);
}

// Runs the test and returns its result; the text goes to `result`.
int RunTest(CSMTPConfig& server, const SmtpTestContext& context, CSMTPConnection& connection, std::string& result)
{
    const CLogging& log = *context.log;
    const CSMTPAddress postmaster(server.Postmaster);
    std::string host = server.Host;
    if (host.empty())
        host = MxHostFor(postmaster, context, connection);
    if (host.empty()) {
        result = "SMTP host is empty and no MX server found for " + server.Postmaster;
        return 1;
    }
    if (server.Postmaster.empty()) {
        result = "SenderMail is empty";
        return 1;
    }
    const std::string body = TestMailBody(server, host);
    log.WriteOldLogEntry(LogLevelNormal, LogKindSend, body);

    CSMTPMessage message(*context.clock);
    message.m_From = postmaster;
    message.AddRecipient(postmaster);
    message.m_sSubject = "Sorvane SMTP Server '" + server.Name + "' connection test";
    message.SetTextBody(body);
    const int port = server.Port < 1 ? 25 : server.Port;

    if (!connection.Connect(host, server.AuthMethod, server.User, server.Pass, port, server.UseSSL != 0)) {
        result = connection.GetLastCommandResponse();
        log.WriteOldLogEntry(LogLevelNormal, LogKindSend, "Failed to connect to email server : " + result);
        return 1;
    }
    message.m_sXMailer = "Telmora Sorvane Version: " + context.productTitle;
    if (connection.SendMessage(message)) {
        result = connection.GetLastCommandResponse();
        log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                             "Connection test E-Mail successfully sent to " + server.Postmaster + " from " +
                                 server.Postmaster + " with server " + host + " on port " + std::to_string(port));
        connection.Disconnect();
        return 0;
    }
    result = "Failed to send the SMTP message, error: " + connection.GetLastCommandResponse();
    log.WriteOldLogEntry(LogLevelNormal, LogKindSend, result);
    connection.Disconnect();
    return 1;
}

}  // namespace

int TestSMTPServer(CSMTPConfig& server, const SmtpTestContext& context)
{
    CSMTPConnection connection(*context.log, context.computerName, context.dnsDomain);
    connection.m_dwTimeout = std::chrono::seconds(server.Timeout > 0 ? server.Timeout : 60);
    connection.m_strPinnedFingerprint = server.m_strPinnedFingerprint;
    std::string result;
    try {
        const int outcome = RunTest(server, context, connection, result);
        server.m_strTestResult = result;
        return outcome;
    } catch (const CSMTPException& failure) {
        server.m_strTestResult = result.empty() ? failure.GetErrorMessage() : result;
        throw;
    }
}
