// The names and lookups of an account's spool folder: where a mail of each state lies, which
// state the files give, which files are queued, and that nothing else is taken for a mail.
#include "spool/AccountSpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "config/CMasterConfig.h"
#include "platform/DurableFile.h"
#include "spool/HeldMails.h"
#include "statistics/_ReportMail.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WriteFileText;

const std::string kId = "0123456789ABCDEF0123456789ABCDEF";

TEST(AccountSpool, FolderTextWithoutSlashLiesBelowTheDataFolderAndEndsWithOneSlash)
{
    CMasterConfig config;
    CAccounts& account = *config.AddAccount("sales").Value();
    account.datadir = "sales";
    EXPECT_EQ(AccountSpool::Of(account, "/data/").Folder(), "/data/sales/");
    account.datadir = "/srv/spool/sales//";
    EXPECT_EQ(AccountSpool::Of(account, "/data/").Folder(), "/srv/spool/sales/");
}

TEST(AccountSpool, EveryStateHasItsFileAndStatus)
{
    const AccountSpool spool("/spool/sales");
    EXPECT_EQ(spool.PathOf(kId, SpoolState::Received), "/spool/sales/" + kId + ".mail");
    EXPECT_EQ(spool.PathOf(kId, SpoolState::Sent), "/spool/sales/" + kId + ".send");
    EXPECT_EQ(spool.PathOf(kId, SpoolState::Bad), "/spool/sales/BadEmails/" + kId + ".mail");
    EXPECT_EQ(spool.PathOf(kId, SpoolState::Routed), "");
    EXPECT_EQ(spool.BadPath(kId), "/spool/sales/" + kId + ".bad");
    for (SpoolState state : {SpoolState::Received, SpoolState::Sent, SpoolState::Bad})
        EXPECT_EQ(SpoolStateOfStatus(MailStatusOfState(state)), state);
    EXPECT_EQ(SpoolStateOfStatus(MailStatusOnServer), std::nullopt);
    EXPECT_EQ(AccountSpool::IdOfPath("/spool/a.mail/" + kId + ".mail"), kId);
}

TEST(AccountSpool, NumberedNamesNeverRepeatTheFirstOne)
{
    EXPECT_EQ(AccountSpool::BadFallbackName(kId, 1), kId + ".bad");
    EXPECT_EQ(AccountSpool::BadFallbackName(kId, 2), kId + "_2.bad");
    EXPECT_EQ(AccountSpool::BadEmailsName(kId + ".mail", 1), "BadEmails/" + kId + ".mail");
    EXPECT_EQ(AccountSpool::BadEmailsName(kId + ".mail", 3), "BadEmails/" + kId + "_3.mail");
    EXPECT_EQ(AccountSpool::SecuredName(kId), kId + "_secured.mail");
}

TEST(AccountSpool, StateFollowsTheFilesQueuedFirst)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    EXPECT_EQ(spool.StateOf(kId), std::nullopt);
    fs::create_directory(spool.BadEmailsFolder());
    WriteFileText(spool.PathOf(kId, SpoolState::Bad), "x");
    EXPECT_EQ(spool.StateOf(kId), SpoolState::Bad);
    WriteFileText(spool.SentPath(kId), "x");
    EXPECT_EQ(spool.StateOf(kId), SpoolState::Sent);
    WriteFileText(spool.MailPath(kId), "x");
    EXPECT_EQ(spool.StateOf(kId), SpoolState::Received);
}

// A mail a killed run left under its check name waits: the console shows it queued, and its
// delete takes that file.
// Fault guarded: the console showed no such mail, and its delete removed nothing.
TEST(AccountSpool, AMailUnderItsCheckNameIsQueued)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    WriteFileText(spool.CheckPath(kId), "x");
    EXPECT_EQ(spool.StateOf(kId), SpoolState::Received);
    ASSERT_TRUE(spool.Remove(kId, SpoolState::Received).Ok());
    EXPECT_TRUE(testsupport::FolderEntries(folder.Path()).empty());
}

