// The SMTP servers page model: the default-server rule, accounts kept on their server when a
// server is renamed or removed, the authentication rows, and the test mail sent through a
// real SMTP sink (with and without authentication) and to a closed port.
#include <gtest/gtest.h>

#include <optional>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "RealConnectionBackend.h"
#include "config/CMasterConfig.h"
#include "console/model/CSmtpServersPage.h"
#include "console/model/PropertyRows.h"
#include "peers/PeerProcess.h"
#include "peers/SmtpSink.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"

using namespace console;

namespace {

// A page on a fresh configuration with its list box model attached, as the window attaches it.
class SmtpPageFixture {
public:
    // Members are built in declaration order: fixture, pane, backend, page, list. The page can
    // therefore take the fixture's configuration and the backend, and the list is built from the
    // page before the body attaches it.
    explicit SmtpPageFixture(const CLogging* log = nullptr)
        : backend(log, Context(log)), page(config(), pane, backend), list(page)
    {
        page.AttachList(list);
    }
    CMasterConfig& config() { return fixture.config; }
    // Mimics the window's first display: the page initialises, the list is filled with its names,
    // and the page's current index is selected, which may be -1.
    void Start()
    {
        page.InitialUpdate();
        for (const std::string& name : page.ServerNames())
            list.AddItem(name);
        list.SelectItem(page.Current());
    }
    // Collects each server's DefaultServer flag in configuration order, for comparing with a
    // case's expected vector.
    std::vector<int> Defaults()
    {
        std::vector<int> flags;
        for (const CSMTPConfig& server : config().m_smtpServers)
            flags.push_back(server.DefaultServer);
        return flags;
    }
    // The test mail gets a fixed product title and computer name. The log may be null, as it is
    // for the fixtures built without one.
    static SmtpTestContext Context(const CLogging* log)
    {
        SmtpTestContext context;
        context.log = log;
        context.productTitle = "Telmora Sorvane 10";
        context.computerName = "console.test";
        return context;
    }

