// The names and lookups of an account's spool folder: where a mail of each state lies, which
// state the files give, which files are queued, and that nothing else is taken for a mail.
#include "spool/AccountSpool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "config/CMasterConfig.h"
#include "spool/HeldMails.h"
#include "statistics/_ReportMail.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/FileText.h"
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

// What a run killed between the check's two renames leaves: the mail under its check name (or,
// where the rename is a link and an unlink, under both names). Putting back makes it
// "<ID>.mail" again, once; a check name whose ID another file took stays and is named.
TEST(AccountSpool, MailsLeftUnderTheirCheckNameArePutBackOnce)
{
    testsupport::TempDir folder;
    const AccountSpool spool(folder.Folder());
    WriteFileText(spool.CheckPath("A"), "killed between the renames");
    WriteFileText(spool.MailPath("B"), "killed between link and unlink");
    fs::create_hard_link(spool.MailPath("B"), spool.CheckPath("B"));
    WriteFileText(spool.CheckPath("C"), "older");
    WriteFileText(spool.MailPath("C"), "newer");

    const std::vector<AccountSpool::StuckMail> stuck = spool.PutBackCheckedMails();
    ASSERT_EQ(stuck.size(), 1u);
    EXPECT_EQ(stuck[0].id, "C");
    EXPECT_NE(stuck[0].failure.text.find("the target exists"), std::string::npos) << stuck[0].failure.text;
    EXPECT_EQ(testsupport::FolderEntries(folder.Path()),
              (std::vector<std::string>{"A.mail", "B.mail", "C.check", "C.mail"}));
    EXPECT_EQ(testsupport::ReadFileText(spool.MailPath("A")), "killed between the renames");
    EXPECT_EQ(testsupport::ReadFileText(spool.MailPath("C")), "newer");
}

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
