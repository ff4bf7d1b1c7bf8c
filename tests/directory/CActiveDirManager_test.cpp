// Directory import against a real slapd on 127.0.0.1 whose tree holds users in and outside
// organisational units, with and without mail, an excluded unit deeper in the path, a
// lower-case "ou=", namesakes and more users than the server's size limit: the imported list
// as a table, and the failures (wrong password, unreachable server, untrusted certificate)
// with their texts. Servers that take the connection and then stay silent (scripted peers,
// a scripted LDAP server, a name server that never answers) hold the import no longer than its
// bounds, and the failure names each server tried and the step that got no answer.
#include "directory/CActiveDirManager.h"

#include <gtest/gtest.h>

#include <sstream>

#include "peers/DnsResponder.h"
#include "peers/LdapPager.h"
#include "peers/PeerProcess.h"
#include "peers/ScriptedPeer.h"
#include "peers/SlapdServer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"

using testsupport::SlapdServer;

namespace {

constexpr int kBulkUsers = 40;  // more than SlapdServer::kSizeLimit
const std::string kReaderDn = std::string("CN=reader,OU=Service,") + SlapdServer::kSuffix;
const std::string kReaderPassword = "reader-Secret-42";

// One user entry; `dnAttribute` is what the directory says in distinguishedName (normally the DN).
std::string User(const std::string& cn, const std::string& parent, const std::vector<std::string>& mails,
                 const std::string& dnAttribute = {}, bool withName = true)
{
    const std::string dn = "CN=" + cn + "," + parent + "," + SlapdServer::kSuffix;
    std::ostringstream entry;
    entry << "dn: " << dn << "\nobjectClass: user\ncn: " << cn << "\n";
    if (withName)
        entry << "name: " << cn << "\n";
    entry << "distinguishedName: " << (dnAttribute.empty() ? dn : dnAttribute) << "\n";
    for (const std::string& mail : mails)
        entry << "mail: " << mail << "\n";
    return entry.str() + "\n";
}

std::string Unit(const std::string& path)
{
    const std::string dn = path + "," + SlapdServer::kSuffix;
    return "dn: " + dn + "\nobjectClass: organizationalUnit\nOU: " + path.substr(3, path.find(',') - 3) + "\n\n";
}

std::string Tree()
{
    std::string ldif = Unit("OU=Service") + Unit("OU=Sales") + Unit("OU=Berlin") + Unit("OU=Workstations,OU=Berlin");
    ldif += "dn: " + kReaderDn + "\nobjectClass: user\ncn: reader\nuserPassword: " + kReaderPassword + "\n\n";
    ldif += User("Anna Schulz", "OU=Sales", {});                                 // no mail: the namesake's must not be lent
    ldif += User("Anna Schulz", "OU=Berlin", {"anna.schulz@corp.example"});
    ldif += User("Ben Ott", "OU=Sales", {"ben@corp.example"});
    ldif += User("No Unit", "OU=Sales", {"nounit@corp.example"}, std::string("CN=No Unit,CN=Users,") + SlapdServer::kSuffix);
    ldif += User("Lower Unit", "OU=Sales", {"lower@corp.example"},
                 std::string("CN=Lower Unit,ou=Sales,") + SlapdServer::kSuffix);
    ldif += User("PC17", "OU=Workstations,OU=Berlin", {"pc17@corp.example"});
    ldif += User("Nameless", "OU=Sales", {"nameless@corp.example"}, {}, false);
    ldif += User("Two Boxes", "OU=Sales", {"one@corp.example;two@corp.example"});
    ldif += User("Second Value", "OU=Sales", {"not an address", "second@corp.example"});
    ldif += User("Meyer*", "OU=Sales", {});                                      // unescaped it would match Meyer Hans
    ldif += User("Meyer Hans", "OU=Berlin", {"hans.meyer@corp.example"});
    for (int i = 0; i < kBulkUsers; ++i) {
        const std::string n = std::to_string(100 + i);
        ldif += User("Bulk " + n, "OU=Sales", {"bulk" + n + "@corp.example"});
    }
    return ldif;
}

// The reader's simple bind with `server`, each wait within `timeout`.
DirectorySettings ReaderSettings(const std::string& server, std::chrono::seconds timeout = std::chrono::seconds(10))
{
    DirectorySettings settings;
    settings.server = server;
    settings.bindUser = kReaderDn;
    settings.bindPassword = kReaderPassword;
    settings.timeout = timeout;
    return settings;
}

class DirectoryImport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new SlapdServer(Tree()); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    static SlapdServer* s_server;
    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    CapturedLog m_log;
};

