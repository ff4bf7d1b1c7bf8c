// The mail list's model: rows and their styles, the spool source, and the mailbox listing and
// single-mail actions against the real Dovecot and the aiosmtpd sink.
#include "console/model/CReportModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ConsoleApp.h"
#include "ConsoleFakes.h"
#include "console/backend/AppBackend.h"
#include "console/model/ConsoleIds.h"
#include "console/model/PageText.h"
#include "peers/DovecotServer.h"
#include "peers/MariaDbServer.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "spool/MailFileId.h"
#include "testsupport/FileText.h"
#include "testsupport/ImmutableFile.h"

using console::CReportModel;
using console::ReportRow;
using console::RowStyle;
namespace fs = std::filesystem;

namespace {

const std::string kId1 = "0123456789ABCDEF0123456789ABCDEF";
const std::string kId2 = "FEDCBA9876543210FEDCBA9876543210";
const std::string kId3 = "00000000000000000000000000000003";

TEST(ReportRows, StyleFollowsStatus)
{
    const struct {
        int status;
        bool failed;
        RowStyle style;
    } cases[] = {{-1, false, RowStyle::Bold}, {0, false, RowStyle::Bold}, {200, false, RowStyle::Plain},
                 {400, false, RowStyle::Red}, {200, true, RowStyle::Red}, {0, true, RowStyle::Red}};
    for (const auto& c : cases) {
        ReportRow row;
        row.status = c.status;
        row.failed = c.failed;
        EXPECT_EQ(console::StyleOf(row), c.style) << c.status << " failed " << c.failed;
    }
}

TEST(ReportRows, RecordConversionAndNewestFirst)
{
    _ReportMail mail;
    mail.File = kId1;
    mail.PullDate = "2026-3-7 9:05:01";
    mail.Size = 2.5;
    mail.Attachment = -1;
    mail.MailStatus = 400;
    const ReportRow row = console::RowFromReportMail(mail);
    EXPECT_EQ(row.serverIndex, -1);
    EXPECT_EQ(row.date, "2026-03-07");
    EXPECT_EQ(row.time, "09:05:01");
    EXPECT_TRUE(row.attachment);
    EXPECT_EQ(row.status, 400);

    std::vector<ReportRow> rows(4);
    const char* stamps[][2] = {{"2026-03-07", "09:00:00"}, {"2026-03-08", "08:00:00"}, {"2026-03-07", "10:00:00"}, {"", ""}};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].date = stamps[i][0];
        rows[i].time = stamps[i][1];
        rows[i].id = std::to_string(i);
    }
    console::SortNewestFirst(rows);
    EXPECT_EQ(rows[0].id + rows[1].id + rows[2].id + rows[3].id, "1203");
}

// The spool file a status stands for in `folder`.
std::string FileOfStatus(const std::string& folder, const std::string& id, int status)
{
    return AccountSpool(folder).PathOf(id, *SpoolStateOfStatus(status));
}

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// An application with one account "sales" whose folder is ready.
struct ReportFixture {
    ReportFixture()
    {
        account = app.app.m_config.AddAccount("sales").Value();
        fs::create_directories(account->datadir);
        folder = account->datadir + "/";
    }
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const ReportRow& row : model.Rows())
            ids.push_back(row.id + ":" + std::to_string(row.status));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    consoletest::ConsoleApp app;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    CAccounts* account = nullptr;
    std::string folder;
    console::AppBackend backend{app.app};
    CReportModel model{app.app.m_config, backend, prompt, pane};
};

TEST(ReportFileSystem, SpoolFilesByStatusAndBadFilesIgnored)
{
    ReportFixture f;
    Write(f.folder + kId1 + ".mail", "a");
    Write(f.folder + kId2 + ".send", "b");
    Write(f.folder + "BadEmails/" + kId3 + ".mail", "c");
    Write(f.folder + "11111111111111111111111111111111.bad", "d");
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    EXPECT_EQ(f.Ids(), (std::vector<std::string>{kId3 + ":400", kId1 + ":0", kId2 + ":200"}));
    EXPECT_EQ(AccountSpool(f.folder).StateOf(kId3), SpoolState::Bad);
}

TEST(ReportFileSystem, EmptySpoolIsAnEmptyListWithoutError)
{
    ReportFixture f;
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    EXPECT_TRUE(f.model.Rows().empty());
    EXPECT_TRUE(f.pane.tasks.empty());
}

TEST(ReportDelete, SpoolRowAfterYesOnlyAndNoChangesNothing)
{
    ReportFixture f;
    Write(f.folder + kId2 + ".send", "b");
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    f.prompt.answers = {false};
    EXPECT_FALSE(f.model.Delete({0}));
    EXPECT_TRUE(fs::exists(f.folder + kId2 + ".send"));
    f.prompt.answers = {true};
    EXPECT_TRUE(f.model.Delete({0}));
    EXPECT_FALSE(fs::exists(f.folder + kId2 + ".send"));
    EXPECT_TRUE(f.model.Rows().empty());
    EXPECT_EQ(f.prompt.asked.back(), platform::LoadString(169));
}