    consoletest::PageFixture fixture;
    consoletest::RecordingStatusPane pane;
    consoletest::RealConnectionBackend backend;
    CSmtpServersPage page;
    EditableListModel list;
};

struct DefaultCase {
    const char* label;
    std::vector<std::string> added;
    int selected;                  // -1: leave the selection as the adds left it
    std::optional<bool> setTo;     // the "Default server" row set to this value
    std::vector<int> defaults;     // DefaultServer of every server afterwards
    bool rowShowsDefault;          // the row of the selected server afterwards
};

class SmtpDefaultServerTest : public ::testing::TestWithParam<DefaultCase> {};

// Trace of "NoOnTheOnlyDefaultSnapsBack": A and B are added, A is selected and its row is set to
// false. The flags stay {1, 0} and the row reads true again, because the only default cannot be
// switched off.
TEST_P(SmtpDefaultServerTest, ExactlyOneDefaultServer)
{
    const DefaultCase& test = GetParam();
    SmtpPageFixture fixture;
    fixture.Start();
    for (const std::string& name : test.added)
        fixture.list.UserAdded(name);
    if (test.selected >= 0)
        fixture.list.UserSelect(test.selected);
    auto& rows = fixture.page.Rows();
    ASSERT_TRUE(rows.has_value());
    if (test.setTo) {
        rows->defaultServer = *test.setTo;
        fixture.page.OnPropertyChanged(CSmtpServersPage::kDefaultServer);
    }
    // The flags are checked both before and after the commit, and the commit must also mark the
    // configuration modified.
    EXPECT_EQ(fixture.Defaults(), test.defaults);
    EXPECT_EQ(rows->defaultServer, test.rowShowsDefault);
    // A commit afterwards keeps the rule.
    fixture.page.CommitSettings();
    EXPECT_EQ(fixture.Defaults(), test.defaults);
    EXPECT_EQ(fixture.config().m_bModified, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpDefaultServerTest,
    ::testing::Values(DefaultCase{"FirstAddedBecomesDefault", {"A"}, -1, std::nullopt, {1}, true},
                      DefaultCase{"SecondAddedIsNotDefault", {"A", "B"}, -1, std::nullopt, {1, 0}, false},
                      DefaultCase{"YesOnBTakesItFromA", {"A", "B"}, 1, true, {0, 1}, true},
                      DefaultCase{"NoOnTheOnlyDefaultSnapsBack", {"A", "B"}, 0, false, {1, 0}, true},
                      DefaultCase{"NoOnANonDefaultStaysNo", {"A", "B"}, 1, false, {1, 0}, false}),
    testsupport::ByLabel());

// With servers but no default, nothing is selected, no rows are shown and the configuration stays
// unmodified. With server 1 as default, it is selected and shown as untested.
TEST(SmtpServersPageTest, FirstDisplaySelectsTheDefaultServerOrNothing)
{
    SmtpPageFixture without;
    without.config().m_smtpServers.resize(2);
    without.Start();
    EXPECT_EQ(without.page.Current(), -1);
    EXPECT_FALSE(without.page.Rows().has_value());
    EXPECT_EQ(without.config().m_bModified, 0);

    SmtpPageFixture with;
    with.config().m_smtpServers.resize(2);
    with.config().m_smtpServers[1].DefaultServer = 1;
    with.config().m_smtpServers[1].Name = "backup";
    with.Start();
    EXPECT_EQ(with.page.Current(), 1);
    ASSERT_TRUE(with.page.Rows().has_value());
    EXPECT_EQ(with.page.Rows()->name, "backup");
    EXPECT_EQ(with.page.Rows()->testColour, kConnectionTestUntested);
}

// Accounts "x", "y", "z", "w" use the servers 0, 1, 2 and none; servers A (default), B, C.
class SmtpServerAccountsTest : public ::testing::Test {
protected:
    // The log is declared before the fixture, so it already exists when the fixture takes its
    // address. A server index of -1 gives an account no server.
    SmtpServerAccountsTest() : fixture(&log.Log())
    {
        for (const char* name : {"A", "B", "C"}) {
            fixture.config().m_smtpServers.emplace_back();
            fixture.config().m_smtpServers.back().Name = name;
        }
        fixture.config().m_smtpServers[0].DefaultServer = 1;
        const std::pair<const char*, int> accounts[] = {{"x", 0}, {"y", 1}, {"z", 2}, {"w", -1}};
        for (const auto& [name, server] : accounts)
            fixture.config().AddAccount(name).Value()->m_nSmtpServer = server;
        // Start runs last, so the list sees all three servers and selects the default, A.
        fixture.Start();
    }
    std::vector<int> AccountServers()
    {
        std::vector<int> servers;
        for (const auto& account : fixture.config().m_accounts)
            servers.push_back(account->m_nSmtpServer);
        return servers;
    }
    std::vector<std::string> ServerNames() { return fixture.page.ServerNames(); }

    CapturedLog log;
    SmtpPageFixture fixture;
};

TEST_F(SmtpServerAccountsTest, RemovingAServerClearsItsAccountsAndMovesTheLaterOnesUp)
{
    // The prompt answers yes once, and the delete must report that it removed the selected server,
    // B.
    fixture.list.UserSelect(1);
    consoletest::ScriptedPrompt prompt;
    prompt.answers = {true};
    ASSERT_TRUE(fixture.list.UserDelete(prompt));
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"A", "C"}));
    // z still reaches C; y no longer names a server, so it uses the default, never C by accident.
    EXPECT_EQ(AccountServers(), (std::vector<int>{0, -1, 1, -1}));
    // The list then selects C, which took B's place, and the page shows it.
    ASSERT_TRUE(fixture.page.Rows().has_value());
    EXPECT_EQ(fixture.page.Rows()->name, "C");
    EXPECT_EQ(fixture.config().m_bModified, 1);
    // The log names every account that lost its server.
    EXPECT_NE(log.AllText().find("SMTP server 'B' removed; these accounts now use the default SMTP server: y"),
              std::string::npos)
        << log.AllText();
}

TEST_F(SmtpServerAccountsTest, RemovingTheDefaultServerMakesTheFirstLeftTheDefault)
{
    // OnItemRemoved is called directly, bypassing the list. Removing A at index 0 makes B, the
    // first left, the default; x drops to -1 and y and z each move up one.
    fixture.page.OnItemRemoved(0);
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(fixture.Defaults(), (std::vector<int>{1, 0}));
    EXPECT_EQ(AccountServers(), (std::vector<int>{-1, 0, 1, -1}));
}