// The duplicate test's question: a mail waiting (also under its check name), delivered, given
// up on (in BadEmails or under the ".bad" fallback), routed away or removed while its deletion on
// the server waits was received; a secured copy or a numbered BadEmails name of another
// mail says nothing about this one.
TEST(AccountSpool, MailInAnyStateCountsAsReceived)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    fs::create_directory(spool.BadEmailsFolder());
    const struct {
        const char* id;
        const char* file;
        bool held;
    } cases[] = {{"A", "A.mail", true},           {"B", "B.send", true},         {"C", "BadEmails/C.mail", true},
                 {"D", "D.bad", true},            {"E", "E.txt", false},         {"F", "F_secured.mail", false},
                 {"G", "BadEmails/G.send", false}, {"H", "H/H.mail", false},   {"I", "I.routed", true},
                 {"J", "J.check", true},          {"K", "K.removed", true}};
    for (const auto& each : cases) {
        fs::create_directories((folder.Path() / each.file).parent_path());
        WriteFileText(folder.Path() / each.file, "x");
    }
    for (const auto& each : cases)
        EXPECT_EQ(spool.HoldsMail(each.id), each.held) << each.file;
    EXPECT_FALSE(AccountSpool(folder.Folder() + "missing").HoldsMail("A"));
}

// Moving a mail aside takes every file HoldsMail counts to the next free numbered name of its
// kind (a name taken by an earlier move is skipped, never replaced) and the record of its
// refusals with the queued file; afterwards the ID names no mail, and nothing else is touched.
TEST(AccountSpool, MovingAMailAsideFreesItsIdInEveryState)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    fs::create_directory(spool.BadEmailsFolder());
    const std::vector<std::pair<std::string, std::string>> moves = {
        {"A.mail", "A_2.mail"},           {"A.send", "A_2.send"}, {"BadEmails/A.mail", "BadEmails/A_3.mail"},
        {"A.bad", "A_2.bad"},             {"A.routed", "A_2.routed"}, {"A.check", "A_2.check"},
        {"A.removed", "A_2.removed"}};
    for (const auto& [from, to] : moves)
        WriteFileText(folder.Path() / from, from);
    WriteFileText(folder.Path() / "BadEmails/A_2.mail", "moved before");
    WriteFileText(folder.Path() / "A.refused", "");
    WriteFileText(folder.Path() / "B.mail", "another mail");

    ASSERT_TRUE(spool.MoveMailAside("A").Ok());
    EXPECT_FALSE(spool.HoldsMail("A"));
    for (const auto& [from, to] : moves)
        EXPECT_EQ(testsupport::ReadFileText(folder.Path() / to), from) << to;
    EXPECT_EQ(testsupport::ReadFileText(folder.Path() / "BadEmails/A_2.mail"), "moved before");
    EXPECT_FALSE(fs::exists(folder.Path() / "A.refused"));
    EXPECT_EQ(testsupport::ReadFileText(folder.Path() / "B.mail"), "another mail");
    EXPECT_TRUE(spool.MoveMailAside("A").Ok()) << "nothing left to move";
}

// Fault guarded: any existing path counted as a held mail, so a folder named like a mail file,
// or the spool folder itself once a NUL in a recorded ID cut the path short, made a mail
// "received before" and let it be deleted on its server unread.
TEST(AccountSpool, OnlyRegularFilesCountAsHeld)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    fs::create_directory(folder.Path() / "J.mail");
    WriteFileText(folder.Path() / "target", "x");
    fs::create_symlink(folder.Path() / "target", folder.Path() / "K.send");
    EXPECT_FALSE(spool.HoldsMail("J"));
    EXPECT_FALSE(spool.HoldsMail("K"));
    EXPECT_FALSE(spool.HoldsMail(std::string(1, '\0')));
}

// A queued mail's ".refused" record leaves with it (deleted, or moved between states in the
// console, or moved aside for a new mail of its ID) and a mail put back into the queue starts
// without one, so no mail inherits the refusal day of another.
TEST(AccountSpool, RefusedRecordLeavesWithItsQueuedMail)
{
    using Move = std::function<platform::Result<void>(const AccountSpool&)>;
    const struct {
        const char* label;
        SpoolState from;
        Move move;
    } cases[] = {
        {"Deleted", SpoolState::Received,
         [](const AccountSpool& spool) { return spool.Remove(kId, SpoolState::Received); }},
        {"MarkedSent", SpoolState::Received,
         [](const AccountSpool& spool) { return spool.MoveBetweenStates(kId, SpoolState::Received, SpoolState::Sent); }},
        {"GivenUp", SpoolState::Received,
         [](const AccountSpool& spool) { return spool.MoveBetweenStates(kId, SpoolState::Received, SpoolState::Bad); }},
        {"PutBackIntoTheQueue", SpoolState::Bad,
         [](const AccountSpool& spool) { return spool.MoveBetweenStates(kId, SpoolState::Bad, SpoolState::Received); }},
        {"MovedAside", SpoolState::Received, [](const AccountSpool& spool) { return spool.MoveMailAside(kId); }}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        testsupport::TempDir folder;
        const AccountSpool spool(folder.Folder());
        fs::create_directory(spool.BadEmailsFolder());
        WriteFileText(spool.PathOf(kId, each.from), "x");
        WriteFileText(spool.RefusedForNowPath(kId), "");
        const auto done = each.move(spool);
        ASSERT_TRUE(done.Ok()) << done.Error().text;
        EXPECT_FALSE(fs::exists(spool.RefusedForNowPath(kId)));
    }
}

