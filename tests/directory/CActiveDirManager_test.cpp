// Directory import against a real slapd on 127.0.0.1 whose tree holds users in and outside
// organisational units, with and without mail, an excluded unit deeper in the path, a
// lower-case "ou=", namesakes and more users than the server's size limit: the imported list
// as a table, and the failures (wrong password, unreachable server, untrusted certificate)
// with their texts.
#include "directory/CActiveDirManager.h"

#include <gtest/gtest.h>

#include <sstream>

#include "peers/LdapPager.h"
#include "peers/PeerProcess.h"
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

class DirectoryImport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new SlapdServer(Tree()); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    DirectorySettings Settings(const std::string& uri) const
    {
        DirectorySettings settings;
        settings.server = uri;
        settings.bindUser = kReaderDn;
        settings.bindPassword = kReaderPassword;
        settings.timeout = std::chrono::seconds(10);
        return settings;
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
    CActiveDirManager manager(m_log.Log(), Settings(s_server->LdapsUri()));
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
    CActiveDirManager manager(m_log.Log(), Settings(s_server->LdapUri()));
    ASSERT_TRUE(manager.LoadADSI());
    std::vector<ImportedADUsers> users;
    ASSERT_EQ(manager.ImportADUsers(users), CActiveDirManager::ImportDone) << manager.LastError();
    EXPECT_EQ(Table(users), ExpectedTable());
}

TEST_F(DirectoryImport, FallbackNeverLendsANamesakesAddress)
{
    CActiveDirManager manager(m_log.Log(), Settings(s_server->LdapsUri()));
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
    DirectorySettings wrongPassword = Settings(s_server->LdapsUri());
    wrongPassword.bindPassword = "wrong";
    const int closedPort = testsupport::ClosedTcpPort();
    const std::vector<Case> cases = {
        {"WrongPassword", wrongPassword, "Invalid credentials"},
        {"Unreachable", Settings("ldaps://127.0.0.1:" + std::to_string(closedPort)), "Can't contact LDAP server"},
        {"NoUser", [&] { auto s = Settings(s_server->LdapsUri()); s.bindUser.clear(); return s; }(),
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
    CActiveDirManager manager(m_log.Log(), Settings(s_server->LdapsUri()));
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
    DirectorySettings settings;
    settings.server = server.LdapsUri();
    settings.bindUser = kReaderDn;
    settings.bindPassword = kReaderPassword;
    settings.timeout = std::chrono::seconds(10);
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
