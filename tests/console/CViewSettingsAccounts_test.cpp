// The accounts page model: the commit of the grid's texts, the port that follows the protocol,
// the list limits without losing accounts or members across a save, refused account names, the
// bounds of removals, the SMTP server by index, and the log-in test against Dovecot.
#include "console/model/CViewSettingsAccounts.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "RealConnectionBackend.h"
#include "config/CMasterConfig.h"
#include "console/model/CSmtpServersPage.h"
#include "console/model/PropertyRows.h"
#include "peers/DovecotServer.h"
#include "peers/ScriptedPeer.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ParamLabel.h"

using namespace console;

namespace {

// The page with its two lists on a fresh configuration that has the SMTP servers relay and backup.
struct AccountsFixture {
    // Accounts are added after the two servers, named account0, account1 and so on in order, which
    // the tests rely on. The EXPECT records a refused add without stopping construction, so a
    // later size check shows which add failed.
    explicit AccountsFixture(int accounts = 0)
    {
        config.m_smtpServers.emplace_back("relay", "127.0.0.1", 25, "postmaster@example.org", 0, "", "", 0, 1, 1, 1, 0,
                                          1, 1);
        config.m_smtpServers.emplace_back("backup", "127.0.0.2", 587, "postmaster@example.org", 0, "", "", 0, 1, 1, 1,
                                          0, 1, 0);
        for (int i = 0; i < accounts; ++i)
            EXPECT_TRUE(config.AddAccount("account" + std::to_string(i)).Ok());
    }
    // Every test attaches the two lists before InitialUpdate. Configuration that the page should
    // show at first must be set before Open. Later changes need OnShow, as the server tests do.
    void Open()
    {
        page.AttachLists(accountList, memberList);
        page.InitialUpdate();
    }
    // Imitates a user edit: the value is written, then OnPropertyChanged lets the page react at
    // once. Reactions include the protocol setting the port and a refused name reverting.
    // SetRowValue alone, as in the commit tests, leaves every text to be mapped at CommitSettings.
    void SetRow(const std::string& row, const std::string& value)
    {
        page.SetRowValue(row, value);
        page.OnPropertyChanged(row);
    }
    std::string RowValue(const std::string& row) const
    {
        return page.Row(row) != nullptr ? page.Row(row)->value : "<none>";
    }
    // Saves with the configuration writer and reads the file back into a second configuration.
    std::unique_ptr<CMasterConfig> SaveAndReload()
    {
        // Written and read with the same logging and program folder, so a failed reload points at
        // the saved file rather than at differing setups.
        EXPECT_TRUE(config.WriteMasterXml({fixture.logging, fixture.programFolder}).Ok());
        auto reloaded = std::make_unique<CMasterConfig>();
        // The second configuration reads from the data folder the first one just wrote into;
        // without this it would read another file or none.
        reloaded->m_strDataFolder = config.m_strDataFolder;
        reloaded->ReadMasterXml("", {fixture.logging, fixture.programFolder});
        // m_bLoaded is 1 only after a successful read; otherwise the load error is printed with
        // the failure.
        EXPECT_EQ(reloaded->m_bLoaded, 1) << reloaded->m_strLoadError;
        return reloaded;
    }