// Two rows or more (Ctrl+A, then Del): one question with the text for several mails.
TEST(ReportDelete, SeveralRowsAskOnceWithTheTextForSeveral)
{
    ReportFixture f;
    Write(f.folder + kId1 + ".mail", "a");
    Write(f.folder + kId2 + ".send", "b");
    Write(f.folder + kId3 + ".send", "c");
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    f.prompt.answers = {true};
    EXPECT_TRUE(f.model.Delete({0, 2}));
    ASSERT_EQ(f.prompt.asked.size(), 1u);
    EXPECT_EQ(f.prompt.asked[0], platform::LoadString(283));
    ASSERT_EQ(f.model.Rows().size(), 1u);
    EXPECT_EQ(testsupport::FolderEntries(f.folder).size(), 1u);
    EXPECT_TRUE(fs::exists(FileOfStatus(f.folder, f.model.Rows()[0].id, f.model.Rows()[0].status)));
}

// The spool rows stay shown while the accounts page removes or renames their account, or the
// selection names no row: Delete, Deliver and Pull then ask nothing and touch no file.
TEST(ReportFileSystem, ActionsWithoutTheShownAccountOrRowTouchNothing)
{
    struct Sequence {
        const char* label;
        void (*change)(CMasterConfig& config);
        std::vector<std::size_t> selection;
    };
    const Sequence sequences[] = {
        {"AccountRemoved", [](CMasterConfig& config) { config.m_accounts.clear(); }, {0}},
        {"AccountRenamed", [](CMasterConfig& config) { config.m_accounts[0]->m_strName = "support"; }, {0}},
        {"NoRowSelected", [](CMasterConfig&) {}, {}},
        {"RowPastTheEnd", [](CMasterConfig&) {}, {4}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.label);
        ReportFixture f;
        Write(f.folder + kId2 + ".send", "b");
        f.model.ShowMails(f.account, console::SourceFileSystem, "");
        sequence.change(f.app.app.m_config);
        f.prompt.answers = {true};
        f.model.Pull(sequence.selection);
        f.model.Deliver(sequence.selection);
        f.model.Delete(sequence.selection);
        EXPECT_TRUE(fs::exists(f.folder + kId2 + ".send"));
        EXPECT_EQ(f.Ids(), (std::vector<std::string>{kId2 + ":200"}));
        EXPECT_TRUE(f.pane.tasks.empty());
    }
}

// ------------------------------------------------------------------ against real peers

const std::string kPassword = "report-pass";

std::string Mail(const std::string& subject, const std::string& body)
{
    return "From: anna@example.test\r\nTo: sales@example.test\r\nSubject: " + subject +
           "\r\nDate: Tue, 03 Mar 2026 10:11:12 +0000\r\nContent-Type: text/plain\r\n\r\n" + body + "\r\n";
}

struct MailboxFixture : ReportFixture {
    explicit MailboxFixture(int servertype = ServerTypePop3)
    {
        account->m_POPHOST = "127.0.0.1";
        account->servertype = servertype;
        account->port = servertype == ServerTypeImap ? dovecot.ImapPort() : dovecot.Pop3Port();
        account->m_UID = "sales";
        account->m_PWD = kPassword;
        account->timeout = 10;
        account->leavemail = 0;
    }
    void List(const std::string& search = "") { model.ShowMails(account, console::SourceMailbox, search); }
    size_t RowOf(const std::string& subject) const
    {
        for (size_t i = 0; i < model.Rows().size(); ++i)
            if (model.Rows()[i].subject == subject)
                return i;
        ADD_FAILURE() << "no row " << subject;
        return 0;
    }
    testsupport::DovecotServer dovecot{{{"sales", kPassword}}};
};

TEST(ReportMailbox, ListingStatusesComeFromTheSpoolWithoutDatabase)
{
    MailboxFixture f;
    for (const char* subject : {"one", "two", "three", "four"})
        f.dovecot.DropMail("sales", Mail(subject, "text"));
    f.List();
    ASSERT_EQ(f.model.Rows().size(), 4u);
    for (const ReportRow& row : f.model.Rows()) {
        EXPECT_EQ(row.status, MailStatusOnServer);
        EXPECT_TRUE(IsMailFileId(row.id));
        EXPECT_EQ(row.date, "2026-03-03");
    }
    Write(f.folder + f.model.Rows()[f.RowOf("one")].id + ".mail", "x");
    Write(f.folder + f.model.Rows()[f.RowOf("two")].id + ".send", "x");
    Write(f.folder + "BadEmails/" + f.model.Rows()[f.RowOf("three")].id + ".mail", "x");
    f.List();
    EXPECT_EQ(f.model.Rows()[f.RowOf("one")].status, 0);
    EXPECT_EQ(f.model.Rows()[f.RowOf("two")].status, 200);
    EXPECT_EQ(f.model.Rows()[f.RowOf("three")].status, 400);
    EXPECT_EQ(f.model.Rows()[f.RowOf("four")].status, -1);
}