SlapdServer* DirectoryImport::s_server = nullptr;

std::vector<std::string> Table(const std::vector<ImportedADUsers>& users)
{
    std::vector<std::string> rows;
    for (const ImportedADUsers& user : users)
        rows.push_back(user.name + " | " + user.mail);
    return rows;
}

std::vector<std::string> ExpectedTable()
{
    std::vector<std::string> rows = {
        "Anna Schulz | anna.schulz@corp.example",
        "Ben Ott | ben@corp.example",
        "Two Boxes | one@corp.example;two@corp.example",
        "Second Value | second@corp.example",
        "Meyer Hans | hans.meyer@corp.example",
    };
    for (int i = 0; i < kBulkUsers; ++i) {
        const std::string n = std::to_string(100 + i);
        rows.push_back("Bulk " + n + " | bulk" + n + "@corp.example");
    }
    return rows;
}

TEST_F(DirectoryImport, ImportsUsersOfUnitsWithMailInDirectoryOrderOverLdaps)
{
    CActiveDirManager manager(m_log.Log(), ReaderSettings(s_server->LdapsUri()));
    ASSERT_TRUE(manager.LoadADSI());
    std::vector<ImportedADUsers> users;
    ASSERT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportDone) << manager.LastError();
    EXPECT_EQ(Table(users), ExpectedTable());
    EXPECT_NE(m_log.AllText().find("Directory import: " + std::to_string(ExpectedTable().size()) + " of "),
              std::string::npos);
    EXPECT_EQ(m_log.AllText().find(kReaderPassword), std::string::npos);
}

TEST_F(DirectoryImport, StartTlsOnPlainLdapGivesTheSameList)
{
    CActiveDirManager manager(m_log.Log(), ReaderSettings(s_server->LdapUri()));
    ASSERT_TRUE(manager.LoadADSI());
    std::vector<ImportedADUsers> users;
    ASSERT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportDone) << manager.LastError();
    EXPECT_EQ(Table(users), ExpectedTable());
}

TEST_F(DirectoryImport, FallbackNeverLendsANamesakesAddress)
{
    CActiveDirManager manager(m_log.Log(), ReaderSettings(s_server->LdapsUri()));
    ASSERT_TRUE(manager.LoadADSI());
    std::vector<ImportedADUsers> users;
    ASSERT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportDone);
    const std::string suffix = SlapdServer::kSuffix;
    EXPECT_EQ(manager.GetADUserMail("CN=Anna Schulz,OU=Sales," + suffix), "");
    EXPECT_EQ(manager.GetADUserMail("CN=Meyer*,OU=Sales," + suffix), "");
    EXPECT_EQ(manager.GetADUserMail("CN=Second Value,OU=Sales," + suffix), "second@corp.example");
}


TEST_F(DirectoryImport, FailuresKeepTheListAndTellTheirCause)
{
    const std::vector<ImportedADUsers> before = {{"kept@corp.example", "Kept"}};
    struct Case {
        std::string label;
        DirectorySettings settings;
        std::string text;
    };
    DirectorySettings wrongPassword = ReaderSettings(s_server->LdapsUri());
    wrongPassword.bindPassword = "wrong";
    const int closedPort = testsupport::ClosedTcpPort();
    const std::vector<Case> cases = {
        {"WrongPassword", wrongPassword, "Invalid credentials"},
        {"Unreachable", ReaderSettings("ldaps://127.0.0.1:" + std::to_string(closedPort)), "Can't contact LDAP server"},
        {"NoUser", [&] { auto s = ReaderSettings(s_server->LdapsUri()); s.bindUser.clear(); return s; }(),
         "no Kerberos ticket and no user configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CActiveDirManager manager(m_log.Log(), c.settings);
        ASSERT_TRUE(manager.LoadADSI());
        std::vector<ImportedADUsers> users = before;
        EXPECT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportNoDirectory);
        EXPECT_EQ(Table(users), Table(before));
        EXPECT_NE(manager.LastError().find(c.text), std::string::npos) << manager.LastError();
        EXPECT_NE(m_log.AllText().find("Directory import failed: " + manager.LastError()), std::string::npos);
    }
}

