// Administrator warning mails against the aiosmtpd sink: the order in which servers are tried,
// who receives the mail, the bodies, and that no failure of any kind escapes the call.
#include "engine/WarningMail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/CAccounts.h"
#include "engine/EngineTestContext.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "peers/TestCertificateAuthority.h"
#include "platform/LogLine.h"
#include "testsupport/ParamLabel.h"
#include "util/CUtility.h"

namespace {

using testsupport::CountOf;
using testsupport::EngineTestContext;
using testsupport::SmtpSink;

CSMTPConfig Server(std::string host, int port, std::string postmaster, int defaultServer = 0)
{
    CSMTPConfig server;
    server.Host = std::move(host);
    server.Port = port;
    server.Postmaster = std::move(postmaster);
    server.DefaultServer = defaultServer;
    server.AuthMethod = SmtpAuthNone;
    server.Timeout = 20;
    return server;
}

// A server nobody listens on, named by its postmaster "pm<n>@example.test".
CSMTPConfig DeadServer(int n, int defaultServer = 0)
{
    return Server("127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort()), 1,
                  "pm" + std::to_string(n) + "@example.test", defaultServer);
}

// The postmaster numbers in the order the servers were tried.
std::vector<int> TriedOrder(const std::string& log)
{
    std::vector<int> order;
    const std::string marker = "begin send warning  to pm";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        order.push_back(log[at + marker.size()] - '0');
    return order;
}

// The decoded Subject header of a recorded mail.
std::string SubjectOf(const std::string& content)
{
    const size_t start = content.find("\r\nSubject: ");
    if (start == std::string::npos)
        return {};
    const size_t value = start + 11;
    return CUtility::DecodeHeaderText(content.substr(value, content.find("\r\n", value) - value));
}

// The mail with its quoted-printable text part decoded (the body goes out as quoted-printable).
std::string DecodedText(const std::string& content)
{
    return CUtility::QPDecode(content).bytes;
}

class WarningMailTest : public ::testing::Test {
protected:
    CAccounts& Account(int smtpServer)
    {
        CAccounts* account = m_test.m_config.AddAccount("Sales").Value();
        account->m_nSmtpServer = smtpServer;
        return *account;
    }
    std::string ReportingLog() const { return m_test.LogOf(LogKindReporting); }

    EngineTestContext m_test;
    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
};

struct OrderCase {
    const char* label;
    int defaultServer;  // -1: none
    int accountServer;  // -2: no account
    std::vector<int> tried;
};

class WarningServerOrder : public WarningMailTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(WarningServerOrder, ServersAreTriedAccountFirstThenDefaultThenTheRest)
{
    const OrderCase& c = GetParam();
    for (int n = 0; n < 3; ++n)
        m_test.m_config.m_smtpServers.push_back(DeadServer(n, n == c.defaultServer ? 1 : 0));
    CAccounts* account = c.accountServer == -2 ? nullptr : &Account(c.accountServer);

    EXPECT_EQ(SendWarningEmail(m_test.m_context, "", "Connection error", WarningReceive, "text", "", account), 1);