TEST(ReportMailbox, SearchIgnoresCaseAndNeverLooksAtTheBody)
{
    MailboxFixture f;
    f.dovecot.DropMail("sales", Mail("Invoice March", "nothing"));
    f.dovecot.DropMail("sales", Mail("Hello", "the word invoice is only here"));
    f.List("INVOICE");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    EXPECT_EQ(f.model.Rows()[0].subject, "Invoice March");
}

TEST(ReportMailbox, PullStoresTheMailboxBytesAndDeletesWhenTheSessionEnds)
{
    for (int servertype : {ServerTypePop3, ServerTypeImap}) {
        MailboxFixture f(servertype);
        const std::string bytes = Mail("pulled", "body line\r\n.dot line");
        f.dovecot.DropMail("sales", bytes);
        f.List();
        ASSERT_EQ(f.model.Rows().size(), 1u);
        const std::string id = f.model.Rows()[0].id;
        f.model.Pull({0});
        EXPECT_EQ(testsupport::ReadFileText(f.folder + id + ".mail"), bytes) << servertype;
        EXPECT_TRUE(f.model.Rows().empty());  // kept nowhere on the server: the row leaves the list
        EXPECT_EQ(f.dovecot.MailCount("sales"), 1u);
        f.model.EndMailboxSession();
        EXPECT_EQ(f.dovecot.MailCount("sales"), 0u) << servertype;
    }
}

TEST(ReportMailbox, PullOfAnAlreadyReceivedMailAsksFirstAndSpoolRowsNeverPull)
{
    MailboxFixture f;
    f.account->leavemail = 1;
    f.dovecot.DropMail("sales", Mail("again", "x"));
    f.List();
    f.model.Pull({0});
    ASSERT_EQ(f.model.Rows()[0].status, 0);
    f.prompt.answers = {false};
    f.model.Pull({0});
    EXPECT_EQ(f.prompt.asked.size(), 1u);
    EXPECT_FALSE(f.model.Rows()[0].failed);

    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    f.model.Pull({0});
    EXPECT_TRUE(f.model.Rows()[0].failed);
    EXPECT_EQ(f.prompt.asked.size(), 1u);
}

TEST(ReportMailbox, PullAfterTheSessionEndedOpensAnotherOne)
{
    MailboxFixture f;
    f.dovecot.DropMail("sales", Mail("later", "x"));
    f.List();
    const std::string id = f.model.Rows()[0].id;
    f.model.EndMailboxSession();
    f.model.Pull({0});
    EXPECT_TRUE(fs::exists(f.folder + id + ".mail"));
}

enum class Backend { Sqlite, MariaDb };

// The statistics database as the settings turn it on: "stats.db" (SQLite) in the data folder,
// or an emptied database on the test MariaDB server.
void UseDatabase(ReportFixture& f, Backend backend)
{
    f.app.app.m_config.UseDatabase = 1;
    if (backend == Backend::Sqlite) {
        f.app.app.m_reporting.Init(DatabaseAccess, 0, 1, "stats.db", "", "", "", "");
    } else {
        const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
        server.ResetDatabase();
        f.app.app.m_reporting.Init(DatabaseMySql, 0, 1, "", server.User(), server.Password(),
                                   "127.0.0.1:" + std::to_string(server.Port()), server.Database());
    }
    f.app.app.m_reporting.m_bEnabled = 1;
}

void WriteRow(ReportFixture& f, const std::string& id, const std::string& subject, int status,
              const std::string& account = "sales")
{
    _ReportMail row;
    row.File = id;
    row.Account = account;
    row.Subject = subject;
    row.PullDate = "2026-03-03 10:00:00";
    row.MailStatus = status;
    ASSERT_TRUE(f.app.app.m_reporting.WriteMailIDToDB({}, row));
}

// A sink on 127.0.0.1 as the account's SMTP server.
void UseSink(ReportFixture& f, const testsupport::SmtpSink& sink)
{
    f.app.app.m_config.m_smtpServers.emplace_back("sink", "127.0.0.1", sink.Port(), "postmaster@example.test",
                                                   SmtpAuthNone, "", "", 0, 1, 1, 1, 1, 1, 0);
    f.app.app.m_config.m_smtpServers.back().Timeout = 10;
    f.account->m_nSmtpServer = 0;
    f.account->dest = "sales@example.test";
    f.account->SplitDestinations();
}

class ReportDatabase : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, ReportDatabase, ::testing::Values(Backend::Sqlite, Backend::MariaDb),
                         [](const ::testing::TestParamInfo<Backend>& param) {
                             return param.param == Backend::Sqlite ? "SQLite" : "MariaDB";
                         });