TEST(AccountSpool, OnlyReceivedMailFilesAreQueued)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    fs::create_directory(spool.BadEmailsFolder());
    for (const char* name : {"B.mail", "A.mail", "A.send", "A.bad", "A_secured.mail", ".hidden.mail", ".mail",
                                    ".~sorvane-tmp.C.x1y2z3", "notes.txt", "BadEmails/D.mail", "E.check"})
        WriteFileText(folder.Path() / name, "x");
    fs::create_directory(folder.Path() / "dir.mail");
    fs::create_symlink(folder.Path() / "B.mail", folder.Path() / "link.mail");
    EXPECT_EQ(spool.QueuedMails(), (std::vector<std::string>{spool.MailPath("A"), spool.MailPath("B")}));
    EXPECT_TRUE(AccountSpool(folder.Folder() + "missing").QueuedMails().empty());
}

// Fault guarded: a FIFO or a device under a queued mail's name was passed over in silence at
// every run, a mail that never went and that nobody was told of.
TEST(AccountSpool, AQueuedNameThatIsNoFileIsAMailThatCannotBeRead)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    std::vector<AccountSpool::UnreadableMail> expected;
    for (const testsupport::NotAFile& notAFile : testsupport::NotAFiles()) {
        const std::string id = std::string("ID") + notAFile.label;
        testsupport::PutNotAFile(spool.MailPath(id), notAFile.kind);
        expected.push_back({id, spool.MailPath(id) + notAFile.reason});
        // The other names of a mail are no queued mail's.
        testsupport::PutNotAFile(spool.SentPath(id), notAFile.kind);
    }
    WriteFileText(spool.MailPath("FILE"), "x");
    fs::create_symlink(spool.MailPath("FILE"), spool.MailPath("LINKTOFILE"));  // readable, as the spool leaves links
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.id < b.id; });

    const auto unreadable = spool.UnreadableQueuedMails();
    ASSERT_EQ(unreadable.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(unreadable[i].id, expected[i].id);
        EXPECT_EQ(unreadable[i].reason, expected[i].reason);
    }
    EXPECT_EQ(spool.QueuedMails(), std::vector<std::string>{spool.MailPath("FILE")});
}

// The check before a mail's delivery renames the mail itself, to its check name and back, and
// makes no other call: no new file, so a folder out of inodes still takes it. A mail that
// refuses the rename refuses the check and stays queued.
TEST(AccountSpool, MailCheckRenamesTheMailAndBackOnly)
{
    testsupport::TempDir folder;
    testsupport::FaultyFileIo io;
    const AccountSpool spool(folder.Folder(), io);
    WriteFileText(spool.MailPath(kId), "mail");
    ASSERT_TRUE(spool.CheckMailTakesRename(kId).Ok());
    EXPECT_EQ(testsupport::FolderEntries(folder.Path()), std::vector<std::string>{kId + ".mail"});
    ASSERT_EQ(io.Trace().size(), 2u);
    EXPECT_EQ(io.Trace()[0].kind, testsupport::FaultyFileIo::kRename);
    EXPECT_EQ(io.Trace()[0].file, spool.CheckPath(kId));
    EXPECT_EQ(io.Trace()[1].file, spool.MailPath(kId));

    io.Clear();
    io.FailAt(testsupport::FaultyFileIo::kRename, EPERM);
    const auto refused = spool.CheckMailTakesRename(kId);
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.Error().text.find("Operation not permitted"), std::string::npos) << refused.Error().text;
    EXPECT_EQ(testsupport::FolderEntries(folder.Path()), std::vector<std::string>{kId + ".mail"});
}