TEST_F(DirectoryImport, UntrustedCertificateIsRefused)
{
    testsupport::TempDir empty;
    const auto otherCa = empty.Path() / "other-ca.pem";
    std::filesystem::copy_file(testsupport::TestCertificateAuthority::Shared().SelfSigned().certificate, otherCa);
    testsupport::TrustScope otherTrust(otherCa);
    CActiveDirManager manager(m_log.Log(), ReaderSettings(s_server->LdapsUri()));
    ASSERT_TRUE(manager.LoadADSI());
    std::vector<ImportedADUsers> users;
    EXPECT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportNoDirectory);
    EXPECT_TRUE(users.empty());
}

// A server whose paged search never ends (the same cookie again, or a new one on every page,
// or pages that come slowly) must not hold the console: the import stops at its bound, keeps
// the list it was given and says why, as for a directory that cannot be reached.
struct EndlessCase {
    const char* label;
    testsupport::LdapPager::Cookie cookie;
    std::chrono::milliseconds pageDelay;
    int maxPages;
    std::chrono::seconds searchTime;
    std::string text;
    int pagesAtMost;
};

class EndlessPaging : public ::testing::TestWithParam<EndlessCase> {
protected:
    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    CapturedLog m_log;
};

TEST_P(EndlessPaging, StopsAtItsBoundAndKeepsTheList)
{
    const EndlessCase& c = GetParam();
    testsupport::LdapPager server(c.cookie, c.pageDelay);
    DirectorySettings settings = ReaderSettings(server.LdapsUri());
    settings.maxPages = c.maxPages;
    settings.searchTime = c.searchTime;
    CActiveDirManager manager(m_log.Log(), settings);
    ASSERT_TRUE(manager.LoadADSI());
    const std::vector<ImportedADUsers> before = {{"kept@corp.example", "Kept"}};
    std::vector<ImportedADUsers> users = before;

    EXPECT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportDone);
    EXPECT_EQ(Table(users), Table(before));
    EXPECT_NE(manager.LastError().find(c.text), std::string::npos) << manager.LastError();
    EXPECT_NE(m_log.AllText().find("Directory import failed: " + manager.LastError()), std::string::npos);
    EXPECT_LE(server.PagesServed(), c.pagesAtMost);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, EndlessPaging,
    ::testing::Values(EndlessCase{"RepeatedCookie", testsupport::LdapPager::Cookie::Repeat,
                                  std::chrono::milliseconds(0), 10000, std::chrono::seconds(300),
                                  "stopped after 2 pages, the server sent the same paging cookie twice", 2},
                      EndlessCase{"NewCookieOnEveryPage", testsupport::LdapPager::Cookie::Endless,
                                  std::chrono::milliseconds(0), 20, std::chrono::seconds(300),
                                  "stopped after 20 pages, the server offers more pages", 20},
                      EndlessCase{"SlowPages", testsupport::LdapPager::Cookie::Endless,
                                  std::chrono::milliseconds(300), 10000, std::chrono::seconds(1),
                                  "the time for the search ran out", 6}),
    testsupport::ByLabel());