    consoletest::PageFixture fixture;
    CMasterConfig& config = fixture.config;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane status;
    CapturedLog log;
    consoletest::RealConnectionBackend backend{&log.Log()};
    // Members are built in declaration order. The page needs config, backend, prompt and status
    // built before it, the backend needs the log, and the two lists take the page's event
    // interfaces. Moving a member above what it uses would hand out references to members not yet
    // built.
    CViewSettingsAccounts page{config, backend, prompt, status};
    EditableListModel accountList{page.AccountEvents()};
    EditableListModel memberList{page.MemberEvents()};
};

CAccounts& DomainAccount(CMasterConfig& config, const std::string& name, int members)
{
    CAccounts& account = *config.AddAccount(name).Value();
    account.m_bDomainAccount = 1;
    for (int i = 0; i < members; ++i)
        account.m_members.push_back(
            std::make_unique<DomainMember>("Member " + std::to_string(i), "m" + std::to_string(i) + "@example.com"));
    return account;
}

// Joins each member as "email|name" in stored order, so one vector comparison catches a lost,
// duplicated, reordered or renamed member.
std::vector<std::string> Emails(const CAccounts& account)
{
    std::vector<std::string> emails;
    for (const auto& member : account.m_members)
        emails.push_back(member->EMAIL + "|" + member->NAME);
    return emails;
}

// --- commit of the grid's texts ---

struct CommitCase {
    const char* label;
    const char* protocol;
    int servertype;  // after the commit; the account starts as IMAP (1)
    const char* smtpServer;
    int smtpIndex;
};

class AccountCommitTest : public ::testing::TestWithParam<CommitCase> {};

TEST_P(AccountCommitTest, TextsMapBackToTheAccount)
{
    const CommitCase& c = GetParam();
    AccountsFixture f(1);
    CAccounts& account = *f.config.m_accounts[0];
    account.servertype = ServerTypeImap;
    account.m_nSmtpServer = 0;
    f.Open();
    f.accountList.UserSelect(0);
    // Rows are set without OnPropertyChanged, so choosing the protocol does not overwrite the
    // typed port as in ProtocolPortTest. The commit then maps each text on its own, and port 4711
    // survives every case.
    f.page.SetRowValue("ProtocolType", c.protocol);
    f.page.SetRowValue("SMTPServer", c.smtpServer);
    f.page.SetRowValue("Port", "4711");
    f.page.SetRowValue("Timeout", "");
    // "Yes" maps to leavemail 1, and "No" in the Active row maps to pull 0.
    f.page.SetRowValue("KeepEMails", "Yes");
    f.page.SetRowValue("Active", "No");
    // The destination text is split at ";" with the space after it dropped, giving two addresses
    // without surrounding blanks.
    f.page.SetRowValue("Destination", "a@example.com; b@example.com");
    f.page.CommitSettings();
    EXPECT_EQ(account.servertype, c.servertype);
    EXPECT_EQ(account.m_nSmtpServer, c.smtpIndex);
    EXPECT_EQ(account.port, 4711);
    EXPECT_EQ(account.timeout, 0);  // an empty number row is 0
    EXPECT_EQ(account.leavemail, 1);
    EXPECT_EQ(account.pull, 0);
    EXPECT_EQ(account.m_destinations, (std::vector<std::string>{"a@example.com", "b@example.com"}));
}

// Scheduled deleting takes no more days than the program's calendar holds (a century): a
// larger count is refused and the account keeps its days.
TEST(AccountCommitDays, CountsBeyondACenturyAreRefused)
{
    struct Case {
        const char* text;
        int days;
    };
    // 36500 (100 times 365) is kept, and 0 is accepted. 36501, 100000, the largest int and -1 are
    // all refused, and the account keeps the 3 days it started with.
    for (const Case& c : {Case{"36500", 36500}, Case{"36501", 3}, Case{"100000", 3}, Case{"2147483647", 3},
                          Case{"-1", 3}, Case{"0", 0}}) {
        // A fresh fixture per case, so a refused value is compared against the starting days and
        // not against the previous case's result.
        AccountsFixture f(1);
        CAccounts& account = *f.config.m_accounts[0];
        f.Open();
        f.accountList.UserSelect(0);
        f.page.SetRowValue("Days", c.text);
        f.page.CommitSettings();
        EXPECT_EQ(account.scheduleddeletingdays, c.days) << c.text;
    }
}

// Protocol and server names match regardless of case ("SIMAP", "BACKUP" gives index 1). An unknown
// protocol leaves the type at IMAP. An unknown server name stores -1 instead of keeping the old
// index 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, AccountCommitTest,
    ::testing::Values(CommitCase{"SimapLower", "simap", ServerTypeSimap, "relay", 0},
                      CommitCase{"SimapUpper", "SIMAP", ServerTypeSimap, "BACKUP", 1},
                      CommitCase{"UnknownProtocolKeepsType", "xyz", ServerTypeImap, "backup", 1},
                      CommitCase{"Pop3", "pop3", ServerTypePop3, "relay", 0},
                      CommitCase{"UnknownServerIsNone", "IMAP", ServerTypeImap, "nowhere", -1}),
    testsupport::ByLabel());

// --- the port follows the protocol ---

struct PortCase {
    const char* label;
    const char* protocol;
    const char* port;
};

class ProtocolPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(ProtocolPortTest, ChoosingAProtocolSetsItsPort)
{
    AccountsFixture f(1);
    f.Open();
    f.accountList.UserSelect(0);
    // A typed port goes in first, so the test shows the protocol choice replacing it both in the
    // row and, after the commit, in the account.
    f.SetRow("Port", "12345");
    f.SetRow("ProtocolType", GetParam().protocol);
    EXPECT_EQ(f.RowValue("Port"), GetParam().port);
    f.page.CommitSettings();
    EXPECT_EQ(std::to_string(f.config.m_accounts[0]->port), GetParam().port);
    // The commit of a changed port marks the configuration modified, so a save writes it.
    EXPECT_EQ(f.config.m_bModified, 1);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ProtocolPortTest,
                         ::testing::Values(PortCase{"Pop3", "POP3", "110"}, PortCase{"Imap", "IMAP", "143"},
                                           PortCase{"Spop3", "SPOP3", "995"}, PortCase{"Simap", "SIMAP", "993"}),
                         testsupport::ByLabel());

