// sorvane10 runs with something other than a regular file in the place of a file it reads whole
// (the registry store, the configuration files, the feed list, the scheduled-deleting file, the
// statistics database's marker, an account's records) or of a queued mail: a FIFO, which held the run in open() for good (and
// with it the single-instance lock, so every later run ended 3), or a link to /dev/zero, which
// grew its memory until the process died. Each run now ends by itself with its exit code and a
// line naming the file and what stands there; nothing is received twice or lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSink.h"
#include "statistics/HeldRowsMarker.h"
#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"

namespace {

namespace fs = std::filesystem;
using apptest::ProcessResult;
using apptest::SorvaneRoot;

const std::string kMail = "From: a@example.test\r\nTo: b@example.test\r\nSubject: one\r\n\r\nbody\r\n";
const std::string kQueuedId = "0123456789ABCDEF0123456789ABCDEF";

// A mailbox "sales" with one mail on a real Dovecot, the configuration of a run that delivers
// it to a real sink, and the program to run.
struct RunSetup {
    RunSetup(int servertype, bool leaveOnServer) : m_servertype(servertype), m_leaveOnServer(leaveOnServer)
    {
        dovecot.DropMail("sales", kMail);
        WriteConfiguration(false);
        fs::create_directories(Spool());
    }
    // The configuration of the run; with `database`, the SQLite statistics database "sorvane.db"
    // in the data folder (not created here).
    void WriteConfiguration(bool database) const
    {
        CMasterConfig config;
        CAccounts& account = root.AddSalesToSink(
            config, m_servertype, m_servertype == ServerTypeImap ? dovecot.ImapPort() : dovecot.Pop3Port(), sink.Port());
        account.leavemail = m_leaveOnServer ? 1 : 0;
        account.usescheduleddeleting = m_leaveOnServer ? 1 : 0;
        if (database)
            apptest::UseSqliteDatabase(config, Data() + "sorvane.db");
        root.WriteConfiguration(config);
    }
    std::string Data() const { return root.DefaultDataFolder(); }
    std::string Spool() const { return Data() + "sales/"; }
    // A copy of the program in a folder of its own, whose legacy configuration file a case puts.
    void RunACopy()
    {
        exe = (program.Path() / "sorvane10").string();
        fs::copy_file(SORVANE10_EXE, exe);
    }