// A directory of pages that come slowly is still read whole: once logged in, neither the
// time-out of one wait nor the time for reaching a server bounds the search as a whole.
TEST(LargeDirectory, IsReadWholeLongAfterTheTimeForReachingAServer)
{
    testsupport::TrustScope trust(testsupport::TestCertificateAuthority::Shared().CaFile());
    CapturedLog log;
    constexpr int kPages = 10;
    testsupport::LdapPager server(testsupport::LdapPager::Cookie::Ends, std::chrono::milliseconds(1200), kPages);
    DirectorySettings settings = ReaderSettings(server.LdapsUri(), std::chrono::seconds(5));
    settings.connectTime = std::chrono::seconds(10);
    CActiveDirManager manager(log.Log(), settings);
    ASSERT_TRUE(manager.LoadADSI());
    std::vector<ImportedADUsers> users;

    ASSERT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportDone);
    EXPECT_EQ(manager.LastError(), "");
    std::vector<std::string> expected;
    for (int page = 1; page <= kPages; ++page)
        expected.push_back("User " + std::to_string(page) + " | user" + std::to_string(page) + "@corp.example");
    EXPECT_EQ(Table(users), expected);
    EXPECT_EQ(server.PagesServed(), kPages);
}

// The StartTLS extended response (message 1) of a server that accepts StartTLS.
std::string StartTlsAccepted()
{
    const std::string oid = "1.3.6.1.4.1.1466.20037";
    const std::string operation = std::string("\x0a\x01\x00\x04\x00\x04\x00", 7) + "\x8a" +
                                  static_cast<char>(oid.size()) + oid;
    const std::string body = std::string("\x02\x01\x01", 3) + "\x78" + static_cast<char>(operation.size()) + operation;
    return "\x30" + std::string(1, static_cast<char>(body.size())) + body;
}

class SilentServer : public ::testing::Test {
protected:
    // Imports with `settings`: nothing is imported, the list stays, and LastError() is returned.
    std::string FailedImport(const DirectorySettings& settings)
    {
        CActiveDirManager manager(m_log.Log(), settings);
        EXPECT_TRUE(manager.LoadADSI());
        const std::vector<ImportedADUsers> before = {{"kept@corp.example", "Kept"}};
        std::vector<ImportedADUsers> users = before;
        EXPECT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportNoDirectory);
        EXPECT_EQ(Table(users), Table(before));
        EXPECT_NE(m_log.AllText().find("Directory import failed: " + manager.LastError()), std::string::npos);
        return manager.LastError();
    }

    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    CapturedLog m_log;
};