TEST_P(ReportDatabase, SearchIsLiteralAndIgnoresCase)
{
    ReportFixture f;
    UseDatabase(f, GetParam());
    WriteRow(f, kId1, "Invoice March", 200);
    WriteRow(f, kId2, "Hello", 0);
    WriteRow(f, kId3, "100% off", 400);
    f.model.ShowMails(f.account, console::SourceDatabase, "INVOICE");
    EXPECT_EQ(f.Ids(), (std::vector<std::string>{kId1 + ":200"}));
    f.model.ShowMails(f.account, console::SourceDatabase, "%");
    EXPECT_EQ(f.Ids(), (std::vector<std::string>{kId3 + ":400"}));
    f.model.ShowMails(f.account, console::SourceDatabase, "");
    EXPECT_EQ(f.model.Rows().size(), 3u);
    EXPECT_TRUE(f.pane.tasks.empty());
}

// The database row decides; a mail without a row goes by its spool file, else -1.
TEST_P(ReportDatabase, ListingStatusesComeFromTheRowElseTheSpool)
{
    MailboxFixture f;
    UseDatabase(f, GetParam());
    for (const char* subject : {"pulled", "delivered", "failed", "spooled", "server only"})
        f.dovecot.DropMail("sales", Mail(subject, "x"));
    f.List();
    ASSERT_EQ(f.model.Rows().size(), 5u);
    for (const ReportRow& row : f.model.Rows())
        EXPECT_EQ(row.status, MailStatusOnServer) << row.subject;
    const auto idOf = [&f](const std::string& subject) { return f.model.Rows()[f.RowOf(subject)].id; };
    WriteRow(f, idOf("pulled"), "pulled", 0);
    WriteRow(f, idOf("delivered"), "delivered", 200);
    WriteRow(f, idOf("failed"), "failed", 400);
    Write(f.folder + idOf("delivered") + ".mail", "x");  // the row wins over the spool
    Write(f.folder + idOf("spooled") + ".send", "x");
    f.List();
    const std::pair<const char*, int> expected[] = {
        {"pulled", 0}, {"delivered", 200}, {"failed", 400}, {"spooled", 200}, {"server only", -1}};
    for (const auto& [subject, status] : expected)
        EXPECT_EQ(f.model.Rows()[f.RowOf(subject)].status, status) << subject;
}

// Pull writes the statistics row the batch run writes: status 0, the header's subject.
TEST_P(ReportDatabase, PullWritesARowWithStatusZero)
{
    MailboxFixture f;
    UseDatabase(f, GetParam());
    const std::string bytes = Mail("Invoice April", "body");
    f.dovecot.DropMail("sales", bytes);
    f.List();
    ASSERT_EQ(f.model.Rows().size(), 1u);
    const std::string id = f.model.Rows()[0].id;
    f.model.Pull({0});
    EXPECT_EQ(testsupport::ReadFileText(f.folder + id + ".mail"), bytes);
    EXPECT_EQ(f.app.app.m_reporting.GetMailStatus(id, "sales"), MailStatusPulled);
    f.model.ShowMails(f.account, console::SourceDatabase, "invoice");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    EXPECT_EQ(f.model.Rows()[0].id, id);
    EXPECT_EQ(f.model.Rows()[0].status, MailStatusPulled);
}

// SQLite in a folder that does not exist, MariaDB on a port nobody listens on.
TEST_P(ReportDatabase, FailureSwitchesStatisticsOffForThisRunOnly)
{
    testsupport::SmtpSink sink;
    ReportFixture f;
    UseSink(f, sink);
    f.app.app.m_config.UseDatabase = 1;
    if (GetParam() == Backend::Sqlite) {
        f.app.app.m_reporting.Init(DatabaseAccess, 0, 1, (f.app.data.Path() / "missing" / "folder" / "stats.db").string(),
                                   "", "", "", "");
    } else {
        const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
        f.app.app.m_reporting.Init(DatabaseMySql, 0, 1, "", server.User(), server.Password(), "127.0.0.1:1",
                                   server.Database());
    }
    f.app.app.m_reporting.m_bEnabled = 1;
    Write(f.folder + kId1 + ".mail", Mail("queued", "x"));
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    f.model.Deliver({0});
    EXPECT_EQ(f.model.Rows()[0].status, 200);
    EXPECT_FALSE(f.model.Rows()[0].failed);
    EXPECT_EQ(f.app.app.m_reporting.m_bEnabled, 0);
    EXPECT_EQ(f.app.app.m_config.UseDatabase, 1);
}

TEST_P(ReportDatabase, DeliverRefusedMailWaitsForItsRetriesThenLiesInBadEmails)
{
    testsupport::SmtpSinkOptions options;
    options.dataReply = "550 5.7.1 refused";
    testsupport::SmtpSink sink(options);
    ReportFixture f;
    UseSink(f, sink);
    UseDatabase(f, GetParam());
    Write(f.folder + kId1 + ".mail", Mail("refused", "x"));
    WriteRow(f, kId1, "refused", 0);
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    f.model.Deliver({0});
    EXPECT_TRUE(fs::exists(f.folder + kId1 + ".mail"));
    EXPECT_EQ(f.model.Rows()[0].status, 0);
    EXPECT_TRUE(f.model.Rows()[0].failed);
    for (int attempt = 0; attempt < 5 && fs::exists(f.folder + kId1 + ".mail"); ++attempt)
        f.model.Deliver({0});
    EXPECT_TRUE(fs::exists(f.folder + "BadEmails/" + kId1 + ".mail"));
    EXPECT_EQ(f.model.Rows()[0].status, 400);
    // Failing again from BadEmails leaves it there under the same name.
    f.model.Deliver({0});
    EXPECT_TRUE(fs::exists(f.folder + "BadEmails/" + kId1 + ".mail"));
    EXPECT_EQ(f.model.Rows()[0].status, 400);
    EXPECT_EQ(f.pane.tasks.back().text, "error on sending the mail file");
}