    testsupport::DovecotServer dovecot{std::vector<testsupport::MailboxUser>{{"sales", "secret"}}};
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    testsupport::TempDir program;
    std::string exe = SORVANE10_EXE;

private:
    int m_servertype;
    bool m_leaveOnServer;
};

struct FileCase {
    const char* label;
    int servertype = ServerTypePop3;
    bool leaveOnServer = false;
    std::vector<std::string> args;
    // Where the file lies; also makes ready what the case needs beside it.
    std::function<std::string(RunSetup&)> place;
    int exitCode;
    // What the one line on standard error holds, given `what`: the path and what stands there.
    std::function<std::vector<std::string>(const RunSetup&, const std::string& what)> mentions;
    // Whether the mail in the mailbox reached the sink, and whether it is still on the server.
    bool delivered;
    bool leftOnServer;
};

const std::string kUnreadableXml = " cannot be read: XML Error: Code = 0x0 Source = Line : 0; Char : 0 Description = ";

const FileCase kFileCases[] = {
    {"RegistryStore", ServerTypePop3, false, {},
     [](RunSetup& s) { return s.root.Root() + "etc/dravel/sorvane/registry.ini"; }, 1,
     [](const RunSetup&, const std::string& what) {
         return std::vector<std::string>{"sorvane10: the registry store cannot be read: " + what + "\n"};
     },
     false, true},
    {"MainConfiguration", ServerTypePop3, false, {},
     [](RunSetup& s) {
         fs::remove(s.Data() + "TelmoraSorvane.xml");
         return s.Data() + "TelmoraSorvane.xml";
     },
     4,
     [](const RunSetup& s, const std::string& what) {
         return std::vector<std::string>{"sorvane10: the configuration file " + s.Data() + "TelmoraSorvane.xml" +
                                             kUnreadableXml + what,
                                         "; nothing was run\n"};
     },
     false, true},
    {"LegacyConfiguration", ServerTypePop3, false, {},
     [](RunSetup& s) {
         fs::remove(s.Data() + "TelmoraSorvane.xml");
         s.RunACopy();
         return (s.program.Path() / "zanticfg.xml").string();
     },
     4,
     [](const RunSetup& s, const std::string& what) {
         return std::vector<std::string>{"sorvane10: the legacy configuration file " +
                                             (s.program.Path() / "zanticfg.xml").string() + kUnreadableXml + what,
                                         "; nothing was run\n"};
     },
     false, true},
    {"FeedList", ServerTypePop3, false, {"/rss"},
     [](RunSetup& s) { return s.Data() + "TelmoraSorvaneRss.xml"; }, 7,
     [](const RunSetup& s, const std::string& what) {
         return std::vector<std::string>{"sorvane10: the RSS feed list " + s.Data() + "TelmoraSorvaneRss.xml" +
                                         " cannot be read: " + what + "; no feed is read until it is mended\n"};
     },
     false, true},
    // The account leaves its mails on the server: it is received, and nothing is scheduled.
    {"ScheduledDeletingFile", ServerTypePop3, true, {},
     [](RunSetup& s) { return s.Data() + "TelmoraScheduledDeleting.xml"; }, 7,
     [](const RunSetup& s, const std::string& what) {
         return std::vector<std::string>{"sorvane10: the scheduled-deleting file " + s.Data() +
                                         "TelmoraScheduledDeleting.xml cannot be read: " + what +
                                         "; it is left as it is, and no mail is scheduled or deleted by it until "
                                         "it is mended\n"};
     },
     true, true},
    {"PendingDeletions", ServerTypePop3, false, {},
     [](RunSetup& s) { return s.Spool() + ".pending-deletions"; }, 7,
     [](const RunSetup&, const std::string& what) {
         return std::vector<std::string>{
             "sorvane10: account 'sales': receive stopped: the record of unconfirmed deletions cannot be read: " + what +
             "\n"};
     },
     false, true},
    {"UidValidity", ServerTypeImap, false, {},
     [](RunSetup& s) { return s.Spool() + ".uidvalidity"; }, 7,
     [](const RunSetup&, const std::string& what) {
         return std::vector<std::string>{
             "sorvane10: account 'sales': receive stopped: the stored UIDVALIDITY cannot be read: " + what + "\n"};
     },
     false, true},
    // The marker of a SQLite statistics database that held rows, with the database not there:
    // whether it held rows cannot be told, so it is not created anew. The account that deletes
    // its mails goes on without rows.
    {"StatisticsDatabaseMarker", ServerTypePop3, false, {},
     [](RunSetup& s) {
         s.WriteConfiguration(true);
         return s.Data() + HeldRowsMarker::kFileName;
     },
     7,
     [](const RunSetup& s, const std::string& what) {
         return std::vector<std::string>{"sorvane10: statistics database " + s.Data() + "sorvane.db cannot be used: the "
                                         "file is missing or empty, and whether it held the mails' rows cannot be "
                                         "told (" + what + "); it is not created anew"};
     },
     true, false},
    // Beside it a queued mail that goes.
    {"QueuedMail", ServerTypePop3, false, {"/send"},
     [](RunSetup& s) {
         testsupport::WriteFileText(s.Spool() + "FEDCBA9876543210FEDCBA9876543210.mail", kMail);
         return s.Spool() + kQueuedId + ".mail";
     },
     7,
     [](const RunSetup&, const std::string& what) {
         return std::vector<std::string>{"sorvane10: account 'sales': mail " + kQueuedId + " cannot be read: " + what +
                                         "; it is not sent until a mail file stands in its place\n"};
     },
     true, true},
};

using FileAndKind = std::tuple<FileCase, testsupport::NotAFile>;

class NoRegularFile : public testing::TestWithParam<FileAndKind> {};

TEST_P(NoRegularFile, EndsTheRunWithItsCodeAndOneLineNamingIt)
{
    const auto& [c, notAFile] = GetParam();
    RunSetup setup(c.servertype, c.leaveOnServer);
    const std::string path = c.place(setup);
    fs::create_directories(fs::path(path).parent_path());
    testsupport::PutNotAFile(path, notAFile.kind);

    const ProcessResult run = setup.root.Run(c.args, setup.exe);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    std::size_t at = 0;
    for (const std::string& mention : c.mentions(setup, path + notAFile.reason)) {
        const std::size_t found = run.err.find(mention, at);
        EXPECT_NE(found, std::string::npos) << mention << " in " << run.err;
        at = found == std::string::npos ? at : found + mention.size();
    }
    EXPECT_EQ(setup.sink.MailCount(), c.delivered ? 1u : 0u);
    EXPECT_EQ(setup.dovecot.MailCount("sales"), c.leftOnServer ? 1u : 0u);
    EXPECT_EQ(fs::symlink_status(path).type(), notAFile.kind == testsupport::NotAFileKind::Fifo
                                                   ? fs::file_type::fifo
                                                   : fs::file_type::symlink)
        << "left as it is";
}

INSTANTIATE_TEST_SUITE_P(Table, NoRegularFile,
                         testing::Combine(testing::ValuesIn(kFileCases), testing::ValuesIn(testsupport::FifoAndDevZero())),
                         [](const testing::TestParamInfo<FileAndKind>& row) {
                             return std::string(std::get<0>(row.param).label) + "_" + std::get<1>(row.param).label;
                         });

// A run whose steps do not need the spam lists ends by itself and names the file with what
// stands there; runs that need them wait for it (SpamListsBatch_test).
class SpamListsNoRegularFile : public testing::TestWithParam<testsupport::NotAFile> {};

TEST_P(SpamListsNoRegularFile, IsNamedAndHoldsNothing)
{
    RunSetup setup(ServerTypePop3, false);
    const std::string path = setup.Data() + "TelmoraSpamLists.xml";
    testsupport::PutNotAFile(path, GetParam().kind);
    const ProcessResult run = setup.root.Run({"/recv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(setup.root.LogText(LogKindReceive)
                  .find("Error on LoadSpamListsXML: the spam-lists file " + path + " cannot be read (it" +
                        GetParam().reason + ")"),
              std::string::npos)
        << setup.root.LogText(LogKindReceive);
}

INSTANTIATE_TEST_SUITE_P(Table, SpamListsNoRegularFile, testing::ValuesIn(testsupport::FifoAndDevZero()),
                         testsupport::ByLabel());

// A file read whole is read up to 256 MiB and no byte further (a sparse file: its bytes cost no
// disk); the run ends with the registry store's code.
TEST(WholeFileCeiling, ARegistryStorePastTheCeilingEndsTheRunWithCode1)
{
    SorvaneRoot root;
    const std::string path = root.Root() + "etc/dravel/sorvane/registry.ini";
    fs::create_directories(fs::path(path).parent_path());
    testsupport::WriteFileText(path, "[SOFTWARE\\DRAVEL\\SORVANE\\V4]\n");
    fs::resize_file(path, 256ULL * 1024 * 1024 + 1);
    const ProcessResult run = root.Run({"/recv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "sorvane10: the registry store cannot be read: read(" + path +
                           "): the file holds more than 256 MiB, the most the program reads of it\n");
}

// A scheduled-deleting file of 60 MB, far below the ceiling, is read and written whole: its
// schedules stay, and the new mail gets its own.
TEST(WholeFileCeiling, A60MBScheduledDeletingFileIsReadAndKept)
{
    RunSetup setup(ServerTypePop3, true);
    const std::string path = setup.Data() + "TelmoraScheduledDeleting.xml";
    std::string text = "<ScheduledDeleting>\n  <sales Name=\"sales\">\n";
    int entries = 0;
    while (text.size() < 60 * 1000 * 1000) {
        char id[33];
        std::snprintf(id, sizeof id, "%032X", ++entries);
        text += std::string("    <EMAIL ID=\"") + id + "\" DATE=\"01.01.2099 00:00:00\"/>\n";
    }
    text += "  </sales>\n</ScheduledDeleting>\n";
    testsupport::WriteFileText(path, text);

    const ProcessResult run = setup.root.Run({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(setup.sink.MailCount(), 1u);
    EXPECT_EQ(setup.dovecot.MailCount("sales"), 1u);
    const std::string saved = testsupport::ReadFileText(path);
    EXPECT_GT(saved.size(), text.size());
    EXPECT_EQ(apptest::CountOf(saved, "<EMAIL "), static_cast<std::size_t>(entries) + 1);
}

}  // namespace
