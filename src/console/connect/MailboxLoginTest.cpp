#include "console/connect/MailboxLoginTest.h"

#include "logging/CLogging.h"
#include "mailbox/CPOP3Connection.h"
#include "net/CPOP3Exception.h"

namespace console {

namespace {

constexpr int kReceiveLog = 0;

// `response`: the server's last answer in the session.
std::string LogFailure(const CLogging& log, const std::string& error, const std::string& response)
{
    std::string text = "POP3 Exception OnConnectionTest: " + error + ", " + response;
    log.WriteOldLogEntry(1, kReceiveLog, text);
    return text;
}

}  // namespace

std::optional<std::string> TestMailboxLogin(const MailboxLogin& login, const CLogging& log)
{
    // The certificate is checked against the trust store and the server's name, as on every
    // other connection of the program.
    CPOP3Connection connection(log);
    connection.m_dwTimeout = login.timeout;
    if (auto connected = connection.TryConnect(login.host, login.port, login.user, login.password, login.tls, false,
                                               login.mailboxProtocol);
        !connected)
        return LogFailure(log, connected.Error().text, connection.GetLastResponse());
    try {
        connection.Disconnect(login.mailboxProtocol, true);
    } catch (const CPOP3Exception&) {
        // Logged in: a refused or unanswered log-out has no connect error text.
        return LogFailure(log, "", connection.GetLastResponse());
    }
    return std::nullopt;
}

}  // namespace console
