/*
 * Runs one SMTP server's connection test: it finds the host (the postmaster domain's MX when none
 * is set), composes a mail from the postmaster to itself and hands it to SmtpSubmission with
 * ServerTestWording, whose hooks write the send-log lines and the result text. Submit catches
 * CSMTPException, so the wording keeps the last one and RunTest throws it after the session has
 * ended. TestSMTPServer stores the result text in the record before returning or rethrowing.
 */
#include "smtp/SmtpServerTest.h"

#include <optional>

#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "smtp/SmtpSubmission.h"
#include "net/CReplyReader.h"
#include "net/CSMTPException.h"
#include "mime/CSMTPMessage.h"
#include "util/CUtility.h"

namespace {

// The password never enters the body; the authentication method appears as its number.
std::string TestMailBody(const CSMTPConfig& server, const std::string& host)
{
    return "\nHost: " + host + "\nPort: " + std::to_string(server.Port) + "\n\nSSL: " +
           CUtility::BoolToText(server.UseSSL) + "\n\nAuthentication: " + std::to_string(server.AuthMethod) +
           "\nUser: " + server.User + "\nPassword: ***\n\nTimeout: " + std::to_string(server.Timeout) + " seconds";
}

// The most preferred mail exchanger of the postmaster's domain, within the test's time-out.
std::string MxHostFor(const CSMTPAddress& postmaster, const SmtpTestContext& context,
                      std::chrono::milliseconds timeout)
{
    platform::DnsOptions dns;
    dns.server = context.dnsServer;
    dns.timeout = timeout;
    const CLogging& log = *context.log;
    return CUtility::GetMXServer(
        postmaster.m_sEmailAddress,
        [&log](int level, int kind, std::string_view text) { log.WriteOldLogEntry(level, kind, text); },
        dns);
}

// The test's lines to the send log and its result text. Unlike the other submissions, the
// test lets every exception (also of QUIT) go on to the console, which shows the result text.
class ServerTestWording : public SubmissionWording {
public:
    // Holds references only: the record, host, connection and result string must outlive the
    // wording, and the hooks write straight into the caller's result.
    ServerTestWording(const CLogging& log, const CSMTPConfig& server, const std::string& host, int port,
                      const CSMTPConnection& connection, std::string& result)
        : m_log(log), m_server(server), m_host(host), m_port(port), m_connection(connection), m_result(result)
    {
    }
    void NotConnected(const CSMTPConnection& connection) override
    {
        m_result = connection.GetLastCommandResponse();
        Log("Failed to connect to email server : " + m_result);
    }
    void Accepted(const CSMTPConnection& connection) override
    {
        m_result = connection.GetLastCommandResponse();
        Log("Connection test E-Mail successfully sent to " + m_server.Postmaster + " from " + m_server.Postmaster +
            " with server " + m_host + " on port " + std::to_string(m_port));
    }
    void Refused(const CSMTPConnection& connection) override
    {
        // An unanswered end of data is told as not confirmed instead of as a refusal, since the
        // server held the whole mail.
        if (NotConfirmed())
            return;
        m_result = "Failed to send the SMTP message, error: " + connection.GetLastCommandResponse();
        Log(m_result);
    }
    void Failed(const CSMTPException& failure) override
    {
        // Submit calls this hook from its catch; keeping a copy lets RunTest throw it later. An
        // unconfirmed end of data is told in the result instead and not thrown.
        if (!NotConfirmed())
            m_thrown = failure;
    }
    // Kept whether or not the mail was accepted, so a QUIT failure after a sent test mail still
    // reaches the console as an exception.
    void QuitFailed(const CSMTPException& failure, bool /*mailAccepted*/) override { m_thrown = failure; }

    // Throws: the CSMTPException the submission met, if any.
    void ThrowWhatFailed() const
    {
        if (m_thrown)
            throw *m_thrown;
    }

private:
    void Log(const std::string& text) const { m_log.WriteOldLogEntry(LogLevelNormal, LogKindSend, text); }
    // The server had the whole test mail and did not say what became of it: it may arrive.
    bool NotConfirmed()
    {
        if (!m_connection.EndOfDataUnanswered())
            return false;
        m_result = "not confirmed: the test mail may have arrived (" + m_connection.BreakReason() + ")";
        Log("Connection test E-Mail " + m_result);
        return true;
    }

    const CLogging& m_log;
    const CSMTPConfig& m_server;
    const std::string& m_host;
    int m_port;
    const CSMTPConnection& m_connection;
    std::string& m_result;
    std::optional<CSMTPException> m_thrown;
};

// Runs the test and returns its result; the text goes to `result`.
// Throws: CSMTPException (see TestSMTPServer).
int RunTest(CSMTPConfig& server, const SmtpTestContext& context, std::string& result)
{
    const CLogging& log = *context.log;
    const CSMTPAddress postmaster(server.Postmaster);
    SmtpServerAccess access;
    // A time-out of zero or less falls back to 60 s, so Timeout 0 waits 60000 ms per reply.
    access.timeout = std::chrono::seconds(server.Timeout > 0 ? server.Timeout : 60);
    access.sessionEnd = std::chrono::steady_clock::now() + context.sessionLimit;
    access.host = server.Host;
    if (access.host.empty())
        access.host = MxHostFor(postmaster, context, kvEmailFramework::WaitUntilEnd(access.timeout, access.sessionEnd));
    if (access.host.empty()) {
        result = "SMTP host is empty and no MX server found for " + server.Postmaster;
        return 1;
    }
    if (server.Postmaster.empty()) {
        result = "SenderMail is empty";
        return 1;
    }
    const std::string body = TestMailBody(server, access.host);
    log.WriteOldLogEntry(LogLevelNormal, LogKindSend, body);

    CSMTPMessage message(*context.clock);
    message.m_From = postmaster;
    message.AddRecipient(postmaster);
    message.m_sSubject = "Sorvane SMTP Server '" + server.Name + "' connection test";
    message.SetTextBody(body);
    message.m_sXMailer = "Telmora Sorvane Version: " + context.productTitle;
    // A port below 1 means 25; unlike AccessOf, user and password are passed even when the method
    // is none.
    access.port = server.Port < 1 ? 25 : server.Port;
    access.authMethod = server.AuthMethod;
    access.user = server.User;
    access.password = server.Pass;
    access.useSSL = server.UseSSL != 0;
    access.pinnedFingerprint = server.m_strPinnedFingerprint;

    SmtpSubmission submission(log, context.computerName, context.dnsDomain);
    // The wording reads the submission's own connection so NotConfirmed can ask it whether the end
    // of data went unanswered.
    ServerTestWording wording(log, server, access.host, access.port, submission.Connection(), result);
    const SubmissionResult outcome = submission.Submit(access, ComposedMessage(message), wording);
    // Submit has already closed the session here, so a saved exception is thrown only after QUIT.
    wording.ThrowWhatFailed();
    return outcome == SubmissionResult::Accepted ? 0 : 1;
}

}  // namespace

int TestSMTPServer(CSMTPConfig& server, const SmtpTestContext& context)
{
    std::string result;
    try {
        const int outcome = RunTest(server, context, result);
        server.m_strTestResult = result;
        return outcome;
    } catch (const CSMTPException& failure) {
        // A hook's result text wins: after Accepted and a failed QUIT the record keeps the
        // acceptance reply while the exception still goes on; a failure while sending leaves
        // result empty, so the error message is stored.
        server.m_strTestResult = result.empty() ? failure.GetErrorMessage() : result;
        throw;
    }
}
