#include "console/backend/MailboxLoginTest.h"

#include "logging/CLogging.h"
#include "mailbox/CPOP3Connection.h"
#include "net/CPOP3Exception.h"

namespace console {

namespace {
constexpr int kReceiveLog = 0;
}  // namespace

std::optional<std::string> TestMailboxLogin(const MailboxLogin& login, const CLogging& log)
{
    // The certificate is checked against the trust store and the server's name, as on every
    // other connection of the program.
    CPOP3Connection connection(log);
    connection.m_dwTimeout = login.timeout;
    try {
        connection.Connect(login.host, login.port, login.user, login.password, login.tls, false,
                           login.mailboxProtocol);
        connection.Disconnect(login.mailboxProtocol, true);
    } catch (const CPOP3Exception&) {
        std::string text = "POP3 Exception OnConnectionTest: " + connection.GetLastErrorText() + ", " +
                           connection.GetLastResponse();
        log.WriteOldLogEntry(1, kReceiveLog, text);
        return text;
    }
    return std::nullopt;
}

}  // namespace console