// A server that takes the connection and then says nothing at one step: the TLS handshake of
// ldaps or of StartTLS (which libldap's own time-outs do not bound), the answer to StartTLS.
TEST_F(SilentServer, EachStepEndsAtTheTimeOutAndIsNamedWithTheServer)
{
    using testsupport::ScriptedPeer;
    struct Case {
        const char* label;
        const char* scheme;
        std::vector<ScriptedPeer::Step> script;
        const char* step;
    };
    const std::vector<Case> cases = {
        {"LdapsHandshake", "ldaps", {ScriptedPeer::Hang()}, "TLS handshake"},
        {"StartTlsRequest", "ldap", {ScriptedPeer::Hang()}, "StartTLS"},
        {"StartTlsHandshake", "ldap", {ScriptedPeer::Send(StartTlsAccepted()), ScriptedPeer::Hang()}, "TLS handshake"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedPeer peer(c.script);
        const std::string uri = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(peer.Port());
        const std::string error = FailedImport(ReaderSettings(uri, std::chrono::seconds(1)));
        EXPECT_EQ(error, std::string(c.step) + "(" + uri + "): no answer within 1 s");
    }
}

TEST_F(SilentServer, BindWithoutAnswerEndsAtTheTimeOut)
{
    testsupport::LdapPager server(testsupport::LdapPager::Cookie::Endless, std::chrono::milliseconds(0), 0,
                                  testsupport::LdapPager::Bind::Silent);
    // The handshake before the bind must pass on a busy machine: the wait is not as short as
    // for the servers silent from the start.
    const std::string error = FailedImport(ReaderSettings(server.LdapsUri(), std::chrono::seconds(5)));
    EXPECT_EQ(error, "simple bind as " + kReaderDn + "(" + server.LdapsUri() + "): no answer within 5 s");
    EXPECT_EQ(m_log.AllText().find(kReaderPassword), std::string::npos);
}

// However long each wait may be, no wait runs past the time for reaching a server, and the
// servers left then are named as not tried.
TEST_F(SilentServer, NoWaitRunsPastTheTimeForReachingAServer)
{
    testsupport::ScriptedPeer silent({testsupport::ScriptedPeer::Hang()});
    const int other = testsupport::ClosedTcpPort();
    DirectorySettings settings = ReaderSettings("", std::chrono::seconds(60));
    settings.dnsDomain = "corp.example";
    settings.connectTime = std::chrono::seconds(1);
    settings.lookupSrv = [&](const std::string&) {
        return std::vector<std::string>{"127.0.0.1:" + std::to_string(silent.Port()), "127.0.0.1:" + std::to_string(other)};
    };
    EXPECT_EQ(FailedImport(settings), "StartTLS(ldap://127.0.0.1:" + std::to_string(silent.Port()) +
                                          "): no answer before the 1 s for reaching a server ran out; "
                                          "ldap://127.0.0.1:" + std::to_string(other) +
                                          ": not tried, the 1 s for reaching a server ran out");
}

TEST_F(SilentServer, NameServerWithoutAnswerEndsTheSearchForServers)
{
    DirectorySettings settings = ReaderSettings("", std::chrono::seconds(1));
    settings.dnsDomain = "corp.example";
    settings.nameServer = platform::NameServer{"127.0.0.1", testsupport::SilentUdpPort()};

    CActiveDirManager manager(m_log.Log(), settings);
    EXPECT_FALSE(manager.LoadADSI());
    EXPECT_EQ(manager.LastError().rfind("no directory server found: DNS look-up of _ldap._tcp.dc._msdcs.corp.example: ", 0),
              0u)
        << manager.LastError();
    EXPECT_NE(manager.LastError().find("no answer from 127.0.0.1:" + std::to_string(testsupport::SilentUdpPort())),
              std::string::npos)
        << manager.LastError();
}

// Servers found through DNS that refuse the connection at once cost nothing but their line:
// the live one after them is read although their time-outs together would exceed the time
// for reaching a server.
TEST_F(DirectoryImport, ServersRefusingAtOnceLeaveTimeForTheLiveOneAfterThem)
{
    const std::string closed = std::to_string(testsupport::ClosedTcpPort());
    testsupport::DnsResponder dns(R"({"srv": {"_ldap._tcp.dc._msdcs.corp.example": [)"
                                  "[0, 100, " + closed + R"(, "127.0.0.1"], [0, 90, )" + closed +
                                  R"(, "127.0.0.1"], [0, 80, )" + closed + R"(, "127.0.0.1"], [0, 70, )" +
                                  std::to_string(s_server->LdapPort()) + R"(, "127.0.0.1"]]}})");
    DirectorySettings settings = ReaderSettings("");
    settings.dnsDomain = "corp.example";
    settings.nameServer = platform::NameServer{"127.0.0.1", dns.Port()};
    settings.timeout = std::chrono::seconds(20);
    settings.connectTime = std::chrono::seconds(40);
    CActiveDirManager manager(m_log.Log(), settings);
    ASSERT_TRUE(manager.LoadADSI()) << manager.LastError();
    std::vector<ImportedADUsers> users;

    ASSERT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportDone) << manager.LastError();
    EXPECT_EQ(Table(users), ExpectedTable());
    EXPECT_NE(m_log.AllText().find(" on ldap://127.0.0.1:" + std::to_string(s_server->LdapPort()) + " taken"),
              std::string::npos)
        << m_log.AllText();
}

TEST(DirectoryServerChoice, NoServerAndNoDomainMeansNoImport)
{
    CapturedLog log;
    DirectorySettings settings;
    settings.dnsDomain = "corp.example";
    settings.lookupSrv = [](const std::string&) { return std::vector<std::string>{}; };
    CActiveDirManager manager(log.Log(), settings);
    EXPECT_FALSE(manager.LoadADSI());
    EXPECT_NE(manager.LastError().find("no directory server"), std::string::npos);
}

}  // namespace