TEST_F(SmtpServerAccountsTest, RemovalOutsideTheListChangesNothing)
{
    // Each index falls outside 0..2, so each call must be ignored without touching servers or
    // accounts and without setting the modified flag.
    for (int index : {-1, 3, 42})
        fixture.page.OnItemRemoved(index);
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(AccountServers(), (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(fixture.config().m_bModified, 0);
}

TEST_F(SmtpServerAccountsTest, RenamingAServerKeepsItsAccountsOnIt)
{
    fixture.list.UserSelect(1);
    // The rename shows in the rows at once, while the configuration still holds "B" until the next
    // commit.
    fixture.list.UserRenamed(1, "B renamed");
    ASSERT_TRUE(fixture.page.Rows().has_value());
    EXPECT_EQ(fixture.page.Rows()->name, "B renamed");
    // The record follows at the next commit (here: the selection change).
    EXPECT_EQ(ServerNames()[1], "B");
    // Selecting another server commits. The index stays 1, so the accounts keep their servers and
    // a lookup by the new name finds index 1.
    fixture.list.UserSelect(2);
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"A", "B renamed", "C"}));
    EXPECT_EQ(AccountServers(), (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(fixture.config().FindSMTPServerIndex("B renamed"), 1);
}

// Click sequences around empty lists, selections outside the list and a removal under the grid:
// the list box and the configuration stay in step and every edit lands on the server shown.
struct SmtpSequence {
    const char* label;
    // A plain function pointer, which the capture-free lambdas below convert to. It scripts the
    // clicks and any prompt answers.
    void (*clicks)(SmtpPageFixture& f, consoletest::ScriptedPrompt& prompt);
    std::vector<std::string> names;
    std::vector<int> defaults;
    const char* shown;  // the server whose rows the page shows afterwards; nullptr: none
};

class SmtpSequenceTest : public SmtpServerAccountsTest, public ::testing::WithParamInterface<SmtpSequence> {};

TEST_P(SmtpSequenceTest, ListAndConfigurationStayInStep)
{
    const SmtpSequence& sequence = GetParam();
    consoletest::ScriptedPrompt prompt;
    sequence.clicks(fixture, prompt);
    // The second commit must change nothing further. The list entries are then compared with the
    // configuration's names, and the shown host with the record at the page's current index.
    fixture.page.CommitSettings();
    fixture.page.CommitSettings();
    EXPECT_EQ(ServerNames(), sequence.names);
    EXPECT_EQ(fixture.list.Entries(), sequence.names);
    EXPECT_EQ(fixture.Defaults(), sequence.defaults);
    ASSERT_EQ(fixture.page.Rows().has_value(), sequence.shown != nullptr);
    if (sequence.shown == nullptr)
        return;
    EXPECT_EQ(fixture.page.Rows()->name, sequence.shown);
    EXPECT_EQ(fixture.list.Selected(), fixture.page.Current());
    EXPECT_EQ(fixture.config().m_smtpServers[static_cast<size_t>(fixture.page.Current())].Host,
              fixture.page.Rows()->host);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SmtpSequenceTest,
    ::testing::Values(
        SmtpSequence{"DeleteEveryServerThenDeleteTestAndNew",
                     [](SmtpPageFixture& f, consoletest::ScriptedPrompt& prompt) {
                         // Three yes answers delete A, B and C. The loop ends when UserDelete
                         // reports nothing deleted, after which a connection test has no server
                         // and refuses. D, the only server, becomes the default.
                         f.list.UserSelect(0);
                         prompt.answers = {true, true, true};
                         while (f.list.UserDelete(prompt)) {
                         }
                         EXPECT_FALSE(f.page.OnConnectionTest());
                         f.list.UserAdded("D");
                     },
                     {"D"}, {1}, "D"},
        SmtpSequence{"SelectNothingThenPastTheEnd",
                     [](SmtpPageFixture& f, consoletest::ScriptedPrompt& prompt) {
                         // Selections of -1 and 7 lie outside the list, so nothing is shown,
                         // delete is refused and a default change has no row to act on. The flags
                         // stay {1, 0, 0}.
                         f.list.UserSelect(-1);
                         f.list.UserSelect(7);
                         f.page.OnSelectionChanged(7);
                         EXPECT_FALSE(f.list.UserDelete(prompt));
                         f.page.OnPropertyChanged(CSmtpServersPage::kDefaultServer);
                     },
                     {"A", "B", "C"}, {1, 0, 0}, nullptr},
        SmtpSequence{"DeleteTheShownServerThenEditTheGrid",
                     [](SmtpPageFixture& f, consoletest::ScriptedPrompt& prompt) {
                         // B is selected and its host edited, then B is deleted. The grid now
                         // shows C, so the later host and default edits must land on C.
                         f.list.UserSelect(1);
                         f.page.Rows()->host = "b.example.org";
                         prompt.answers = {true};
                         ASSERT_TRUE(f.list.UserDelete(prompt));
                         f.page.Rows()->host = "c.example.org";
                         f.page.Rows()->defaultServer = true;
                         f.page.OnPropertyChanged(CSmtpServersPage::kDefaultServer);
                         // C now sits at index 1, and its record still has an empty host because
                         // grid edits reach the configuration only at commit.
                         EXPECT_EQ(f.config().m_smtpServers[1].Host, "");  // not before the commit
                     },
                     {"A", "C"}, {0, 1}, "C"}),
    testsupport::ByLabel());

// Stored is the method in the configuration, shown is the grid text, enabled says whether the user
// and password rows are editable, and committed is what a commit writes back.
struct AuthCase {
    const char* label;
    int stored;
    const char* shown;
    bool enabled;
    int committed;
};

class SmtpAuthRowTest : public ::testing::TestWithParam<AuthCase> {};

TEST_P(SmtpAuthRowTest, MethodTextUserAndPassword)
{
    SmtpPageFixture fixture;
    fixture.config().m_smtpServers.emplace_back();
    fixture.config().m_smtpServers[0].DefaultServer = 1;
    fixture.config().m_smtpServers[0].AuthMethod = GetParam().stored;
    fixture.Start();
    ASSERT_TRUE(fixture.page.Rows().has_value());
    EXPECT_EQ(fixture.page.Rows()->authMethod, GetParam().shown);
    EXPECT_EQ(fixture.page.UserAndPasswordEnabled(), GetParam().enabled);
    fixture.page.CommitSettings();
    EXPECT_EQ(fixture.config().m_smtpServers[0].AuthMethod, GetParam().committed);
}

// Both "not set" and automatic are shown as "None", and committing rewrites them as SmtpAuthNone.
INSTANTIATE_TEST_SUITE_P(Methods, SmtpAuthRowTest,
                         ::testing::Values(AuthCase{"NotSet", SmtpAuthNotSet, "None", false, SmtpAuthNone},
                                           AuthCase{"Automatic", SmtpAuthAuto, "None", false, SmtpAuthNone},
                                           AuthCase{"CramMd5", SmtpAuthCramMd5, "CRAM MD5", true, SmtpAuthCramMd5},
                                           AuthCase{"Ntlm", SmtpAuthNtlm, "NTLM", true, SmtpAuthNtlm}),
                         testsupport::ByLabel());

TEST(SmtpServersPageTest, ChoosingAuthLoginEnablesUserAndPasswordAndAnUnknownTextKeepsTheMethod)
{
    SmtpPageFixture fixture;
    fixture.Start();
    fixture.list.UserAdded("relay");
    auto& rows = fixture.page.Rows();
    ASSERT_TRUE(rows.has_value());
    EXPECT_FALSE(fixture.page.UserAndPasswordEnabled());
    // The lowercase text is accepted as AUTH LOGIN. It enables the user rows and commits as
    // SmtpAuthLogin.
    rows->authMethod = "auth login";
    fixture.page.OnPropertyChanged(CSmtpServersPage::kAuthMethod);
    EXPECT_TRUE(fixture.page.UserAndPasswordEnabled());
    fixture.page.CommitSettings();
    EXPECT_EQ(fixture.config().m_smtpServers[0].AuthMethod, SmtpAuthLogin);
    // Text that matches no method leaves the stored method as it was.
    rows->authMethod = "XOAUTH";
    fixture.page.CommitSettings();
    EXPECT_EQ(fixture.config().m_smtpServers[0].AuthMethod, SmtpAuthLogin);
}

// The connection test sends a real mail through the selected server's grid values.
class SmtpConnectionTest : public ::testing::Test {
protected:
    // The log is built before the fixture. The page starts with no servers, so each test adds its
    // own through the list.
    SmtpConnectionTest() : fixture(&log.Log()) { fixture.Start(); }
    // The server is added through the list, which selects it and shows its rows. The returned
    // reference is the page's row object, so edits made after AddServer are the values the
    // connection test reads.
    SmtpServerRows& AddServer(int port)
    {
        fixture.list.UserAdded("sink");
        SmtpServerRows& rows = *fixture.page.Rows();
        rows.host = "127.0.0.1";
        rows.port = port;
        rows.timeout = 10;
        rows.postmaster = "postmaster@example.test";
        return rows;
    }

    CapturedLog log;
    SmtpPageFixture fixture;
};

TEST_F(SmtpConnectionTest, TestMailWithAndWithoutAuthentication)
{
    const std::string password = "s3cret-Pass";
    testsupport::SmtpSinkOptions withAuth;
    withAuth.user = "mailer";
    withAuth.password = password;
    withAuth.authRequired = true;
    struct Case {
        const char* label;
        testsupport::SmtpSinkOptions options;
        const char* method;
        const char* authUser;
    };
    const Case cases[] = {
        {"no authentication", {}, "None", ""},
        {"AUTH LOGIN", withAuth, "AUTH LOGIN", "mailer"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // Each case gets a fresh sink, and the second case adds a second server named "sink". Its
        // rows replace the first server's as the ones shown.
        testsupport::SmtpSink sink(test.options);
        SmtpServerRows& rows = AddServer(sink.Port());
        rows.authMethod = test.method;
        rows.user = "mailer";
        rows.password = password;
        // OnConnectionTest returns true when a test ran, whatever its outcome; the outcome is read
        // from the rows.
        ASSERT_TRUE(fixture.page.OnConnectionTest());
        EXPECT_EQ(rows.testValue, "Successful") << rows.testDescription;
        EXPECT_EQ(rows.testColour, kConnectionTestPassed);
        // The description starts with the server's 250 reply code. The single received mail shows
        // which user authenticated, empty without authentication, and that it went to the
        // postmaster address.
        EXPECT_EQ(rows.testDescription.rfind("250", 0), 0u) << rows.testDescription;
        const auto mails = sink.Mails();
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].authUser, test.authUser);
        EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"postmaster@example.test"});
        ASSERT_FALSE(fixture.pane.tasks.empty());
        EXPECT_EQ(fixture.pane.tasks.back().text, "Successful");
        // A successful test adds a pane task with log kind -1.
        EXPECT_EQ(fixture.pane.tasks.back().logKind, -1);
    }
    // The password is set in both cases and must never appear in the log.
    EXPECT_EQ(log.AllText().find(password), std::string::npos);
}

