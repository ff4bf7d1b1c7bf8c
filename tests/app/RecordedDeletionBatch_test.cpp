// A mail stored while its POP3 server refused to delete it keeps its deletion recorded for the
// next session. Its file may leave the spool before that session comes: archived with deletion,
// deleted in the console (also with a second name a killed run left on it), given up into
// BadEmails and archived. The next full run of the real
// sorvane10, against a real Dovecot that now deletes, deletes the mail on the server unread:
// it is never received, delivered or given up again. An archiving run that cannot leave the
// record of such a mail leaves its file for the next run, and a rebuilt IMAP mailbox takes the
// records of its old mails along with their recorded deletions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "SorvaneProcess.h"
#include "app/CSorvane10App.h"
#include "archive/ArchiveSelection.h"
#include "archive/ArchiveState.h"
#include "archive/ArchiveTestFiles.h"
#include "config/DataFolder.h"
#include "console/backend/AppBackend.h"
#include "console/model/ConsoleIds.h"
#include "peers/DovecotServer.h"
#include "peers/Pop3StallScripts.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "platform/Clock.h"
#include "platform/LogLine.h"
#include "platform/RegistryStore.h"
#include "spool/AccountSpool.h"
#include "spool/MailFileId.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WaitUntil.h"

namespace {

using apptest::ProcessResult;
using apptest::SorvaneRoot;
using Peer = testsupport::ScriptedPeer;

// The mailbox's UIDVALIDITY; its first mail gets UID 1.
constexpr unsigned kValidity = 7;

// The unique ID Dovecot lists for the mailbox's first mail.
std::string FirstUidl() { return testsupport::DovecotServer::Pop3Uidl(1, kValidity); }

// A POP3 server that lists `mail` under the unique ID Dovecot will give it, sends it for RETR,
// refuses its DELE and takes QUIT.
std::vector<Peer::Step> RefusingDeletionOf(const std::string& mail)
{
    return testsupport::pop3script::Listed({mail},
                                           {Peer::ReadLine(), Peer::Send("+OK\r\n" + mail + ".\r\n"), Peer::ReadLine(),
                                            Peer::Send("-ERR [IN-USE] mailbox busy, try later\r\n"), Peer::ReadLine(),
                                            Peer::Send("+OK bye\r\n"), Peer::Hang()},
                                           {FirstUidl()});
}

// Account "sales" on 127.0.0.1:`pop3Port`, leave-on-server off, no statistics database, its
// mails to the sink; mail archiving on, deleting what it archived.
void WriteConfiguration(const SorvaneRoot& root, int pop3Port, const testsupport::SmtpSink& sink)
{
    CMasterConfig config;
    root.AddSalesToSink(config, ServerTypePop3, pop3Port, sink.Port());
    config.m_bArchive = 1;
    config.m_strArchiveFolder = root.Root() + "archives";
    config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    root.WriteConfiguration(config);
}

void RunSucceeding(const SorvaneRoot& root, const std::vector<std::string>& args)
{
    const ProcessResult run = root.Run(args);
    ASSERT_EQ(run.exitCode, 0) << ::testing::PrintToString(args) << ": " << run.err;
}

// An archiving run takes the files changed before the second it begins.
void WaitForTheSecondAfterTheLastChange()
{
    const auto changed = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    ASSERT_TRUE(testsupport::WaitUntil(
        [changed] { return std::chrono::system_clock::now() >= changed + std::chrono::seconds(1); }));
}

void ArchiveAfterTheSecondOfTheLastChange(const SorvaneRoot& root)
{
    WaitForTheSecondAfterTheLastChange();
    RunSucceeding(root, {"/archive"});
}

// The console's deletion of the mail's row in the list of the spool's files.
void DeleteInTheConsole(const SorvaneRoot& root, const std::string& id, int status)
{
    const testsupport::ScopedEnv systemRoot("SORVANE_ROOT", root.Root().c_str());
    CSorvane10App app(root.DefaultDataFolder());
    CAccounts& account = *app.m_config.AddAccount("sales").Value();
    console::AppBackend backend(app);
    console::ReportRow row;
    row.id = id;
    row.status = status;
    backend.DeleteMail(account, row, console::SourceFileSystem);
}

// The state a run killed inside a rename the file system makes as link and unlink leaves: the
// mail's file under its name `extension` also carries the name `secondName`.
void LeaveSecondName(const AccountSpool& spool, const std::string& id, const char* extension, const char* secondName)
{
    std::filesystem::create_hard_link(spool.Folder() + id + extension, spool.Folder() + id + secondName);
}

struct LeftSpoolCase {
    const char* label;
    std::string mail;
    // Takes the stored mail `id` out of the spool.
    std::function<void(const SorvaneRoot& root, const std::string& id)> takeOut;
    size_t copiesDelivered;
};

void PrintTo(const LeftSpoolCase& c, std::ostream* out) { *out << c.label; }

const std::string kMail = "From: anna@example.test\r\nTo: sales@example.test\r\nSubject: once\r\n\r\nbody\r\n";
// A mail of no header the system reads: given up into BadEmails as it is stored.
const std::string kUnreadableMail = "X-Nothing: at all\r\n\r\nbody\r\n";

const LeftSpoolCase kLeftSpoolCases[] = {
    {"DeliveredThenArchivedWithDeletion", kMail,
     [](const SorvaneRoot& root, const std::string&) {
         RunSucceeding(root, {"/send"});
         ArchiveAfterTheSecondOfTheLastChange(root);
     },
     1},
    {"DeletedInTheConsoleBeforeDelivery", kMail,
     [](const SorvaneRoot& root, const std::string& id) { DeleteInTheConsole(root, id, MailStatusPulled); }, 0},
    {"GivenUpToBadEmailsThenArchivedWithDeletion", kUnreadableMail,
     [](const SorvaneRoot& root, const std::string&) { ArchiveAfterTheSecondOfTheLastChange(root); }, 0},
    // Killed inside the rename that marks it delivered: its queued name stays on the file.
    {"DeliveredWithItsQueuedNameLeftThenDeletedInTheConsole", kMail,
     [](const SorvaneRoot& root, const std::string& id) {
         RunSucceeding(root, {"/send"});
         LeaveSecondName(AccountSpool(root.DefaultDataFolder() + "sales"), id, ".send", ".mail");
         DeleteInTheConsole(root, id, MailStatusDelivered);
     },
     1},
    // Killed inside the check before its delivery: its check name stays on the file.
    {"QueuedWithItsCheckNameLeftThenDeletedInTheConsole", kMail,
     [](const SorvaneRoot& root, const std::string& id) {
         LeaveSecondName(AccountSpool(root.DefaultDataFolder() + "sales"), id, ".mail", ".check");
         DeleteInTheConsole(root, id, MailStatusPulled);
     },
     0},
};

class RecordedDeletion : public testing::TestWithParam<LeftSpoolCase> {};

// Fault guarded: the mail was received as new and delivered a second time, exit 0, nothing on
// standard error.
TEST_P(RecordedDeletion, OfAMailThatLeftTheSpoolDeletesItOnTheServerUnread)
{
    const LeftSpoolCase& c = GetParam();
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    dovecot.RecreateMailbox("sales", kValidity);
    dovecot.DropMail("sales", c.mail);
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    const std::string id = MakeMailFileId("sales", FirstUidl(), platform::DefaultClock());
    const AccountSpool spool(root.DefaultDataFolder() + "sales");
    {
        const Peer refusing(RefusingDeletionOf(c.mail));
        WriteConfiguration(root, refusing.Port(), sink);
        ASSERT_EQ(root.Run({"/recv"}).exitCode, 7);
    }
    ASSERT_TRUE(spool.HoldsMail(id));
    c.takeOut(root, id);
    ASSERT_FALSE(spool.StateOf(id).has_value()) << "the mail's file left the spool";

    WriteConfiguration(root, dovecot.Pop3Port(), sink);
    const ProcessResult next = root.Run({});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(dovecot.MailCount("sales"), 0u);
    size_t copies = 0;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        copies += mail.content == c.mail ? 1 : 0;
    EXPECT_EQ(copies, c.copiesDelivered);
    EXPECT_FALSE(spool.StateOf(id).has_value()) << "the mail was received again";
    // The server confirmed the deletion: nothing of the mail waits any more.
    EXPECT_FALSE(spool.HoldsMail(id));
    EXPECT_FALSE(std::filesystem::exists(spool.Folder() + ".pending-deletions"));
    EXPECT_EQ(apptest::CountOf(root.LogText(LogKindReceive), "Mail 1 Received"), 1u) << "received once, by the first run";
}

INSTANTIATE_TEST_SUITE_P(Table, RecordedDeletion, testing::ValuesIn(kLeftSpoolCases), testsupport::ByLabel());

// The registry store of the runs below `root`.
platform::RegistryStore ProgramStore(const SorvaneRoot& root)
{
    return platform::RegistryStore(root.Root() + "etc/dravel/sorvane/registry.ini");
}

// The time the last due mail archiving run began, as it stored it.
platform::TimePoint LastArchivingRun(const SorvaneRoot& root)
{
    const auto value = ProgramStore(root).ReadValue(kProgramRegistryKey, "LastArchiveTime");
    if (!value || !value.Value())
        return {};
    return platform::TimePoint(std::chrono::seconds(std::get<std::uint32_t>(*value.Value())));
}

// The entries of every archive in `folder`, with their bytes.
std::multimap<std::string, std::string> ArchivedEntries(const std::filesystem::path& folder)
{
    std::multimap<std::string, std::string> entries;
    std::error_code missing;
    for (const auto& archive : std::filesystem::directory_iterator(folder, missing))
        for (auto& entry : testsupport::ReadZipEntries(archive.path()))
            entries.insert(std::move(entry));
    return entries;
}

// A delivered mail whose deletion on its server waits is archived with deletion while its record
// "<ID>.removed" cannot be written (a folder holds the name; a full disk refuses the file the
// same way). The run ends with exit 7 and one line naming the account and the mail; the file
// stays, in no archive, and counts as changed since the run began, so the next run takes it.
// Once the record can be written, that run leaves it, archives the file and deletes it.
// Fault guarded: the run archived and kept the file with exit 0, and no later run took it.
TEST(RecordedDeletionArchive, OfAMailWhoseRecordCannotBeWrittenIsReportedAndLeftToTheNextRun)
{
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    const std::string id = MakeMailFileId("sales", FirstUidl(), platform::DefaultClock());
    const AccountSpool spool(root.DefaultDataFolder() + "sales");
    {
        const Peer refusing(RefusingDeletionOf(kMail));
        WriteConfiguration(root, refusing.Port(), sink);
        ASSERT_EQ(root.Run({"/recv"}).exitCode, 7);
    }
    RunSucceeding(root, {"/send"});
    const std::string sent = spool.SentPath(id);
    ASSERT_TRUE(std::filesystem::exists(sent));
    ASSERT_TRUE(std::filesystem::create_directory(spool.RemovedPath(id)));
    const std::filesystem::path archives = root.Root() + "archives";

    WaitForTheSecondAfterTheLastChange();
    const ProcessResult refused = root.Run({"/archive"});
    EXPECT_EQ(refused.exitCode, 7) << refused.err;
    EXPECT_EQ(apptest::CountOf(refused.err, "\n"), 1u) << refused.err;
    EXPECT_EQ(refused.err.rfind("sorvane10: archiving: account 'sales': mail " + id +
                                    " is not archived: its deletion on the server waits and cannot stay recorded: ",
                                0),
              0u)
        << refused.err;
    EXPECT_NE(refused.err.find(sent + " stays for the next run\n"), std::string::npos) << refused.err;
    EXPECT_EQ(testsupport::ReadFileText(sent), kMail);
    EXPECT_TRUE(ArchivedEntries(archives).empty());
    const auto file = kvArchive::CurrentFileState(sent);
    ASSERT_TRUE(file.has_value());
    EXPECT_GE(file->changed, LastArchivingRun(root)) << "the next run would not take the file";

    std::filesystem::remove(spool.RemovedPath(id));
    const auto dayBefore = LastArchivingRun(root) - std::chrono::hours(24) - std::chrono::seconds(1);
    ASSERT_TRUE(ProgramStore(root).WriteValue(kProgramRegistryKey, "LastArchiveTime",
                                             platform::RegistryValue(kvArchive::StoredSeconds(dayBefore))));
    WaitForTheSecondAfterTheLastChange();
    const ProcessResult next = root.Run({"/archive"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_FALSE(std::filesystem::exists(sent));
    EXPECT_TRUE(std::filesystem::is_regular_file(spool.RemovedPath(id)));
    EXPECT_EQ(ArchivedEntries(archives),
              (std::multimap<std::string, std::string>{{testsupport::EntryNameOf(sent), kMail}}));
}

// An IMAP mailbox rebuilt on the server (a new UIDVALIDITY) while the deletion of a mail of the
// old one waits, its file archived with deletion: the entry of the deletion is dropped and the
// record "<ID>.removed" goes with it. The new mailbox's first mail, of the same ID, is received.
// Fault guarded: the record was moved aside as "<ID>_2.removed" and kept for good.
TEST(RecordedDeletionOfARebuiltMailbox, GoesWithTheRecordOfItsRemovedFile)
{
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    dovecot.RecreateMailbox("sales", kValidity);
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    CMasterConfig config;
    root.AddSalesToSink(config, ServerTypeImap, dovecot.ImapPort(), sink.Port());
    root.WriteConfiguration(config);
    RunSucceeding(root, {"/recv"});
    const AccountSpool spool(root.DefaultDataFolder() + "sales");
    ASSERT_TRUE(std::filesystem::exists(spool.Folder() + ".uidvalidity"));
    // What a session cut before the expunge leaves of the mail of UID 1 once its file was
    // archived with deletion.
    const std::string id = MakeMailFileId("sales", "1", platform::DefaultClock());
    testsupport::WriteFileText(spool.Folder() + ".pending-deletions", id + "\n");
    ASSERT_TRUE(spool.RecordRemoved(id));

    dovecot.RecreateMailbox("sales", kValidity + 1);
    dovecot.DropMail("sales", kMail);
    RunSucceeding(root, {"/recv"});
    EXPECT_EQ(testsupport::FolderEntries(spool.Folder()), (std::vector<std::string>{".uidvalidity", id + ".mail"}));
    EXPECT_EQ(testsupport::ReadFileText(spool.MailPath(id)), kMail);
    EXPECT_EQ(dovecot.MailCount("sales"), 0u);
}

}  // namespace