// The file of the row's status goes (the other two stay) and so does the database row.
TEST_P(ReportDatabase, DeleteRemovesTheFileOfTheRowsStatusAndTheRow)
{
    for (int status : {MailStatusPulled, MailStatusDelivered, MailStatusFailed}) {
        ReportFixture f;
        UseDatabase(f, GetParam());
        WriteRow(f, kId1, "gone", status);
        for (int each : {MailStatusPulled, MailStatusDelivered, MailStatusFailed})
            Write(FileOfStatus(f.folder, kId1, each), "x");
        f.model.ShowMails(f.account, console::SourceDatabase, "");
        ASSERT_EQ(f.model.Rows().size(), 1u);
        f.prompt.answers = {true};
        ASSERT_TRUE(f.model.Delete({0}));
        for (int each : {MailStatusPulled, MailStatusDelivered, MailStatusFailed})
            EXPECT_EQ(fs::exists(FileOfStatus(f.folder, kId1, each)), each != status) << status;
        EXPECT_EQ(f.app.app.m_reporting.GetMailStatus(kId1, "sales"), MailStatusOnServer);
        EXPECT_TRUE(f.model.Rows().empty());
        f.model.ShowMails(f.account, console::SourceDatabase, "");
        EXPECT_TRUE(f.model.Rows().empty());
    }
}

// IMAP IDs of two accounts collide: deleting one account's row leaves the other account's row.
TEST_P(ReportDatabase, DeleteLeavesAnotherAccountsRowOfTheSameId)
{
    ReportFixture f;
    UseDatabase(f, GetParam());
    WriteRow(f, kId1, "ours", MailStatusDelivered);
    WriteRow(f, kId1, "theirs", MailStatusPulled, "support");
    f.model.ShowMails(f.account, console::SourceDatabase, "");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    f.prompt.answers = {true};
    ASSERT_TRUE(f.model.Delete({0}));
    EXPECT_EQ(f.app.app.m_reporting.GetMailStatus(kId1, "sales"), MailStatusOnServer);
    EXPECT_EQ(f.app.app.m_reporting.GetMailStatus(kId1, "support"), MailStatusPulled);
}

// The connection the list was read with is gone (closed under it): the row stays, shown failed,
// and the next Delete opens a new connection and removes it.
TEST_P(ReportDatabase, DeleteTheDatabaseRefusedKeepsTheRow)
{
    ReportFixture f;
    UseDatabase(f, GetParam());
    WriteRow(f, kId2, "kept", MailStatusDelivered);
    f.model.ShowMails(f.account, console::SourceDatabase, "");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    ASSERT_TRUE(f.app.app.m_reporting.OpenDBConnection());  // closes the list's connection
    f.prompt.answers = {true, true};
    ASSERT_TRUE(f.model.Delete({0}));
    ASSERT_EQ(f.model.Rows().size(), 1u);
    EXPECT_TRUE(f.model.Rows()[0].failed);
    ASSERT_FALSE(f.pane.tasks.empty());
    EXPECT_NE(f.pane.tasks.back().text.find(kId2), std::string::npos) << f.pane.tasks.back().text;
    EXPECT_EQ(f.app.app.m_reporting.GetMailStatus(kId2, "sales"), MailStatusDelivered);
    ASSERT_TRUE(f.model.Delete({0}));
    EXPECT_TRUE(f.model.Rows().empty());
    EXPECT_EQ(f.app.app.m_reporting.GetMailStatus(kId2, "sales"), MailStatusOnServer);
}

// Spool rows: the file of the row's status goes, the files of the same ID's other statuses stay.
TEST(ReportDelete, SpoolRowDeletesTheFileOfItsStatusOnly)
{
    for (int status : {MailStatusPulled, MailStatusDelivered, MailStatusFailed}) {
        ReportFixture f;
        for (int each : {MailStatusPulled, MailStatusDelivered, MailStatusFailed})
            Write(FileOfStatus(f.folder, kId1, each), "x");
        f.model.ShowMails(f.account, console::SourceFileSystem, "");
        ASSERT_EQ(f.model.Rows().size(), 3u);
        size_t index = 0;
        while (f.model.Rows()[index].status != status)
            ++index;
        f.prompt.answers = {true};
        ASSERT_TRUE(f.model.Delete({index}));
        for (int each : {MailStatusPulled, MailStatusDelivered, MailStatusFailed})
            EXPECT_EQ(fs::exists(FileOfStatus(f.folder, kId1, each)), each != status) << status;
        EXPECT_EQ(f.model.Rows().size(), 2u);
    }
}

