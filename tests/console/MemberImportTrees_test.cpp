// The multiple pick's tree by mode, and the directory users of mode 1 read from a real slapd on
// 127.0.0.1: the users' addresses in the directory's order; a directory that cannot be read
// (wrong bind password, server down, no server at all, a handshake never answered) says so
// with its cause and gives an empty tree; an empty directory gives an empty tree without a
// message; a connection time-out out of range is replaced and told.
#include "console/model/MemberImportTrees.h"

#include <gtest/gtest.h>

#include <memory>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "config/CMasterConfig.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/SlapdServer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/FileText.h"

using namespace console;
using testsupport::SlapdServer;

namespace {

const std::string kReaderDn = std::string("CN=reader,OU=Service,") + SlapdServer::kSuffix;
const std::string kReaderPassword = "reader-Pass-7";
const std::string kWrongPassword = "not-the-Password-9";

// The unit of the reader, which is no user with mail and so never listed.
std::string ServiceUnit()
{
    return std::string("dn: OU=Service,") + SlapdServer::kSuffix + "\nobjectClass: organizationalUnit\nOU: Service\n\n" +
           "dn: " + kReaderDn + "\nobjectClass: user\ncn: reader\nuserPassword: " + kReaderPassword + "\n\n";
}

std::string SalesUser(const std::string& cn, const std::string& mail)
{
    const std::string dn = "CN=" + cn + ",OU=Sales," + SlapdServer::kSuffix;
    return "dn: " + dn + "\nobjectClass: user\ncn: " + cn + "\nname: " + cn + "\ndistinguishedName: " + dn +
           "\nmail: " + mail + "\n\n";
}

// Three users of OU=Sales, added in an order that is not alphabetical.
std::string SalesTree()
{
    return ServiceUnit() + std::string("dn: OU=Sales,") + SlapdServer::kSuffix +
           "\nobjectClass: organizationalUnit\nOU: Sales\n\n" + SalesUser("Zoe Kern", "zoe@corp.example") +
           SalesUser("Adam Ruf", "adam@corp.example") + SalesUser("Mia Berg", "mia@corp.example");
}

std::vector<std::string> Texts(const CMemberTreeModel& tree)
{
    std::vector<std::string> texts;
    for (const MemberEntry& entry : tree.Entries())
        texts.push_back(entry.text);
    return texts;
}

DirectorySettings ReaderSettings(const std::string& uri)
{
    DirectorySettings reader;
    reader.server = uri;
    reader.bindUser = kReaderDn;
    reader.bindPassword = kReaderPassword;
    return reader;
}

// Started once for the whole program, stopped at its end.
SlapdServer& SalesDirectory()
{
    static SlapdServer server(SalesTree());
    return server;
}

class MemberImportTreesTest : public ::testing::Test {
protected:
    CMemberTreeModel Tree(int mode, const DirectorySettings& settings)
    {
        return MultiPickTree(mode, fixture.config, fixture.logging, settings, prompt);
    }

    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    consoletest::PageFixture fixture;
    consoletest::ScriptedPrompt prompt;
};

TEST_F(MemberImportTreesTest, DirectoryModeListsTheUsersInDirectoryOrder)
{
    const CMemberTreeModel tree = Tree(PickDirectoryUsers, ReaderSettings(SalesDirectory().LdapsUri()));
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"zoe@corp.example", "adam@corp.example", "mia@corp.example"}));
    for (const MemberEntry& entry : tree.Entries()) {
        EXPECT_FALSE(entry.group);
        EXPECT_TRUE(entry.children.empty());
    }
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(MemberImportTreesTest, UnreadableDirectorySaysWhyAndGivesAnEmptyTree)
{
    DirectorySettings wrongPassword = ReaderSettings(SalesDirectory().LdapsUri());
    wrongPassword.bindPassword = kWrongPassword;
    // A server that ran and is gone: nothing listens on its port any more.
    std::string downUri;
    {
        SlapdServer stopped(ServiceUnit());
        downUri = stopped.LdapsUri();
    }
    DirectorySettings noServer;
    noServer.dnsDomain = "corp.example";
    noServer.lookupSrv = [](const std::string&) { return std::vector<std::string>{}; };
    struct Case {
        std::string label;
        DirectorySettings settings;
        std::string cause;
    };
    // A server that takes the connection and never answers the TLS handshake: the message
    // names the server and the step.
    testsupport::ScriptedPeer silent({testsupport::ScriptedPeer::Hang()});
    const std::string silentUri = "ldaps://127.0.0.1:" + std::to_string(silent.Port());
    DirectorySettings silentHandshake = ReaderSettings(silentUri);
    silentHandshake.timeout = std::chrono::seconds(1);
    const std::vector<Case> cases = {
        {"WrongBindPassword", wrongPassword, "Invalid credentials"},
        {"SlapdDown", ReaderSettings(downUri), "Can't contact LDAP server"},
        {"NoServerInTheDomain", noServer, "no directory server"},
        {"HandshakeNeverAnswered", silentHandshake, "TLS handshake(" + silentUri + "): no answer within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompt.shown.clear();
        EXPECT_TRUE(Tree(PickDirectoryUsers, c.settings).Entries().empty());
        ASSERT_EQ(prompt.shown.size(), 1u);
        const std::string& text = prompt.shown[0].text;
        EXPECT_EQ(text.rfind("The directory could not be read: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        for (const std::string& password : {kReaderPassword, kWrongPassword})
            EXPECT_EQ(text.find(password), std::string::npos) << "a bind password is shown: " << text;
        EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Exclamation);
    }
}

TEST_F(MemberImportTreesTest, EmptyDirectoryIsAnEmptyTreeWithoutMessage)
{
    SlapdServer empty(ServiceUnit());
    EXPECT_TRUE(Tree(PickDirectoryUsers, ReaderSettings(empty.LdapsUri())).Entries().empty());
    EXPECT_TRUE(prompt.shown.empty());
}

// Only mode 1 asks the directory: the other modes never reach the (unreachable) server and
// show no message.
TEST_F(MemberImportTreesTest, ModesOtherThanTheDirectoryNeverAskIt)
{
    fixture.config.AddAccount("sales").Value()->dest = "sales@example.com";
    const DirectorySettings unreachable = ReaderSettings("ldaps://127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort()));
    struct Case {
        int mode;
        std::vector<std::string> texts;
    };
    for (const Case& c : std::vector<Case>{{PickAccounts, {"sales@example.com"}}, {2, {}}, {-1, {}}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Texts(Tree(c.mode, unreachable)), c.texts);
    }
    EXPECT_TRUE(prompt.shown.empty());
}

TEST(DirectorySettingsOfTest, DomainAndTimeOutFromTheConfiguration)
{
    CMasterConfig config;
    config.m_strDnsDomain = "corp.example";
    // 0 (no wait at all would fail every question) and anything out of 1-60 s read as 10 s, and
    // the settings say so.
    struct Case {
        int connecttimeout;
        int seconds;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {12, 12, ""},
        {1, 1, ""},
        {60, 60, ""},
        {0, 10, "connecttimeout 0 is not within 1-60 s; 10 s used"},
        {61, 10, "connecttimeout 61 is not within 1-60 s; 10 s used"},
        {-5, 10, "connecttimeout -5 is not within 1-60 s; 10 s used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connecttimeout);
        config.connecttimeout = c.connecttimeout;
        const DirectorySettings settings = DirectorySettingsOf(config);
        EXPECT_EQ(settings.dnsDomain, "corp.example");
        EXPECT_EQ(settings.timeout, std::chrono::seconds(c.seconds));
        EXPECT_EQ(settings.notice, c.notice);
        EXPECT_TRUE(settings.server.empty());
        EXPECT_TRUE(settings.bindPassword.empty());
    }
    // A configuration without the element keeps the default, which is in range.
    EXPECT_EQ(DirectorySettingsOf(CMasterConfig()).timeout, std::chrono::seconds(10));
    EXPECT_EQ(DirectorySettingsOf(CMasterConfig()).notice, "");
}

// The time-out used in place of a configured one out of range is told to the user (after the
// list was read, and with a failure) and to the admin log.
TEST_F(MemberImportTreesTest, ReplacedTimeOutIsToldWithTheListAndWithAFailure)
{
    fixture.config.connecttimeout = 0;
    DirectorySettings settings = ReaderSettings(SalesDirectory().LdapsUri());
    settings.notice = DirectorySettingsOf(fixture.config).notice;
    const std::string notice = "connecttimeout 0 is not within 1-60 s; 10 s used";

    EXPECT_EQ(Texts(Tree(PickDirectoryUsers, settings)).size(), 3u);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "The directory was read; " + notice + ".");
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Information);
    EXPECT_NE(testsupport::ReadFileText(fixture.logging.TodaysLogFilePath(LogKindAdmin)).find("Directory import: " + notice),
              std::string::npos);

    prompt.shown.clear();
    settings.bindPassword = kWrongPassword;
    EXPECT_TRUE(Tree(PickDirectoryUsers, settings).Entries().empty());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_NE(prompt.shown[0].text.find("Invalid credentials"), std::string::npos) << prompt.shown[0].text;
    EXPECT_NE(prompt.shown[0].text.find(notice), std::string::npos) << prompt.shown[0].text;
}

}  // namespace