    const std::string log = ReportingLog();
    EXPECT_EQ(TriedOrder(log), c.tried) << log;
    EXPECT_EQ(CountOf(log, "Warning Sender : Failed to connect to email server : "),
              static_cast<int>(c.tried.size()));
    // A server that took no session is not tried again in the run, also not by the same warning.
    EXPECT_EQ(CountOf(log, "is not tried again in this run"), c.accountServer == c.defaultServer ? 1 : 0) << log;
    if (c.accountServer >= 3) {
        EXPECT_NE(log.find("SendWarningEmail: invalid smtp server index " + std::to_string(c.accountServer)),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Order, WarningServerOrder,
    ::testing::Values(OrderCase{"AccountServerThatIsTheDefaultIsNotTriedTwice", 1, 1, {1, 0, 2}},
                      OrderCase{"AccountThenDefaultThenOthers", 0, 2, {2, 0, 1}},
                      OrderCase{"NoAccountDefaultFirst", 1, -2, {1, 0, 2}},
                      OrderCase{"NoAccountNoDefaultListOrder", -1, -2, {0, 1, 2}},
                      OrderCase{"InvalidAccountIndexIsLoggedAndPassed", -1, 7, {0, 1, 2}}),
    testsupport::ByLabel());

struct BodyCase {
    const char* label;
    int kind;
    const char* recipient;
    const char* expectedRecipient;
    const char* body;
};

class WarningBodies : public WarningMailTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(WarningBodies, BodyWithCrLfGoesToTheRecipientTheKindAllows)
{
    const BodyCase& c = GetParam();
    SmtpSink sink;
    m_test.m_config.m_smtpServers.push_back(Server("127.0.0.1", sink.Port(), "postmaster@example.test"));

    EXPECT_EQ(SendWarningEmail(m_test.m_context, c.recipient, "Subject line", c.kind, "first text", "second text",
                               &Account(0)),
              0);

    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(mails[0].mailFrom, "postmaster@example.test");
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{c.expectedRecipient});
    EXPECT_EQ(SubjectOf(mails[0].content), "Subject line");
    EXPECT_NE(mails[0].content.find("From: \"Sorvane Administrator\" <postmaster@example.test>"), std::string::npos);
    EXPECT_NE(DecodedText(mails[0].content).find(c.body), std::string::npos) << DecodedText(mails[0].content);
    EXPECT_NE(ReportingLog().find(std::string("SendWarningEmail: begin send warning  to ") + c.expectedRecipient +
                                  " over server '127.0.0.1'"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WarningBodies,
    ::testing::Values(
        BodyCase{"ReceiveGoesToThePostmaster", WarningReceive, "anna@example.test", "postmaster@example.test",
                 "Account 'Sales'\r\n\r\nfirst text\r\n\r\nTelmora Sorvane 10 Batch on testhost at 01.03.2026 "
                 "10:00:00\r\n.\r\n"},
        BodyCase{"DeliveryGoesToThePostmaster", WarningDelivery, "", "postmaster@example.test",
                 "Account 'Sales'\r\n\r\nfirst text\r\n\r\nTelmora Sorvane 10 Batch on testhost at 01.03.2026 "
                 "10:00:00\r\n.\r\n"},
        BodyCase{"AttachmentNoticeGoesToTheGivenSender", WarningAttachmentSender, "anna@example.test",
                 "anna@example.test",
                 "Account 'Sales', sender address 'anna@example.test'\r\n\r\nfirst text\r\n\r\nTelmora Sorvane 10 "
                 "Batch  at 01.03.2026 10:00:00\r\n on machine testhost.\r\n"},
        BodyCase{"AttachmentNoticeWithoutSenderGoesToThePostmaster", WarningAttachmentSender, "",
                 "postmaster@example.test", "Account 'Sales', sender address ''\r\n"},
        BodyCase{"AdminNoticeGoesToThePostmaster", WarningAttachmentAdmin, "anna@example.test",
                 "postmaster@example.test", "Account 'Sales', sender address 'anna@example.test'\r\n"}),
    testsupport::ByLabel());

// The sink refuses recipients whose local part starts with "refuse": the first server's
// postmaster is refused, and the second attempt goes to the second server's postmaster.
TEST_F(WarningMailTest, RefusedFirstServerPassesTheWarningToTheNextServersPostmaster)
{
    SmtpSink sink;
    m_test.m_config.m_smtpServers = {Server("127.0.0.1", sink.Port(), "refuse-pm@example.test"),
                                     Server("127.0.0.1:" + std::to_string(sink.Port()), 1, "second@example.test"),
                                     Server("127.0.0.1", sink.Port(), "third@example.test")};

    EXPECT_EQ(SendWarningEmail(m_test.m_context, "", "Delivery error", WarningDelivery, "text", "", &Account(0)), 0);

    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"second@example.test"});
    const std::string log = ReportingLog();
    EXPECT_NE(log.find("Failed to send the SMTP message, error: "), std::string::npos);
    EXPECT_EQ(log.find("to third@example.test"), std::string::npos) << "a server after the one that sent was tried";
}

TEST_F(WarningMailTest, EmptyHostIsSkippedWithALineAndEmptyPostmasterSilently)
{
    SmtpSink sink;
    m_test.m_config.m_smtpServers = {Server("", sink.Port(), "pm0@example.test"),
                                     Server("127.0.0.1", sink.Port(), ""),
                                     Server("127.0.0.1", sink.Port(), "pm2@example.test")};

    EXPECT_EQ(SendWarningEmail(m_test.m_context, "", "Subject", WarningReceive, "text", "", &Account(0)), 0);

    ASSERT_EQ(sink.Mails().size(), 1U);
    EXPECT_EQ(sink.Mails()[0].recipients, std::vector<std::string>{"pm2@example.test"});
    const std::string log = ReportingLog();
    EXPECT_EQ(CountOf(log, "Warning Sender : Invalid SMTP server "), 1);
    EXPECT_EQ(CountOf(log, "Warning Sender : Failed to connect"), 0);
}

TEST_F(WarningMailTest, NoServerAtAllOnlyLogs)
{
    EXPECT_EQ(SendWarningEmail(m_test.m_context, "", "Subject", WarningRss, "feed", "url", nullptr), 1);
    EXPECT_NE(ReportingLog().find("SendWarningEmail: could not get smtp server"), std::string::npos);

    EXPECT_EQ(SendWarningEmail(m_test.m_context, "", "Subject", WarningReceive, "text", "", &Account(-1)), 1);
    EXPECT_NE(ReportingLog().find("SendWarningEmail: invalid smtp server index -1"), std::string::npos);
}

TEST_F(WarningMailTest, ServerThatIsNotListeningGivesNotSent)
{
    m_test.m_config.m_smtpServers = {Server("127.0.0.1", testsupport::ClosedTcpPort(), "pm@example.test")};
    EXPECT_EQ(SendWarningEmail(m_test.m_context, "", "Subject", WarningReceive, "text", "", &Account(0)), 1);
    EXPECT_NE(ReportingLog().find("Warning Sender : Failed to connect to email server : "), std::string::npos);
}

// A TLS server whose certificate is not trusted makes the connection throw; the warning
// catches it, logs it and tries the next server, which sends the mail.
TEST_F(WarningMailTest, TlsFailureOfOneServerNeverEscapesAndTheNextServerSends)
{
    testsupport::SmtpSinkOptions tls;
    tls.implicitTls = true;
    tls.certificate = &testsupport::TestCertificateAuthority::Shared().SelfSigned();
    SmtpSink tlsSink(tls);
    SmtpSink plainSink;
    CSMTPConfig secure = Server("127.0.0.1", tlsSink.Port(), "pm0@example.test");
    secure.UseSSL = 1;
    m_test.m_config.m_smtpServers = {secure, Server("127.0.0.1", plainSink.Port(), "pm1@example.test")};

    int result = -1;
    EXPECT_NO_THROW(result = SendWarningEmail(m_test.m_context, "", "Subject", WarningReceive, "text", "",
                                              &Account(0)));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(tlsSink.Mails().empty());
    EXPECT_EQ(plainSink.Mails().size(), 1U);
    EXPECT_NE(ReportingLog().find("Failed to send the SMTP message, error: "), std::string::npos);
}

// --- a warning no server took ---

enum class Behaves { TakesNoConnection, RefusesTheWarning };

struct UnsentCase {
    const char* label;
    std::vector<Behaves> servers;
    IfNotSent ifNotSent = IfNotSent::SayIt;
};

class UnsentWarning : public WarningMailTest, public ::testing::WithParamInterface<UnsentCase> {};

// A warning no server took is not kept for later: one failure line of the run names it and
// what each server did, in the order they were tried; a caller whose own line tells of it
// gets none, and the causes of the servers it stopped are left for the run's other lines.
// Fault guarded: a warning mail that reached no server was told nowhere but the reporting log.
TEST_P(UnsentWarning, IsOneLineNamingWhatEachServerDid)
{
    const UnsentCase& c = GetParam();
    SmtpSink sink;
    std::vector<std::string> said;
    std::vector<std::string> stops;
    for (std::size_t n = 0; n < c.servers.size(); ++n) {
        const std::string name = "s" + std::to_string(n);
        const bool refuses = c.servers[n] == Behaves::RefusesTheWarning;
        const int port = refuses ? sink.Port() : testsupport::ClosedTcpPort();
        CSMTPConfig& server = m_test.m_config.m_smtpServers.emplace_back(
            Server("127.0.0.1", port, (refuses ? "refuse-" + name : name) + "@example.test"));
        server.Name = name;
        const std::string label = "SMTP server '" + name + "' (127.0.0.1:" + std::to_string(port) + ")";
        said.push_back(refuses ? label + " refused it: 550 5.1.1 <refuse-" + name + "@example.test>: recipient refused"
                               : label + " unreachable: Connection refused");
        if (!refuses)
            stops.push_back(said.back());
    }

    EXPECT_EQ(SendWarningEmail(m_test.m_context, "", "Connection error", WarningReceive, "text", "", &Account(0),
                               c.ifNotSent),
              1);

    std::string line = "warning mail 'Connection error' about account 'Sales' reached no SMTP server: ";
    for (std::size_t n = 0; n < said.size(); ++n)
        line += (n == 0 ? "" : "; ") + said[n];
    const bool says = c.ifNotSent == IfNotSent::SayIt;
    EXPECT_EQ(m_test.m_logs.Failures(), says ? std::vector<std::string>{line} : std::vector<std::string>{});
    EXPECT_EQ(m_test.m_context.smtpStops->TakeUntold(), says ? std::vector<std::string>{} : stops);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnsentWarning,
    ::testing::Values(UnsentCase{"ServerThatTakesNoConnection", {Behaves::TakesNoConnection}},
                      UnsentCase{"ServerThatRefusesIt", {Behaves::RefusesTheWarning}},
                      UnsentCase{"EachServerInTheOrderTried", {Behaves::TakesNoConnection, Behaves::RefusesTheWarning}},
                      UnsentCase{"CallerSaysIt",
                                 {Behaves::TakesNoConnection, Behaves::RefusesTheWarning},
                                 IfNotSent::CallerSaysIt}),
    testsupport::ByLabel());

// Fault guarded: a server that took the connection and never greeted cost every warning mail of
// the run two time-outs (the greeting, then the answer to a QUIT sent anyway). The first
// warning waits once and sends no QUIT; the next one does not try the server again.
TEST_F(WarningMailTest, ServerThatNeverGreetsCostsTheRunOneWait)
{
    testsupport::ScriptedPeer silent({testsupport::ScriptedPeer::Hang()});
    CSMTPConfig& server = m_test.m_config.m_smtpServers.emplace_back(Server("127.0.0.1", silent.Port(), "pm0@example.test"));
    server.Name = "mail";
    server.Timeout = 1;

    for (const char* subject : {"Connection error", "Mail pulling error"})
        EXPECT_EQ(SendWarningEmail(m_test.m_context, "", subject, WarningReceive, "text", "", &Account(0)), 1);

    const std::string label = "SMTP server 'mail' (127.0.0.1:" + std::to_string(silent.Port()) + ")";
    EXPECT_EQ(m_test.m_logs.Failures(),
              (std::vector<std::string>{
                  "warning mail 'Connection error' about account 'Sales' reached no SMTP server: " + label +
                      " no greeting within 1 s",
                  "warning mail 'Mail pulling error' about account 'Sales' reached no SMTP server: " + label +
                      " stopped for this run"}));
    EXPECT_EQ(silent.ReceivedLines(), std::vector<std::string>{}) << "a QUIT went to a server that never greeted";
    EXPECT_EQ(CountOf(ReportingLog(), "begin send warning"), 1);
}

}  // namespace