// Something that is no file under the mail's name (here a folder with a file in it, put there
// after the listing) stays; only its row fails, and the admin log has the failure once.
TEST(ReportDelete, FileThatCannotBeRemovedFailsItsRowAndIsLoggedOnce)
{
    ReportFixture f;
    Write(f.folder + kId1 + ".send", "a");
    Write(f.folder + kId2 + ".send", "b");
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    ASSERT_EQ(f.model.Rows().size(), 2u);
    fs::remove(f.folder + kId1 + ".send");
    Write(f.folder + kId1 + ".send/inside", "a");
    f.prompt.answers = {true};
    ASSERT_TRUE(f.model.Delete({0, 1}));
    EXPECT_TRUE(fs::exists(f.folder + kId1 + ".send/inside"));
    EXPECT_FALSE(fs::exists(f.folder + kId2 + ".send"));
    ASSERT_EQ(f.model.Rows().size(), 1u);
    EXPECT_EQ(f.model.Rows()[0].id, kId1);
    EXPECT_TRUE(f.model.Rows()[0].failed);
    const std::string log = testsupport::ReadFileText(f.app.app.m_logging.TodaysLogFilePath(LogKindAdmin));
    const std::string line = "mail " + kId1 + ": cannot delete the mail file: unlink(" + f.folder + kId1 + ".send)";
    const auto first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

TEST(ReportDelete, MailboxRowGoesFromTheServerWhenTheSessionEnds)
{
    for (int servertype : {ServerTypePop3, ServerTypeImap}) {  // mailbox: gone once the session ends
        MailboxFixture f(servertype);
        f.dovecot.DropMail("sales", Mail("keep", "x"));
        f.dovecot.DropMail("sales", Mail("drop", "x"));
        f.List();
        const std::string id = f.model.Rows()[f.RowOf("drop")].id;
        Write(f.folder + id + ".mail", "x");
        f.List();
        f.prompt.answers = {true};
        ASSERT_TRUE(f.model.Delete({f.RowOf("drop")}));
        EXPECT_EQ(f.model.Rows().size(), 1u);
        // The file went; the records keep the mail known until a run sees it gone from the server.
        EXPECT_EQ(testsupport::FolderEntries(f.folder), (std::vector<std::string>{".pending-deletions", id + ".removed"}))
            << servertype;
        f.model.EndMailboxSession();
        EXPECT_EQ(f.dovecot.MailCount("sales"), 1u) << servertype;
        f.List();
        ASSERT_EQ(f.model.Rows().size(), 1u);
        EXPECT_EQ(f.model.Rows()[0].subject, "keep");
    }
}

using Peer = testsupport::ScriptedPeer;

// A scripted POP3 server's login and the STAT, LIST and UIDL answers of a listing, followed by
// `rest`; the account points at `peer`.
std::vector<Peer::Step> ListingScript(const std::string& list, const std::string& uidl, std::vector<Peer::Step> rest)
{
    std::vector<Peer::Step> script = {Peer::Send("+OK ready\r\n"), Peer::ReadLine(), Peer::Send("+OK\r\n"),
                                      Peer::ReadLine(), Peer::Send("+OK\r\n"), Peer::ReadLine(),
                                      Peer::Send("+OK 1 100\r\n"), Peer::ReadLine(),
                                      Peer::Send("+OK\r\n" + list + ".\r\n"), Peer::ReadLine(),
                                      Peer::Send("+OK\r\n" + uidl + ".\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

void UseScriptedServer(ReportFixture& f, const Peer& peer)
{
    f.account->m_POPHOST = "127.0.0.1";
    f.account->port = peer.Port();
    f.account->m_UID = "sales";
    f.account->m_PWD = kPassword;
    f.account->timeout = 1;
}

// The server answers the listing and then drops the connection; it takes no second session.
TEST(ReportMailbox, PullAfterTheServerDroppedTheSessionFailsTheRowOnly)
{
    Peer peer(ListingScript("1 100\r\n", "1 uid-one\r\n",
                            {Peer::ReadLine(),
                             Peer::Send("+OK\r\nSubject: dropped\r\nFrom: anna@example.test\r\n\r\n.\r\n"),
                             Peer::Close()}));
    ReportFixture f;
    UseScriptedServer(f, peer);
    f.model.ShowMails(f.account, console::SourceMailbox, "");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    f.model.Pull({0});
    ASSERT_EQ(f.model.Rows().size(), 1u);
    EXPECT_TRUE(f.model.Rows()[0].failed);
    EXPECT_EQ(f.model.Rows()[0].status, MailStatusOnServer);
    EXPECT_FALSE(f.pane.tasks.empty());
    EXPECT_TRUE(testsupport::FolderEntries(f.folder).empty());
}

// The session breaks after the server accepted DELE of a delivered mail, so the server keeps the
// mail. Its deletion was recorded before DELE and the spool keeps the mail known after its file
// went, so the next run deletes it on the server unread. Fault guarded: the file went with
// nothing recorded, and the next run received and delivered the mail a second time.
TEST(ReportDelete, MailboxRowDeletedInASessionThatBreaksStaysRecordedForTheNextRun)
{
    Peer peer(ListingScript("1 100\r\n", "1 uid-one\r\n",
                            {Peer::ReadLine(), Peer::Send("+OK\r\nSubject: sent\r\nFrom: anna@example.test\r\n\r\n.\r\n"),
                             Peer::ReadLine(), Peer::Send("+OK marked\r\n"), Peer::ReadLine(), Peer::Close()}));
    ReportFixture f;
    UseScriptedServer(f, peer);
    const std::string id = MakeMailFileId("sales", "uid-one", platform::DefaultClock());
    Write(f.folder + id + ".send", "x");
    f.model.ShowMails(f.account, console::SourceMailbox, "");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    ASSERT_EQ(f.model.Rows()[0].status, MailStatusDelivered);
    f.prompt.answers = {true};
    ASSERT_TRUE(f.model.Delete({0}));
    f.model.EndMailboxSession();

    const std::vector<std::string> lines = peer.ReceivedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "QUIT");
    EXPECT_EQ(testsupport::FolderEntries(f.folder), (std::vector<std::string>{".pending-deletions", id + ".removed"}));
    EXPECT_EQ(testsupport::ReadFileText(f.folder + ".pending-deletions"), id + "\n");
}

// A server whose LIST names more mails than its UIDL: the listing ends with its error text and
// keeps the rows listed so far; the console stays up.
TEST(ReportMailbox, ListsThatDisagreeEndTheListingWithItsError)
{
    const std::string header = "+OK\r\nSubject: first\r\nFrom: anna@example.test\r\n\r\n.\r\n";
    Peer peer(ListingScript("1 100\r\n2 100\r\n", "1 uid-one\r\n",
                            {Peer::ReadLine(), Peer::Send(header), Peer::ReadLine(), Peer::Send(header),
                             Peer::ReadLine(), Peer::Send("+OK bye\r\n"), Peer::Close()}));
    ReportFixture f;
    UseScriptedServer(f, peer);
    f.model.ShowMails(f.account, console::SourceMailbox, "");
    ASSERT_EQ(f.model.Rows().size(), 1u);
    EXPECT_EQ(f.model.Rows()[0].subject, "first");
    ASSERT_FALSE(f.pane.tasks.empty());
    EXPECT_EQ(f.pane.tasks.back().text, "error on listing mails on mailbox");
}

// An IMAP server that refuses the listing ends it like a POP3 one: no rows, the listing error.
TEST(ReportMailbox, ImapListingRefusedEndsTheListingWithItsError)
{
    Peer peer({Peer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), Peer::ReadLine(),
               Peer::Send("a001 OK LOGIN done\r\n"), Peer::ReadLine(),
               Peer::Send("* 1 EXISTS\r\na002 OK SELECT done\r\n"), Peer::ReadLine(),
               Peer::Send("a003 NO listing refused\r\n"), Peer::ReadLine(), Peer::Send("a004 OK bye\r\n"),
               Peer::Close()});
    ReportFixture f;
    UseScriptedServer(f, peer);
    f.account->servertype = ServerTypeImap;
    f.model.ShowMails(f.account, console::SourceMailbox, "");
    EXPECT_TRUE(f.model.Rows().empty());
    ASSERT_FALSE(f.pane.tasks.empty());
    EXPECT_EQ(f.pane.tasks.back().text, "error on listing mails on mailbox");
}

TEST(ReportDeliver, OutcomesByStatus)
{
    testsupport::SmtpSink sink;
    const auto setUp = [&sink](ReportFixture& f) { UseSink(f, sink); };
    {  // status 0 delivered: ".send", status 200
        ReportFixture f;
        setUp(f);
        Write(f.folder + kId1 + ".mail", Mail("queued", "x"));
        f.model.ShowMails(f.account, console::SourceFileSystem, "");
        f.model.Deliver({0});
        EXPECT_TRUE(fs::exists(f.folder + kId1 + ".send"));
        EXPECT_EQ(f.model.Rows()[0].status, 200);
        EXPECT_FALSE(f.model.Rows()[0].failed);
    }
    {  // status 400 delivered: out of BadEmails into the account folder as ".send"
        ReportFixture f;
        setUp(f);
        Write(f.folder + "BadEmails/" + kId3 + ".mail", Mail("failed", "x"));
        f.model.ShowMails(f.account, console::SourceFileSystem, "");
        f.model.Deliver({0});
        EXPECT_FALSE(fs::exists(f.folder + "BadEmails/" + kId3 + ".mail"));
        EXPECT_TRUE(fs::exists(f.folder + kId3 + ".send"));
        EXPECT_EQ(f.model.Rows()[0].status, 200);
    }
    {  // a closed port: the connection error, the file untouched
        ReportFixture f;
        setUp(f);
        f.app.app.m_config.m_smtpServers[0].Port = 1;
        Write(f.folder + "BadEmails/" + kId3 + ".mail", Mail("failed", "x"));
        f.model.ShowMails(f.account, console::SourceFileSystem, "");
        f.model.Deliver({0});
        EXPECT_TRUE(fs::exists(f.folder + "BadEmails/" + kId3 + ".mail"));
        EXPECT_TRUE(f.model.Rows()[0].failed);
        ASSERT_FALSE(f.pane.tasks.empty());
        EXPECT_EQ(f.pane.tasks.back().text, "SMTP connection error");
    }
    EXPECT_EQ(sink.Mails().size(), 2u);
}

// Fault guarded: "Deliver" on a mail whose file could not be renamed to ".send" sent it and
// showed it delivered, while the file stayed queued and went out again. The mail is asked for
// the rename first: it is not sent, the row fails with the text naming it, and it stays queued.
TEST(ReportDeliver, AMailWhoseFileCannotBeRenamedIsNotSentAndTheFailureIsNamed)
{
    testsupport::SmtpSink sink;
    ReportFixture f;
    UseSink(f, sink);
    Write(f.folder + kId1 + ".mail", Mail("immutable", "x"));
    const testsupport::ImmutableFile immutable(f.folder + kId1 + ".mail");
    f.model.ShowMails(f.account, console::SourceFileSystem, "");
    f.model.Deliver({0});
    EXPECT_TRUE(sink.Mails().empty());
    EXPECT_TRUE(f.model.Rows()[0].failed);
    EXPECT_EQ(f.model.Rows()[0].status, MailStatusPulled);
    ASSERT_FALSE(f.pane.tasks.empty());
    EXPECT_EQ(f.pane.tasks.back().text, platform::LoadString(2770) + " " + kId1);
    EXPECT_EQ(testsupport::FolderEntries(f.folder), std::vector<std::string>{kId1 + ".mail"});
}

// Fault guarded: Deliver judged a mail by the lists the console held, empty when the spam-lists
// file could not be read, and the pages' lists were never read again. Deliver reads the file as a
// run does: while it cannot be read the mail goes back where it was, byte for byte, and the pane
// says why; once it can, the mail goes whole. The console's own lists stay as they were.
TEST(ReportDeliver, AMailTheListsWouldJudgeGoesBackWhileTheFileCannotBeRead)
{
    testsupport::SmtpSink sink;
    ReportFixture f;
    UseSink(f, sink);
    CMasterConfig& config = f.app.app.m_config;
    config.ExtractAttachments = 1;
    config.m_goodTypes = {"pdf"};
    const std::string mail =
        "From: anna@example.test\r\nTo: sales@example.test\r\nSubject: offer\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
        "--XX\r\nContent-Type: application/pdf; name=\"offer.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"offer.pdf\"\r\n\r\nJVBERi0xLjQKJSVFT0YK\r\n--XX--\r\n";
    const std::string bad = f.folder + "BadEmails/" + kId3 + ".mail";
    Write(bad, mail);
    const std::string lists = f.app.app.m_strDataFolder + "TelmoraSpamLists.xml";
    testsupport::WriteFileText(lists, "");
    f.model.ShowMails(f.account, console::SourceFileSystem, "");

    f.model.Deliver({0});

    EXPECT_TRUE(f.model.Rows()[0].failed);
    ASSERT_FALSE(f.pane.tasks.empty());
    EXPECT_EQ(f.pane.tasks.back().text,
              console::PageText(string_id::kMailHeldForSpamLists,
                                {kId3, "the spam-lists file " + lists + " cannot be read (it is empty (0 bytes))"}));
    EXPECT_EQ(testsupport::ReadFileText(bad), mail);
    EXPECT_EQ(testsupport::FolderEntries(f.folder), (std::vector<std::string>{"BadEmails"}));
    EXPECT_TRUE(sink.Mails().empty());
    EXPECT_EQ(config.m_goodTypes, std::vector<std::string>{"pdf"});
    EXPECT_EQ(config.m_spamListsFault, "");

    testsupport::WriteFileText(lists, "<Sorvane><AttachmentList><GOOD TYPE=\"pdf\"/></AttachmentList></Sorvane>");
    f.model.Deliver({0});
    EXPECT_FALSE(f.model.Rows()[0].failed);
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_EQ(sink.Mails()[0].content, mail);
}

TEST(ReportDeliver, MailboxOnlyRowMustBePulledFirst)
{
    MailboxFixture f;
    f.dovecot.DropMail("sales", Mail("server only", "x"));
    f.List();
    f.model.Deliver({0});
    ASSERT_FALSE(f.pane.tasks.empty());
    EXPECT_EQ(f.pane.tasks.back().text, platform::LoadString(286) + " " + f.model.Rows()[0].id);
    EXPECT_TRUE(f.model.Rows()[0].failed);
}

}  // namespace