// What a run killed between two renames, or between the link and the unlink of one, leaves, and
// names made by hand that look like it. Two names are one mail only when both are regular files
// of one inode: the second name goes (the temporary name of the mail's receive and the check
// name beside the queued one; the queued name beside the delivered one, so the mail is not sent
// again), and a mail under its check name alone is queued again. Anything else (a link, another
// file under the name) stays as it is; a check name that cannot go back is named. Until then
// every mail that waits counts once, also under its check name.
// Faults guarded: a queued name on the delivered file sent the mail again; a link "<ID>.mail"
// to "<ID>.check" was taken for a second name, and the only copy of the mail was removed; the
// temporary name a receive cut inside its commit left on the queued file stayed, and outlived
// the console's delete.
struct CutRename {
    const char* label;
    std::function<void(const AccountSpool&, const fs::path& outside)> make;
    std::vector<std::string> waiting;  // before the repair: queued or under the check name
    std::vector<std::string> after;
    bool stuck;
    std::optional<SpoolState> shown;       // the state the console shows before the repair
    std::vector<std::string> afterDelete;  // what the console's delete of that state leaves
};

void PrintTo(const CutRename& c, std::ostream* out) { *out << c.label; }

// "<ID>.mail" renamed to "<ID>.send" where the file system makes the rename as link and unlink,
// the run ending between the two.
void MarkCutBetweenLinkAndUnlink(const AccountSpool& spool, const std::string& id)
{
    testsupport::FaultyFileIo io;
    io.FailAt(testsupport::FaultyFileIo::kRename, EINVAL);
    io.FailAt(testsupport::FaultyFileIo::kUnlink, EIO);
    ASSERT_FALSE(platform::RenameNoReplace(spool.MailPath(id), spool.SentPath(id), io).Ok());
}

const CutRename kCutRenames[] = {
    {"CheckNameAlone", [](const AccountSpool& s, const fs::path&) { WriteFileText(s.CheckPath("A"), "A"); },
     {"A.check"}, {"A.mail"}, false, SpoolState::Received, {}},
    {"CheckAndQueuedNameOfOneFile",
     [](const AccountSpool& s, const fs::path&) {
         WriteFileText(s.MailPath("A"), "A");
         fs::create_hard_link(s.MailPath("A"), s.CheckPath("A"));
     },
     {"A.mail"}, {"A.mail"}, false, SpoolState::Received, {}},
    {"QueuedAndReceiveTemporaryNameOfOneFile",
     [](const AccountSpool& s, const fs::path&) {
         WriteFileText(s.MailPath("A"), "A");
         fs::create_hard_link(s.MailPath("A"), s.Folder() + ".~sorvane-tmp.A.x1y2z3");
     },
     {"A.mail"}, {"A.mail"}, false, SpoolState::Received, {}},
    {"QueuedAndDeliveredNameOfOneFile",
     [](const AccountSpool& s, const fs::path&) {
         WriteFileText(s.MailPath("A"), "A");
         MarkCutBetweenLinkAndUnlink(s, "A");
     },
     {}, {"A.send"}, false, SpoolState::Sent, {}},
    {"QueuedNameIsALinkToTheCheckName",
     [](const AccountSpool& s, const fs::path&) {
         WriteFileText(s.CheckPath("A"), "A");
         fs::create_symlink("A.check", s.MailPath("A"));
     },
     {"A.check"}, {"A.check", "A.mail"}, true, SpoolState::Received, {"A.check", "A.mail"}},
    {"DeliveredNameIsALinkToTheQueuedName",
     [](const AccountSpool& s, const fs::path&) {
         WriteFileText(s.MailPath("A"), "A");
         fs::create_symlink("A.mail", s.SentPath("A"));
     },
     {"A.mail"}, {"A.mail", "A.send"}, false, SpoolState::Received, {"A.send"}},
    {"CheckNameIsALinkElsewhere",
     [](const AccountSpool& s, const fs::path& outside) {
         WriteFileText(outside / "A", "A");
         fs::create_symlink(outside / "A", s.CheckPath("A"));
     },
     {}, {"A.check"}, false, std::nullopt, {"A.check"}},
    {"OtherFilesUnderTheCheckAndQueuedName",
     [](const AccountSpool& s, const fs::path&) {
         WriteFileText(s.CheckPath("A"), "A");
         WriteFileText(s.MailPath("A"), "A");
     },
     {"A.check", "A.mail"}, {"A.check", "A.mail"}, true, SpoolState::Received, {"A.check", "A.mail"}},
    {"OtherFilesUnderTheQueuedAndDeliveredName",
     [](const AccountSpool& s, const fs::path&) {
         WriteFileText(s.MailPath("A"), "A");
         WriteFileText(s.SentPath("A"), "A");
     },
     {"A.mail"}, {"A.mail", "A.send"}, false, SpoolState::Received, {"A.send"}},
};

// The folder in the state of the case.
class RepairAfterAKill : public testing::TestWithParam<CutRename> {
protected:
    void SetUp() override { GetParam().make(m_spool, m_outside.Path()); }