// --- limits: nothing beyond what the lists show is lost ---

class AccountLimitTest : public ::testing::TestWithParam<int> {};

// The counts 250 and 251 put the configuration at the list's limit and one past it. The list shows
// min(count, kMaxAccounts) entries, yet saving must write every account in order, listed or not.
TEST_P(AccountLimitTest, AllAccountsSurviveFillCommitSaveAndReload)
{
    const int count = GetParam();
    AccountsFixture f(count);
    f.Open();
    EXPECT_EQ(f.accountList.Count(), std::min(count, CViewSettingsAccounts::kMaxAccounts));
    // The last listed account is edited, and selecting -1 commits it. The check at the end shows
    // the edit went to that index and not to an unlisted account.
    f.accountList.UserSelect(f.accountList.Count() - 1);
    f.SetRow("HostName", "pop.example.com");
    f.accountList.UserSelect(-1);  // commits
    // A further account is refused at the limit and its entry taken out again.
    f.accountList.UserAdded("extra");
    ASSERT_EQ(f.prompt.shown.size(), 1u);
    EXPECT_EQ(f.prompt.shown[0].text, "Accounts limit reached.");
    EXPECT_EQ(f.accountList.Count(), std::min(count, CViewSettingsAccounts::kMaxAccounts));
    const auto reloaded = f.SaveAndReload();
    const auto& accounts = reloaded->m_accounts;
    // The reloaded file holds all count accounts, including the one the list never showed when
    // count is 251.
    ASSERT_EQ(static_cast<int>(accounts.size()), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(accounts[static_cast<size_t>(i)]->m_strName, "account" + std::to_string(i));
    EXPECT_EQ(accounts[static_cast<size_t>(f.accountList.Count() - 1)]->m_POPHOST, "pop.example.com");
}

INSTANTIATE_TEST_SUITE_P(Counts, AccountLimitTest, ::testing::Values(250, 251));

// With 251 accounts, list index 249 is the last entry shown. Removing it erases only that
// configuration entry, so the unlisted account250 moves into index 249, and m_nAccounts follows
// the vector's size.
TEST(AccountLimitTest, RemovingTheLastListedAccountKeepsTheOnesBeyondTheList)
{
    AccountsFixture f(251);
    f.Open();
    // One confirming answer for the delete prompt; without it UserDelete would get no yes.
    f.prompt.answers = {true};
    f.accountList.UserSelect(249);
    ASSERT_TRUE(f.accountList.UserDelete(f.prompt));
    ASSERT_EQ(f.config.m_accounts.size(), 250u);
    EXPECT_EQ(f.config.m_nAccounts, 250);
    EXPECT_EQ(f.config.m_accounts[249]->m_strName, "account250");
}

class MemberLimitTest : public ::testing::TestWithParam<int> {};

// The counts 999, 1000 and 1200 sit below, at and above kMaxMembers. The "single" account exists
// only so index 1 can be selected, which commits office.
TEST_P(MemberLimitTest, AllMembersSurviveFillCommitSaveAndReload)
{
    const int count = GetParam();
    AccountsFixture f;
    CAccounts& office = DomainAccount(f.config, "office", count);
    ASSERT_TRUE(f.config.AddAccount("single").Ok());
    const auto before = Emails(office);
    f.Open();
    f.accountList.UserSelect(0);
    EXPECT_TRUE(f.page.MembersShown());
    EXPECT_EQ(f.memberList.Count(), std::min(count, CViewSettingsAccounts::kMaxMembers));
    // One more is refused at the limit and taken out of the list again.
    f.memberList.UserAdded("late@example.com");
    ASSERT_EQ(f.prompt.shown.size(), 1u);
    EXPECT_EQ(f.prompt.shown[0].text, "Members limit reached.");
    EXPECT_EQ(f.memberList.Count(), std::min(count, CViewSettingsAccounts::kMaxMembers));
    f.accountList.UserSelect(1);  // commits office
    // Reselecting office and committing again runs a second commit of the same members. Emails
    // must still equal the starting list, so the unlisted members are neither dropped nor appended
    // twice.
    f.accountList.UserSelect(0);
    f.page.CommitSettings();
    EXPECT_EQ(Emails(office), before);
    const auto reloaded = f.SaveAndReload();
    EXPECT_EQ(Emails(*reloaded->m_accounts[0]), before);
}

INSTANTIATE_TEST_SUITE_P(Counts, MemberLimitTest, ::testing::Values(999, 1000, 1200));

// Of 1200 members, listed m0 is deleted and the new first entry (m1) renamed. After the commit,
// member i sits at index i-1, so m2 is at 1, m1199 stays last and index 998 keeps the display name
// "Member 999".
TEST(MemberLimitTest, EditsOfListedMembersKeepTheUnlistedOnes)
{
    AccountsFixture f;
    CAccounts& office = DomainAccount(f.config, "office", 1200);
    f.Open();
    f.accountList.UserSelect(0);
    f.memberList.UserSelect(0);
    f.prompt.answers = {true};
    ASSERT_TRUE(f.memberList.UserDelete(f.prompt));
    f.memberList.UserRenamed(0, "renamed@example.com");
    f.accountList.UserSelect(-1);
    ASSERT_EQ(office.m_members.size(), 1199u);
    EXPECT_EQ(office.m_members[0]->EMAIL, "renamed@example.com");
    EXPECT_EQ(office.m_members[1]->EMAIL, "m2@example.com");
    EXPECT_EQ(office.m_members.back()->EMAIL, "m1199@example.com");
    EXPECT_EQ(office.m_members[998]->NAME, "Member 999");  // display names stay
}

// With three members, two picks make five list entries. The commit appends them at indexes 3 and
// 4, and a picked address also becomes the member's display name.
TEST(MemberListTest, AddedMembersGoBeforeTheUnlistedOnes)
{
    AccountsFixture f;
    CAccounts& office = DomainAccount(f.config, "office", 3);
    f.Open();
    f.accountList.UserSelect(0);
    f.memberList.ApplyPicks(true, {"x@example.com", "y@example.com"});
    EXPECT_EQ(f.memberList.Count(), 5);
    f.page.CommitSettings();
    ASSERT_EQ(office.m_members.size(), 5u);
    EXPECT_EQ(office.m_members[3]->EMAIL, "x@example.com");
    EXPECT_EQ(office.m_members[4]->NAME, "y@example.com");
    EXPECT_EQ(f.config.m_bModified, 1);
}

// Choosing "Single Account" hides and empties the member list at once. The account keeps its
// domain flag and members until selecting another account commits the change.
TEST(MemberListTest, SwitchingToSingleAccountDropsTheMembersAtTheNextSelection)
{
    AccountsFixture f;
    CAccounts& office = DomainAccount(f.config, "office", 2);
    ASSERT_TRUE(f.config.AddAccount("other").Ok());
    f.Open();
    f.accountList.UserSelect(0);
    f.SetRow("Type", "Single Account");
    EXPECT_FALSE(f.page.MembersShown());
    EXPECT_EQ(f.memberList.Count(), 0);
    f.accountList.UserSelect(1);
    EXPECT_EQ(office.m_bDomainAccount, 0);
    EXPECT_TRUE(office.m_members.empty());
}

// --- removals check their bounds ---

TEST(AccountRemovalTest, IndexesOutsideTheListRemoveNothing)
{
    AccountsFixture f(2);
    DomainAccount(f.config, "office", 2);
    f.Open();
    f.accountList.UserSelect(2);
    for (int index : {-1, 3, 250}) {
        f.page.AccountEvents().OnItemRemoved(index);
        f.page.MemberEvents().OnItemRemoved(index);
    }
    EXPECT_EQ(f.config.m_accounts.size(), 3u);
    EXPECT_EQ(f.config.m_accounts[2]->m_members.size(), 2u);
    EXPECT_EQ(f.config.m_bModified, 0);
}

TEST(AccountRemovalTest, RemovedAccountKeepsItsFolder)
{
    AccountsFixture f(2);
    const std::string folder = f.config.m_accounts[0]->datadir;
    // The account's data folder exists on disk before the removal, so the check after it shows the
    // folder was left in place.
    std::filesystem::create_directories(folder);
    f.Open();
    f.accountList.UserSelect(0);
    f.prompt.answers = {true};
    ASSERT_TRUE(f.accountList.UserDelete(f.prompt));
    ASSERT_EQ(f.config.m_accounts.size(), 1u);
    EXPECT_EQ(f.config.m_accounts[0]->m_strName, "account1");
    // The list then selects the account that took the removed one's place, and the page shows it.
    EXPECT_EQ(f.page.CurrentAccount(), f.config.m_accounts[0].get());
    EXPECT_FALSE(f.page.Rows().empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(f.config.m_bModified, 1);
}

// Click sequences around an emptied list, selections of nothing or past the end, and a removal
// of the shown account with a grid edit pending: the list shows exactly the accounts, and an edit
// reaches the account shown when it was made. Accounts as "name|host".
TEST(AccountSequenceTest, ListAndAccountsStayInStep)
{
    struct Sequence {
        const char* label;
        void (*clicks)(AccountsFixture& f);
        std::vector<std::string> accounts;
    };
    const Sequence sequences[] = {
        {"DeleteEveryAccountThenDeleteTestAndNew",
         [](AccountsFixture& f) {
             f.accountList.UserSelect(0);
             // One yes per account. The loop ends when UserDelete returns false on the emptied
             // list.
             f.prompt.answers = {true, true};
             while (f.accountList.UserDelete(f.prompt)) {
             }
             // With no account left, the log-in test returns 1, and the host edit that follows
             // must reach no account: the result holds only "fresh".
             EXPECT_EQ(f.page.OnConnectionTest(), 1);
             f.SetRow("HostName", "pop.example.com");
             f.accountList.UserAdded("fresh");
             f.SetRow("HostName", "fresh.example.com");
         },
         {"fresh|fresh.example.com"}},
        {"SelectNothingThenPastTheEndThenEdit",
         [](AccountsFixture& f) {
             f.accountList.UserSelect(0);
             f.SetRow("HostName", "kept.example.com");
             // Selecting -1 commits kept.example.com. Index 9 then lies past the end both as a
             // list click and as a raw event, so no account is shown. The "lost" edit goes nowhere
             // and a delete finds nothing to remove.
             f.accountList.UserSelect(-1);
             f.accountList.UserSelect(9);
             f.page.AccountEvents().OnSelectionChanged(9);
             f.SetRow("HostName", "lost.example.com");
             EXPECT_FALSE(f.accountList.UserDelete(f.prompt));
         },
         {"account0|kept.example.com", "account1|"}},
        {"DeleteTheShownAccountThenEditTheGrid",
         [](AccountsFixture& f) {
             // The gone.example.com edit is still pending when account0 is deleted. It must not
             // land on account1, which then becomes shown and takes the next edit.
             f.accountList.UserSelect(0);
             f.SetRow("HostName", "gone.example.com");
             f.prompt.answers = {true};
             ASSERT_TRUE(f.accountList.UserDelete(f.prompt));
             f.SetRow("HostName", "next.example.com");
         },
         {"account1|next.example.com"}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.label);
        AccountsFixture f(2);
        f.Open();
        sequence.clicks(f);
        f.page.CommitSettings();
        f.page.CommitSettings();
        std::vector<std::string> accounts;
        std::vector<std::string> names;
        for (const auto& account : f.config.m_accounts) {
            accounts.push_back(account->m_strName + "|" + account->m_POPHOST);
            names.push_back(account->m_strName);
        }
        EXPECT_EQ(accounts, sequence.accounts);
        EXPECT_EQ(f.accountList.Entries(), names);
    }
}

// --- account names become folders ---

class AccountNameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AccountNameTest, RefusedNamesSayWhyAndChangeNothing)
{
    // The refused names are empty, one with a slash, "..", one containing "..", and one starting
    // with a dot. Each is tried as a new entry, through the Name row, through the label editor and
    // at a commit.
    const std::string name = GetParam();
    AccountsFixture f(1);
    f.Open();
    // As a new list entry: no account, the entry is taken out again.
    f.accountList.UserAdded(name);
    EXPECT_EQ(f.config.m_accounts.size(), 1u);
    EXPECT_EQ(f.accountList.Entries(), std::vector<std::string>{"account0"});
    // Through the Name row and through the list's label editor: the old name stays.
    f.accountList.UserSelect(0);
    f.SetRow("Name", name);
    EXPECT_EQ(f.RowValue("Name"), "account0");
    f.accountList.UserRenamed(0, name);
    EXPECT_EQ(f.accountList.Text(0), "account0");
    f.page.CommitSettings();
    EXPECT_EQ(f.config.m_accounts[0]->m_strName, "account0");
    ASSERT_EQ(f.prompt.shown.size(), name.empty() ? 1u : 3u);  // the list's editor drops an empty text itself
    for (const auto& shown : f.prompt.shown)
        EXPECT_NE(shown.text.find("Invalid account name"), std::string::npos) << shown.text;
}

INSTANTIATE_TEST_SUITE_P(Names, AccountNameTest, ::testing::Values("", "a/b", "..", "x..y", ".hidden"));

TEST(AccountNameTest, GoodNamesRenameEverywhere)
{
    AccountsFixture f(2);
    int changes = 0;
    // The callback counts notifications. The Name row rename, the label rename and the added
    // account each call it once, three in all.
    f.page.m_accountsChanged = [&] { ++changes; };
    f.Open();
    f.accountList.UserSelect(1);
    f.SetRow("Name", "sales");
    EXPECT_EQ(f.accountList.Text(1), "sales");
    EXPECT_EQ(f.config.m_accounts[1]->m_strName, "sales");
    f.accountList.UserRenamed(1, "support");
    EXPECT_EQ(f.RowValue("Name"), "support");
    // An account added through the list becomes the current one and fills the Name row; a name
    // with a space is accepted.
    f.accountList.UserAdded("new one");
    EXPECT_EQ(f.config.m_accounts.back()->m_strName, "new one");
    EXPECT_EQ(f.page.CurrentAccount(), f.config.m_accounts.back().get());
    EXPECT_EQ(f.RowValue("Name"), "new one");
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(f.prompt.shown.empty());
}

// A name another account has, in any case, would give a new account the other one's spool
// folder and let the mail view and the scheduled deletions (both found by name) take the other
// account: refused on every way in. The account's own name in another case stays allowed.
TEST(AccountNameTest, NameOfAnotherAccountIsRefusedEverywhere)
{
    AccountsFixture f(2);
    f.Open();
    // "ACCOUNT1" differs from account1 only in case and is refused, so the list keeps just the two
    // entries.
    f.accountList.UserAdded("ACCOUNT1");
    EXPECT_EQ(f.config.m_accounts.size(), 2u);
    EXPECT_EQ(f.accountList.Entries(), (std::vector<std::string>{"account0", "account1"}));
    f.accountList.UserSelect(0);
    f.SetRow("Name", "Account1");
    EXPECT_EQ(f.RowValue("Name"), "account0");
    f.accountList.UserRenamed(0, "account1");
    EXPECT_EQ(f.accountList.Text(0), "account0");
    f.page.SetRowValue("Name", "account1");  // an edit still open when the page commits
    f.page.CommitSettings();
    EXPECT_EQ(f.config.m_accounts[0]->m_strName, "account0");
    ASSERT_EQ(f.prompt.shown.size(), 3u);
    for (const auto& shown : f.prompt.shown)
        EXPECT_NE(shown.text.find("another account has this name"), std::string::npos) << shown.text;

    // The account's own name in another case is taken without a further message; the count stays
    // at three.
    f.SetRow("Name", "Account0");
    EXPECT_EQ(f.config.m_accounts[0]->m_strName, "Account0");
    EXPECT_EQ(f.accountList.Text(0), "Account0");
    EXPECT_EQ(f.prompt.shown.size(), 3u);
}

// --- the SMTP server by index ---

TEST(AccountSmtpServerTest, IndexOutsideTheListShowsEmptyAndStoresNone)
{
    AccountsFixture f(1);
    // Index 7 lies past the two servers. The row shows nothing, and the commit stores -1, as an
    // unknown name does.
    f.config.m_accounts[0]->m_nSmtpServer = 7;
    f.Open();
    f.accountList.UserSelect(0);
    EXPECT_EQ(f.RowValue("SMTPServer"), "");
    f.page.CommitSettings();
    EXPECT_EQ(f.config.m_accounts[0]->m_nSmtpServer, -1);
}

TEST(AccountSmtpServerTest, ShowingThePageAgainReadsTheServersAgain)
{
    AccountsFixture f(1);
    f.config.m_accounts[0]->m_nSmtpServer = 1;
    f.Open();
    f.accountList.UserSelect(0);
    f.SetRow("SMTPServer", "relay");  // chosen, not yet committed
    // OnPropertyChanged already stores index 0 in the account before any commit.
    EXPECT_EQ(f.config.m_accounts[0]->m_nSmtpServer, 0);
    // Meanwhile the servers page renames relay and adds a third server.
    f.config.m_smtpServers[0].Name = "main relay";
    f.config.m_smtpServers.emplace_back("third", "127.0.0.3", 25, "postmaster@example.org", 0, "", "", 0, 1, 1, 1, 0, 1,
                                        0);
    // OnShow rebuilds the rows and raises the generation. The options come from the current server
    // list in order, and index 0 now shows its new name. The commit keeps index 0.
    const int generation = f.page.RowsGeneration();
    f.page.OnShow();
    EXPECT_GT(f.page.RowsGeneration(), generation);
    EXPECT_EQ(f.RowValue("SMTPServer"), "main relay");
    EXPECT_EQ(f.page.Row("SMTPServer")->options, (std::vector<std::string>{"main relay", "backup", "third"}));
    f.page.CommitSettings();
    EXPECT_EQ(f.config.m_accounts[0]->m_nSmtpServer, 0);
}

// The servers page edits the server list while this page still shows the account (the saver
// commits every page, shown or not).
struct ServerEditCase {
    const char* label;
    bool remove;        // else rename
    int edited;         // the server renamed or removed
    int expectedIndex;  // of the account that used "backup" (1)
};

class AccountServerEditTest : public ::testing::TestWithParam<ServerEditCase> {};

TEST_P(AccountServerEditTest, AccountKeepsItsServerAcrossACommitWithoutShowingThePage)
{
    const ServerEditCase& c = GetParam();
    AccountsFixture f(1);
    f.config.m_accounts[0]->m_nSmtpServer = 1;
    f.Open();
    f.accountList.UserSelect(0);
    ASSERT_EQ(f.RowValue("SMTPServer"), "backup");

    // A servers page on the same configuration; its list is filled from ServerNames before the
    // clicks.
    CSmtpServersPage servers(f.config, f.status, f.backend);
    EditableListModel serverList(servers);
    servers.AttachList(serverList);
    servers.InitialUpdate();
    for (const std::string& name : servers.ServerNames())
        serverList.AddItem(name);
    serverList.UserSelect(c.edited);
    // Renaming backup keeps index 1, removing relay shifts backup to 0, and removing backup leaves
    // the account with -1.
    if (c.remove) {
        f.prompt.answers = {true};
        ASSERT_TRUE(serverList.UserDelete(f.prompt));
    } else {
        serverList.UserRenamed(c.edited, "fallback");
        serverList.UserSelect(-1);  // commits the new name
    }
    // The commit runs without OnShow, as a save that commits every page would; it must store the
    // index after the server edit.
    f.page.CommitSettings();
    EXPECT_EQ(f.config.m_accounts[0]->m_nSmtpServer, c.expectedIndex);
    // Shown again, the row names the server the account now uses.
    f.page.OnShow();
    EXPECT_EQ(f.RowValue("SMTPServer"), SmtpServerNameAt(f.config, c.expectedIndex));
}

INSTANTIATE_TEST_SUITE_P(Edits, AccountServerEditTest,
                         ::testing::Values(ServerEditCase{"RenameItsServer", false, 1, 1},
                                           ServerEditCase{"RemoveAnEarlierServer", true, 0, 0},
                                           ServerEditCase{"RemoveItsServer", true, 1, -1}),
                         testsupport::ByLabel());

// --- the log-in test ---

TEST(AccountLoginTest, MissingPasswordConnectsNowhere)
{
    AccountsFixture f(1);
    CAccounts& account = *f.config.m_accounts[0];
    account.m_POPHOST = "127.0.0.1";
    account.m_UID = "anna";
    // A peer that would greet and record the client's first command.
    testsupport::ScriptedPeer peer({testsupport::ScriptedPeer::Send("+OK ready\r\n"),
                                    testsupport::ScriptedPeer::ReadLine()});
    account.port = peer.Port();
    f.Open();
    f.accountList.UserSelect(0);
    // Before any test the row invites a click and has the untested colour.
    EXPECT_EQ(f.page.TestColour(), kConnectionTestUntested);
    EXPECT_EQ(f.RowValue("ConnectionTest"), "Click here to verify");
    EXPECT_EQ(f.page.OnConnectionTest(), 1);
    EXPECT_EQ(f.RowValue("ConnectionTest"), "Error");
    EXPECT_EQ(f.page.TestColour(), kConnectionTestFailed);
    // A missing password fails before connecting: no tasks-pane entry and no exception in the log.
    EXPECT_TRUE(f.status.tasks.empty());
    EXPECT_EQ(f.log.AllText().find("POP3 Exception"), std::string::npos);
    EXPECT_TRUE(peer.ReceivedLines().empty());
}

TEST(AccountLoginTest, WithoutAnAccountThereIsNothingToTest)
{
    AccountsFixture f(1);
    f.Open();
    // Open selects no account, so there is nothing to test: the result is 1 and no task is
    // reported.
    EXPECT_EQ(f.page.OnConnectionTest(), 1);
    EXPECT_TRUE(f.status.tasks.empty());
}

const std::string kPassword = "Geheim 123!";

struct LoginCase {
    const char* label;
    const char* protocol;
    const char* password;
    bool success;
};

class AccountLoginPeerTest : public ::testing::TestWithParam<LoginCase> {
protected:
    // One server per suite, with the single user anna and kPassword, is started before the first
    // case and deleted after the last.
    static void SetUpTestSuite() { s_server = new testsupport::DovecotServer({{"anna", kPassword}}); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    // Maps a protocol to the server's port; any other text, POP3 included, gets the plain POP3
    // port.
    static int Port(const std::string& protocol)
    {
        if (protocol == "IMAP")
            return s_server->ImapPort();
        if (protocol == "SIMAP")
            return s_server->ImapsPort();
        if (protocol == "SPOP3")
            return s_server->Pop3sPort();
        return s_server->Pop3Port();
    }
    // Each test object holds a TrustScope over the shared test authority's CA file while the SPOP3
    // and SIMAP cases connect.
    testsupport::TrustScope m_trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    static testsupport::DovecotServer* s_server;
};

// The out-of-class definition of the static pointer, null until SetUpTestSuite runs.
testsupport::DovecotServer* AccountLoginPeerTest::s_server = nullptr;

TEST_P(AccountLoginPeerTest, ColoursTheRowAndReportsInTheTasksPane)
{
    const LoginCase& c = GetParam();
    AccountsFixture f(1);
    f.Open();
    f.accountList.UserSelect(0);
    f.SetRow("HostName", "localhost");
    f.SetRow("UserName", "anna");
    f.SetRow("Password", c.password);
    f.SetRow("ProtocolType", c.protocol);
    f.SetRow("Port", std::to_string(Port(c.protocol)));
    f.SetRow("Timeout", "10");
    // 0 means the log-in worked and 1 that it failed. Either way exactly one tasks-pane entry is
    // made.
    EXPECT_EQ(f.page.OnConnectionTest(), c.success ? 0 : 1);
    ASSERT_EQ(f.status.tasks.size(), 1u);
    const std::string logText = f.log.AllText();
    if (c.success) {
        EXPECT_EQ(f.RowValue("ConnectionTest"), "Successful");
        EXPECT_EQ(f.page.TestColour(), kConnectionTestPassed);
        EXPECT_EQ(f.status.tasks[0].text, "Successful");
        // A success carries logKind -1 and logs no exception.
        EXPECT_EQ(f.status.tasks[0].logKind, -1);
        EXPECT_EQ(logText.find("POP3 Exception"), std::string::npos) << logText;
        return;
    }
    EXPECT_EQ(f.RowValue("ConnectionTest"), "Error");
    EXPECT_EQ(f.page.TestColour(), kConnectionTestFailed);
    EXPECT_EQ(f.status.tasks[0].text, "Error");
    EXPECT_EQ(f.status.tasks[0].logKind, 0);  // with the link to the receive log
    EXPECT_TRUE(f.status.tasks[0].expand);
    // A failure logs the exception with this prefix, which the missing-password tests check is
    // absent.
    EXPECT_NE(logText.find("POP3 Exception OnConnectionTest: "), std::string::npos) << logText;
}

// The suite's server and trust are in place, yet an empty password ends as an error before any
// report: no task and no logged exception.
TEST_F(AccountLoginPeerTest, EmptyPasswordIsAnErrorWithoutATasksPaneMessage)
{
    AccountsFixture f(1);
    f.Open();
    f.accountList.UserSelect(0);
    f.SetRow("HostName", "localhost");
    f.SetRow("UserName", "anna");
    f.SetRow("Password", "");
    f.SetRow("ProtocolType", "IMAP");
    f.SetRow("Port", std::to_string(Port("IMAP")));
    EXPECT_EQ(f.page.OnConnectionTest(), 1);
    EXPECT_EQ(f.RowValue("ConnectionTest"), "Error");
    EXPECT_EQ(f.page.TestColour(), kConnectionTestFailed);
    EXPECT_TRUE(f.status.tasks.empty());
    EXPECT_EQ(f.log.AllText().find("POP3 Exception"), std::string::npos);
}

// A wrong password is tried on plain POP3 and on SIMAP, so both the plain and the TLS paths report
// failure.
INSTANTIATE_TEST_SUITE_P(Logins, AccountLoginPeerTest,
                         ::testing::Values(LoginCase{"Pop3", "POP3", "Geheim 123!", true},
                                           LoginCase{"Spop3", "SPOP3", "Geheim 123!", true},
                                           LoginCase{"Imap", "IMAP", "Geheim 123!", true},
                                           LoginCase{"Simap", "SIMAP", "Geheim 123!", true},
                                           LoginCase{"Pop3BadPassword", "POP3", "wrong", false},
                                           LoginCase{"SimapBadPassword", "SIMAP", "wrong", false}),
                         testsupport::ByLabel());

}  // namespace
