// The set-up wizard's page checks, the protocol's port and transport, and its connection test
// against Dovecot with and without TLS.
#include <gtest/gtest.h>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "RealConnectionBackend.h"
#include "config/CMasterConfig.h"
#include "console/model/CSetupWizardModel.h"
#include "mailbox/CPOP3Connection.h"
#include "net/CReplyReader.h"
#include "peers/DovecotServer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"

using namespace console;
using namespace std::chrono_literals;

namespace {

struct PostmasterCase {
    const char* label;
    const char* address;
    int buttons;
};

class PostmasterPageTest : public ::testing::TestWithParam<PostmasterCase> {};

TEST_P(PostmasterPageTest, NextOnlyForAnAddress)
{
    CSetupWizardModel wizard;
    wizard.m_strPostmaster = GetParam().address;
    EXPECT_EQ(wizard.PostmasterButtons(), GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(Addresses, PostmasterPageTest,
                         ::testing::Values(PostmasterCase{"Empty", "", WizBack},
                                           PostmasterCase{"Preset", "postmaster@", WizBack},
                                           PostmasterCase{"NoTopLevelDomain", "a@b", WizBack},
                                           PostmasterCase{"TwoLetterDomain", "a@b.de", WizBack | WizNext}),
                         testsupport::ByLabel());

// One row of the SMTP host page table. The port stays text because the page judges the string as
// typed, so empty, signed and oversized input can be tried.
struct PortCase {
    const char* label;
    const char* port;
    int buttons;
};

class SmtpHostPageTest : public ::testing::TestWithParam<PortCase> {};

// The accepted range is 1 to 65535 inclusive. The cases pin both ends and the value just past
// each, plus empty text, a minus sign and "99999999999", which does not fit a 32-bit integer, so a
// parse that wrapped or clamped would let Next through.
TEST_P(SmtpHostPageTest, PortFromOneTo65535)
{
    CSetupWizardModel wizard;
    wizard.m_strPort = GetParam().port;
    EXPECT_EQ(wizard.SmtpHostButtons(), GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(Ports, SmtpHostPageTest,
                         ::testing::Values(PortCase{"Preset", "25", WizBack | WizNext},
                                           PortCase{"Lowest", "1", WizBack | WizNext},
                                           PortCase{"Highest", "65535", WizBack | WizNext},
                                           PortCase{"Zero", "0", WizBack}, PortCase{"Empty", "", WizBack},
                                           PortCase{"PastRange", "65536", WizBack},
                                           PortCase{"Overflowing", "99999999999", WizBack},
                                           PortCase{"Negative", "-5", WizBack}),
                         testsupport::ByLabel());

struct AccountCase {
    const char* label;
    WizardAccount account;
    bool valid;
    int destinationLabel;
};

// Builds a complete POP3 account in which only the destination and the account type vary. Every
// other string is non-empty, so a case fails only for the reason its label gives.
WizardAccount Account(const char* destination, WizardAccountType type)
{
    return {"sales", destination, "mail.example.com", "sales", "pw", type, WizardProtocol::POP3};
}

// Starts from the valid single account and blanks one string field through a pointer to member.
// Each "No..." case therefore differs from "SingleWithAddress" in exactly that field.
WizardAccount Without(std::string WizardAccount::*field)
{
    WizardAccount account = Account("sales@example.com", WizardAccountType::Single);
    account.*field = "";
    return account;
}

class AccountPageTest : public ::testing::TestWithParam<AccountCase> {};

// When the account is incomplete, Finish stays on the page but disabled rather than hidden. The
// label id follows the account type alone, whatever the validity: every Single case expects 162
// and the Domain case expects 163.
TEST_P(AccountPageTest, FinishOnlyWhenComplete)
{
    const AccountCase& c = GetParam();
    CSetupWizardModel wizard;
    wizard.m_account = c.account;
    EXPECT_EQ(wizard.AccountValid(), c.valid);
    EXPECT_EQ(wizard.AccountButtons(), c.valid ? WizBack | WizFinish : WizBack | WizDisabledFinish);
    EXPECT_EQ(wizard.DestinationLabelId(), c.destinationLabel);
}

// A Single account needs a full address, so "example.com" fails as Single yet passes as Domain.
INSTANTIATE_TEST_SUITE_P(
    Accounts, AccountPageTest,
    ::testing::Values(AccountCase{"SingleWithAddress", Account("sales@example.com", WizardAccountType::Single), true, 162},
                      AccountCase{"SingleWithDomain", Account("example.com", WizardAccountType::Single), false, 162},
                      AccountCase{"DomainWithDomain", Account("example.com", WizardAccountType::Domain), true, 163},
                      AccountCase{"NoName", Without(&WizardAccount::name), false, 162},
                      AccountCase{"NoDestination", Without(&WizardAccount::destination), false, 162},
                      AccountCase{"NoServer", Without(&WizardAccount::server), false, 162},
                      AccountCase{"NoUser", Without(&WizardAccount::user), false, 162},
                      AccountCase{"NoPassword", Without(&WizardAccount::password), false, 162}),
    testsupport::ByLabel());

struct EndpointCase {
    const char* label;
    WizardProtocol protocol;
    int port;
    bool tls;
    int mailboxProtocol;
};

class ProtocolEndpointTest : public ::testing::TestWithParam<EndpointCase> {};

// ProtocolEndpoint depends on the protocol alone. The secure variants get ports 995 and 993 with
// tls set, while mapping to the same mailbox protocol as their plain counterparts on 110 and 143.
TEST_P(ProtocolEndpointTest, PortAndTransport)
{
    const EndpointCase& c = GetParam();
    const MailboxEndpoint endpoint = ProtocolEndpoint(c.protocol);
    EXPECT_EQ(endpoint.port, c.port);
    EXPECT_EQ(endpoint.tls, c.tls);
    EXPECT_EQ(endpoint.mailboxProtocol, c.mailboxProtocol);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, ProtocolEndpointTest,
    ::testing::Values(EndpointCase{"POP3", WizardProtocol::POP3, 110, false, MailboxProtocolPOP3},
                      EndpointCase{"IMAP", WizardProtocol::IMAP, 143, false, MailboxProtocolIMAP},
                      EndpointCase{"SPOP3", WizardProtocol::SPOP3, 995, true, MailboxProtocolPOP3},
                      EndpointCase{"SIMAP", WizardProtocol::SIMAP, 993, true, MailboxProtocolIMAP}),
    testsupport::ByLabel());

TEST(SetupWizardTest, FinishMarksConfigurationModified)
{
    consoletest::PageFixture fixture;
    // The flag is cleared first so that the check below can only pass if Finish itself set it.
    fixture.config.m_bModified = 0;
    CSetupWizardModel wizard;
    wizard.Finish(fixture.config);
    EXPECT_TRUE(wizard.IsFinished());
    EXPECT_EQ(fixture.config.m_bModified, 1);
}

TEST(SetupWizardTest, ResultsBecomeServerAndFirstAccount)
{
    consoletest::PageFixture fixture;
    CMasterConfig& config = fixture.config;
    // The counts are taken before storing, so the checks hold whatever the fixture already holds.
    // StoreResults must append exactly one server and one account.
    const std::size_t servers = config.m_smtpServers.size();
    const int accounts = config.m_nAccounts;
    CSetupWizardModel wizard;
    wizard.m_strSmtpServer = "smtp.example.com";
    wizard.m_strPort = "587";
    wizard.m_strPostmaster = "pm@example.com";
    wizard.m_account = Account("example.com", WizardAccountType::Domain);
    wizard.m_account.protocol = WizardProtocol::SIMAP;
    // The result holds either a pointer to the new account or an error. The assertion prints the
    // error's text when storing fails.
    const auto stored = wizard.StoreResults(config);
    ASSERT_TRUE(stored) << stored.Error().text;
    ASSERT_EQ(config.m_smtpServers.size(), servers + 1);
    const CSMTPConfig& server = config.m_smtpServers.back();
    // Both the name and the host come from m_strSmtpServer. The port is parsed from "587",
    // authentication is off, the server is made the default and the timeout is 60.
    EXPECT_EQ(server.Name, "smtp.example.com");
    EXPECT_EQ(server.Host, "smtp.example.com");
    EXPECT_EQ(server.Port, 587);
    EXPECT_EQ(server.Postmaster, "pm@example.com");
    EXPECT_EQ(server.AuthMethod, SmtpAuthNone);
    EXPECT_EQ(server.DefaultServer, 1);
    EXPECT_EQ(server.Timeout, 60);
    EXPECT_EQ(config.m_nAccounts, accounts + 1);
    const CAccounts& account = *stored.Value();
    EXPECT_EQ(account.m_strName, "sales");
    EXPECT_EQ(account.m_bDomainAccount, 1);
    EXPECT_EQ(account.dest, "example.com");
    // The account's port and SSL flag come from the protocol, not from m_strPort: SIMAP gives 993
    // with SSL on, while the server keeps 587.
    EXPECT_EQ(account.servertype, ServerTypeSimap);
    EXPECT_EQ(account.port, 993);
    EXPECT_EQ(account.m_bSSL, 1);
    EXPECT_EQ(account.m_POPHOST, "mail.example.com");
    EXPECT_EQ(account.m_UID, "sales");
    EXPECT_EQ(account.m_PWD, "pw");
}

// A first start has no server yet: the account stores the server the wizard added, not -1.
TEST(SetupWizardTest, AccountAddedAfterItsServerUsesIt)
{
    consoletest::PageFixture fixture;
    CMasterConfig& config = fixture.config;
    // The fixture starts with no SMTP servers, so the one the wizard appends is index 0, and that
    // is the index the account must hold.
    ASSERT_TRUE(config.m_smtpServers.empty());
    CSetupWizardModel wizard;
    wizard.m_strSmtpServer = "smtp.example.com";
    wizard.m_strPort = "25";
    wizard.m_strPostmaster = "pm@example.com";
    wizard.m_account = Account("sales@example.com", WizardAccountType::Single);
    const auto stored = wizard.StoreResults(config);
    ASSERT_TRUE(stored) << stored.Error().text;
    EXPECT_EQ(stored.Value()->m_nSmtpServer, 0);
}

TEST(SetupWizardTest, InvalidFieldsConnectNowhere)
{
    CapturedLog log;
    consoletest::RealConnectionBackend backend{&log.Log()};
    CSetupWizardModel wizard;
    // A default-constructed wizard has empty account fields, so TestConnection rejects it before
    // connecting. The empty log shows that not even the bogus port 1 was tried.
    const WizardTestResult result = wizard.TestConnection({1, false, MailboxProtocolPOP3}, 1s, backend);
    EXPECT_EQ(result.text, "At least one field contains invalid data.");
    EXPECT_EQ(result.icon, PromptIcon::Error);
    EXPECT_EQ(log.AllText(), "");
}

// The cases that should succeed use this exact text. A space or the "!" lost on the way to the
// server would turn them into failures.
const std::string kPassword = "Geheim 123!";

// Points the account at localhost with user "anna", the only user the suite's server is created
// with. Only the password varies between callers.
CSetupWizardModel AnnaOnLocalhost(const std::string& password)
{
    CSetupWizardModel wizard;
    wizard.m_account = Account("anna@example.com", WizardAccountType::Single);
    wizard.m_account.server = "localhost";
    wizard.m_account.user = "anna";
    wizard.m_account.password = password;
    return wizard;
}

struct LoginCase {
    const char* label;
    bool tls;
    int mailboxProtocol;
    const char* password;
    bool success;
};

class WizardLoginTest : public ::testing::TestWithParam<LoginCase> {
protected:
    // One server serves every case in the suite. It is started before the first test and deleted
    // after the last, and the pointer is reset so a stale one cannot be reused.
    static void SetUpTestSuite() { s_server = new testsupport::DovecotServer({{"anna", kPassword}}); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    // Chooses one of the server's four listening ports from the case's protocol and its TLS flag.
    static int Port(const LoginCase& c)
    {
        if (c.mailboxProtocol == MailboxProtocolIMAP)
            return c.tls ? s_server->ImapsPort() : s_server->ImapPort();
        return c.tls ? s_server->Pop3sPort() : s_server->Pop3Port();
    }
    // Each test gets its own trust scope over the shared authority's file, so the server's
    // certificate verifies for that test only.
    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    static testsupport::DovecotServer* s_server;
};

testsupport::DovecotServer* WizardLoginTest::s_server = nullptr;

TEST_P(WizardLoginTest, LogsInAndOutOrSaysWhy)
{
    const LoginCase& c = GetParam();
    CapturedLog log;
    consoletest::RealConnectionBackend backend{&log.Log()};
    const CSetupWizardModel wizard = AnnaOnLocalhost(c.password);
    // The ten-second limit bounds each real login. The endpoint is built from the case, not from
    // ProtocolEndpoint, because the server listens on its own ports.
    const WizardTestResult result = wizard.TestConnection({Port(c), c.tls, c.mailboxProtocol}, 10s, backend);
    if (c.success) {
        EXPECT_EQ(result.text, "Successful");
        EXPECT_EQ(result.icon, PromptIcon::Information);
        EXPECT_EQ(log.AllText().find("POP3 Exception"), std::string::npos);
        return;
    }
    EXPECT_EQ(result.icon, PromptIcon::Error);
    // rfind with position 0 is a starts-with check. The IMAP failure is also expected to carry
    // this "POP3 Exception" prefix.
    EXPECT_EQ(result.text.rfind("POP3 Exception OnConnectionTest: ", 0), 0u) << result.text;
    // The server's reply ends the text; in the log its line end stays the line's own.
    EXPECT_NE(log.AllText().find(kvEmailFramework::LoggableText(result.text)), std::string::npos) << log.AllText();
}

INSTANTIATE_TEST_SUITE_P(
    Logins, WizardLoginTest,
    ::testing::Values(LoginCase{"Pop3", false, MailboxProtocolPOP3, "Geheim 123!", true},
                      LoginCase{"Pop3BadPassword", false, MailboxProtocolPOP3, "wrong", false},
                      LoginCase{"Pop3Tls", true, MailboxProtocolPOP3, "Geheim 123!", true},
                      LoginCase{"Pop3TlsBadPassword", true, MailboxProtocolPOP3, "wrong", false},
                      LoginCase{"Imap", false, MailboxProtocolIMAP, "Geheim 123!", true},
                      LoginCase{"ImapTls", true, MailboxProtocolIMAP, "Geheim 123!", true},
                      LoginCase{"ImapBadPassword", false, MailboxProtocolIMAP, "wrong", false}),
    testsupport::ByLabel());

// The certificate is checked: a server whose certificate nobody vouches for fails the test.
TEST(WizardTlsTest, UntrustedCertificateFails)
{
    // The authority is trusted, but this server presents a self-signed certificate that the
    // authority did not issue.
    testsupport::TrustScope trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    testsupport::DovecotServer selfSigned({{"anna", kPassword}},
                                          &testsupport::TestCertificateAuthority::Shared().SelfSigned());
    CapturedLog log;
    consoletest::RealConnectionBackend backend{&log.Log()};
    const CSetupWizardModel wizard = AnnaOnLocalhost(kPassword);
    // The password is correct, so a refused certificate is the only thing that can make this fail.
    const WizardTestResult result = wizard.TestConnection({selfSigned.Pop3sPort(), true, MailboxProtocolPOP3}, 10s, backend);
    EXPECT_EQ(result.icon, PromptIcon::Error);
    EXPECT_NE(result.text, "Successful");
}

}  // namespace