TEST_F(SmtpConnectionTest, ClosedPortShowsErrorInRedWithTheReason)
{
    SmtpServerRows& rows = AddServer(testsupport::ClosedTcpPort());
    ASSERT_TRUE(fixture.page.OnConnectionTest());
    EXPECT_EQ(rows.testValue, "Error");
    EXPECT_EQ(rows.testColour, kConnectionTestFailed);
    EXPECT_FALSE(rows.testDescription.empty());
    // The failure text is stored in the server's record as well as in the row. The pane gets one
    // task that points at the send log.
    EXPECT_EQ(rows.testDescription, fixture.config().m_smtpServers[0].m_strTestResult);
    ASSERT_EQ(fixture.pane.tasks.size(), 1u);
    EXPECT_EQ(fixture.pane.tasks[0].text, "Error");
    EXPECT_EQ(fixture.pane.tasks[0].logKind, 1);  // the send log
}

// A server that takes the test mail and never answers its end: the test ends at the server's
// own time-out (not the 10 minutes a delivery grants that reply) and says the mail may have
// arrived.
TEST_F(SmtpConnectionTest, ServerSilentAfterTheDataShowsTheMailNotConfirmed)
{
    testsupport::SmtpSinkOptions silentAfterData;
    // "stall" makes the sink accept the data and never answer its end.
    silentAfterData.dataReply = "stall";
    testsupport::SmtpSink sink(silentAfterData);
    SmtpServerRows& rows = AddServer(sink.Port());
    // The row's five-second timeout, not the longer delivery wait, ends the test. That value
    // reappears in the expected description.
    rows.timeout = 5;
    ASSERT_TRUE(fixture.page.OnConnectionTest());
    EXPECT_EQ(rows.testValue, "Error");
    EXPECT_EQ(rows.testColour, kConnectionTestFailed);
    EXPECT_EQ(rows.testDescription,
              "not confirmed: the test mail may have arrived (no reply to the end of data within 5 s)");
}

TEST_F(SmtpConnectionTest, NoTestWithoutAServer)
{
    // With no server shown, the test refuses to start and leaves the status pane without tasks.
    EXPECT_FALSE(fixture.page.OnConnectionTest());
    EXPECT_TRUE(fixture.pane.tasks.empty());
}

}  // namespace