    testsupport::TempDir m_folder;
    testsupport::TempDir m_outside;
    const AccountSpool m_spool{m_folder.Folder()};
};

TEST_P(RepairAfterAKill, RemovesOnlySecondNamesOfOneRegularFile)
{
    const CutRename& c = GetParam();
    std::vector<std::string> waiting;
    for (const auto& paths : {m_spool.QueuedMails(), m_spool.MailsLeftUnderCheckName()})
        for (const std::string& path : paths)
            waiting.push_back(fs::path(path).filename().string());
    std::sort(waiting.begin(), waiting.end());
    EXPECT_EQ(waiting, c.waiting);

    const std::vector<AccountSpool::StuckMail> stuck = m_spool.RepairCutRenames();
    EXPECT_EQ(testsupport::FolderEntries(m_folder.Path()), c.after);
    // Every name left, links followed, still reads the mail.
    for (const std::string& name : c.after)
        EXPECT_EQ(testsupport::ReadFileText(m_folder.Path() / name), "A") << name;
    ASSERT_EQ(stuck.size(), c.stuck ? 1u : 0u);
    if (c.stuck) {
        EXPECT_EQ(stuck[0].id, "A");
        EXPECT_NE(stuck[0].failure.text.find("the target exists"), std::string::npos) << stuck[0].failure.text;
    }
}

// The console shows the state the names give and its delete takes every name of the file, so no
// second name outlives it as a mail of its own; a mail whose names cannot be put right is not
// deleted. No repair ran before, as when a console delete or an archiving run comes first.
// Faults guarded: the queued name of a delivered file showed the mail as queued, and the delete
// of the delivered mail left that name, which the next delivery sent again; the delete of a
// queued mail left its check name, which the next delivery put back and sent.
TEST_P(RepairAfterAKill, TheConsoleShowsTheMailOnceAndItsDeleteLeavesNoNameOfIt)
{
    const CutRename& c = GetParam();
    ASSERT_EQ(m_spool.StateOf("A"), c.shown);
    if (c.shown) {
        const auto removed = m_spool.Remove("A", *c.shown);
        EXPECT_EQ(removed.Ok(), !c.stuck);
    }
    EXPECT_EQ(testsupport::FolderEntries(m_folder.Path()), c.afterDelete);
}

INSTANTIATE_TEST_SUITE_P(Table, RepairAfterAKill, testing::ValuesIn(kCutRenames), testsupport::ByLabel());

// The console's delete takes the file of the row's state and nothing else of the mail; the
// record of a mail routed away stays, so the mail is still known when the server offers it again.
TEST(AccountSpool, RemoveTakesOnlyTheFileOfTheState)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    fs::create_directory(spool.BadEmailsFolder());
    for (const std::string& path : {spool.MailPath(kId), spool.SentPath(kId), spool.PathOf(kId, SpoolState::Bad),
                                    spool.RoutedPath(kId)})
        WriteFileText(path, "x");
    ASSERT_TRUE(spool.Remove(kId, SpoolState::Sent).Ok());
    EXPECT_FALSE(fs::exists(spool.SentPath(kId)));
    EXPECT_TRUE(fs::exists(spool.MailPath(kId)));
    EXPECT_TRUE(fs::exists(spool.PathOf(kId, SpoolState::Bad)));
    EXPECT_TRUE(spool.Remove(kId, SpoolState::Sent).Ok()) << "gone already";
    ASSERT_TRUE(spool.Remove(kId, SpoolState::Bad).Ok());
    EXPECT_FALSE(fs::exists(spool.PathOf(kId, SpoolState::Bad)));
    EXPECT_TRUE(spool.Remove(kId, SpoolState::Routed).Ok());
    EXPECT_TRUE(fs::exists(spool.RoutedPath(kId)));
    EXPECT_TRUE(fs::exists(spool.MailPath(kId)));
}

// Something that is no file under the mail's name (here a folder with a file in it) stays, and
// the failure names it.
TEST(AccountSpool, RemoveThatFailsNamesThePath)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    fs::create_directory(spool.MailPath(kId));
    WriteFileText(spool.MailPath(kId) + "/inside", "x");
    const auto removed = spool.Remove(kId, SpoolState::Received);
    ASSERT_FALSE(removed.Ok());
    EXPECT_NE(removed.Error().text.find(spool.MailPath(kId)), std::string::npos) << removed.Error().text;
    EXPECT_TRUE(fs::exists(spool.MailPath(kId) + "/inside"));
}

}  // namespace
