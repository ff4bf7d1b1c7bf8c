// The receive run against the real Dovecot (POP3 and IMAP, plain and TLS), the aiosmtpd sink
// for warning mails and a scripted peer for a connection dropped mid-fetch.
#include "receive/ReceiveMailsOfAccount.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <new>
#include <string_view>

#include "mailbox/CPOP3Connection.h"
#include "peers/DovecotServer.h"
#include "peers/Pop3StallScripts.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "peers/TestCertificateAuthority.h"
#include "spool/AccountSpool.h"
#include "spool/BadEmails.h"
#include "spool/MailFileId.h"
#include "receive/ReceiveHarness.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/MailFixtures.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/PassThroughFileIo.h"
#include "testsupport/TempDir.h"
#include "util/FormatText.h"

using testsupport::DovecotServer;
using testsupport::ScriptedPeer;
using testsupport::SmtpSink;
using testsupport::TempDir;
using testsupport::TestCertificateAuthority;
using testsupport::TrustScope;

namespace {

const std::string kPassword = "receive-pass";

std::string NumberedMail(int i)
{
    return "From: anna@example.test\r\nTo: sales@example.test\r\nSubject: mail " + std::to_string(i) +
           "\r\nReturn-Path: <anna@example.test>\r\nContent-Type: text/plain\r\n\r\nBody " + std::to_string(i) +
           "\r\n";
}

std::multiset<std::string> Contents(const std::map<std::string, std::string>& files)
{
    std::multiset<std::string> contents;
    for (const auto& [name, bytes] : files)
        contents.insert(bytes);
    return contents;
}

// The text of a quoted-printable body with its soft line breaks joined.
std::string Unfolded(std::string text)
{
    for (size_t at = text.find("=\r\n"); at != std::string::npos; at = text.find("=\r\n", at))
        text.erase(at, 3);
    return text;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct Route {
    const char* label;
    int servertype;
};

const Route kRoutes[] = {{"pop3", ServerTypePop3}, {"pop3_tls", ServerTypeSpop3}, {"imap", ServerTypeImap},
                         {"imap_tls", ServerTypeSimap}};

bool IsImap(int servertype) { return servertype == ServerTypeImap || servertype == ServerTypeSimap; }

int PortOf(const DovecotServer& server, int servertype)
{
    switch (servertype) {
    case ServerTypeSpop3:
        return server.Pop3sPort();
    case ServerTypeImap:
        return server.ImapPort();
    case ServerTypeSimap:
        return server.ImapsPort();
    default:
        return server.Pop3Port();
    }
}

// The statistics row of mail 1 (NumberedMail(1)) under `id` with the account name `account`
// ("" as an upgraded database holds them), pulled now.
void WriteRow(CReporting& reporting, const std::string& id, const std::string& account)
{
    _ReportMail row;
    row.File = id;
    row.Account = account;
    row.Size = static_cast<double>(NumberedMail(1).size()) / 1024.0;
    ASSERT_TRUE(reporting.WriteMailIDToDB({}, row));
}

// One Dovecot for the file; every case takes users of its own, so mails never meet.
class ReceiveDovecot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<testsupport::MailboxUser> users;
        for (int i = 0; i < kUsers; ++i)
            users.push_back({"user" + std::to_string(i), kPassword});
        s_server = new DovecotServer(users);
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    static std::string NewUser()
    {
        EXPECT_LT(s_nextUser, kUsers);
        return "user" + std::to_string(s_nextUser++);
    }

    std::unique_ptr<ReceiveHarness> Harness(const std::string& user, int servertype)
    {
        return std::make_unique<ReceiveHarness>(m_data.Folder(),
                                                MailboxAddress{servertype, PortOf(*s_server, servertype), user, kPassword});
    }

    // A POP3 account that leaves its mails on the server and deletes them there 3 days after
    // they were received, without the statistics database: by the scheduled-deleting file.
    std::unique_ptr<ReceiveHarness> ScheduledDeletingHarness(const std::string& user, const platform::IClock& clock)
    {
        auto harness = std::make_unique<ReceiveHarness>(
            m_data.Folder(), MailboxAddress{ServerTypePop3, s_server->Pop3Port(), user, kPassword}, clock);
        harness->Account().leavemail = 1;
        harness->Account().usescheduleddeleting = 1;
        harness->Account().scheduleddeletingdays = 3;
        return harness;
    }

    // The mail file ID of the first mail in the POP3 mailbox of `user`.
    static std::string FirstMailId(const ReceiveHarness& harness, const std::string& user)
    {
        CPOP3Connection connection(harness.Log());
        connection.Connect("127.0.0.1", s_server->Pop3Port(), user, kPassword, false, false, MailboxProtocolPOP3);
        connection.ListUIDs();
        const std::string id = MakeMailFileId("sales", connection.GetMessageUID(1), platform::DefaultClock());
        connection.Disconnect(MailboxProtocolPOP3, true);
        return id;
    }

    static constexpr int kUsers = 120;
    static DovecotServer* s_server;
    static int s_nextUser;
    TrustScope m_trust{TestCertificateAuthority::Shared().CaFile()};
    TempDir m_data;
};

DovecotServer* ReceiveDovecot::s_server = nullptr;
int ReceiveDovecot::s_nextUser = 0;

struct MailboxCase {
    const char* label;
    Route route;
    int mails;
};

class MailboxSizes : public ReceiveDovecot, public ::testing::WithParamInterface<MailboxCase> {};

std::vector<MailboxCase> MailboxCases()
{
    std::vector<MailboxCase> cases;
    static std::vector<std::string> labels;
    labels.reserve(12);
    for (const Route& route : kRoutes)
        for (int mails : {0, 3, 12}) {
            labels.push_back(std::string(route.label) + "_" + std::to_string(mails) + "_mails");
            cases.push_back({labels.back().c_str(), route, mails});
        }
    return cases;
}

}  // namespace

TEST_P(MailboxSizes, EveryMailIsStoredByteForByteAndDeletedOnTheServer)
{
    const MailboxCase& param = GetParam();
    const std::string user = NewUser();
    std::multiset<std::string> dropped;
    for (int i = 0; i < param.mails; ++i) {
        s_server->DropMail(user, NumberedMail(i));
        dropped.insert(NumberedMail(i));
    }
    auto harness = Harness(user, param.route.servertype);
    ReceiveFigures figures;
    harness->Run(&figures);

    EXPECT_EQ(Contents(harness->SpoolFiles()), dropped);
    EXPECT_EQ(s_server->MailCount(user), 0u);
    EXPECT_EQ(figures.mails, param.mails);
    const std::string log = harness->LogText(LogKindReceive);
    const bool imap = IsImap(param.route.servertype);
    EXPECT_NE(log.find((imap ? "IMAP MailBox has: " : "Pop3 MailBox has: ") + std::to_string(param.mails) +
                       " Emails "),
              std::string::npos)
        << log;
    const std::string okLine = "OK " + std::to_string(param.mails) + (imap ? " IMAP" : " POP3") + " Mails Received";
    EXPECT_EQ(log.find(okLine) != std::string::npos, param.mails > 0) << log;
    EXPECT_NE(log.find("Pulling was completed successfully."), std::string::npos) << log;
    EXPECT_EQ(Occurrences(harness->TransferLogText(), " 200"), static_cast<size_t>(param.mails));
    // Every stored file is named by the ID of its mail and nothing else is left in the folder
    // but the UIDVALIDITY of an IMAP mailbox: no deletion is left unconfirmed.
    for (const std::string& name : harness->SpoolNames())
        EXPECT_TRUE((name.size() == 37 && name.ends_with(".mail")) || (imap && name == ".uidvalidity")) << name;
}

INSTANTIATE_TEST_SUITE_P(Routes, MailboxSizes, ::testing::ValuesIn(MailboxCases()), testsupport::ByLabel());

class Fixtures : public ReceiveDovecot, public ::testing::WithParamInterface<Route> {};

TEST_P(Fixtures, TrickyMailsAreStoredExactlyAsTheMailboxHoldsThem)
{
    const std::string user = NewUser();
    std::multiset<std::string> dropped;
    for (const MailFixture& fixture : MailFixtures()) {
        s_server->DropMail(user, fixture.bytes);
        dropped.insert(fixture.bytes);
    }
    const std::string fixtureFolder = std::string(std::getenv("SORVANE_TEST_SOURCE_DIR")) + "/tests/fixtures/mail";
    for (const char* name : {"rfc822.eml", "unterminated.eml", "nested-attachments.eml", "encoded.eml"}) {
        const std::string bytes = testsupport::ReadFileText(fixtureFolder + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        s_server->DropMail(user, bytes);
        dropped.insert(bytes);
    }
    auto harness = Harness(user, GetParam().servertype);
    harness->Run();
    // Mails the parser refuses move on to BadEmails; what counts is that each is whole.
    auto stored = Contents(harness->SpoolFiles());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(harness->SpoolFolder() + "BadEmails", error))
        stored.insert(testsupport::ReadFileText(entry.path()));
    for (const std::string& mail : dropped)
        EXPECT_EQ(stored.count(mail), dropped.count(mail)) << mail.substr(0, 200);
    EXPECT_EQ(stored.size(), dropped.size());
    EXPECT_EQ(s_server->MailCount(user), 0u);
}

INSTANTIATE_TEST_SUITE_P(Routes, Fixtures, ::testing::ValuesIn(kRoutes), testsupport::ByLabel());

struct LeaveCase {
    const char* label;
    Route route;  // POP3: Dovecot's long UIDLs; IMAP: UIDs 1, 2, 3 (shorter than 3 characters)
    bool database;
};

class LeaveOnServer : public ReceiveDovecot, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveOnServer, TwoRunsReceiveEachMailOnceAndLeaveItThere)
{
    const std::string user = NewUser();
    for (int i = 0; i < 3; ++i)
        s_server->DropMail(user, NumberedMail(i));
    for (int run = 0; run < 2; ++run) {
        auto harness = Harness(user, GetParam().route.servertype);
        if (GetParam().database)
            harness->UseDatabase();
        harness->Account().leavemail = 1;
        harness->Run();
        EXPECT_EQ(harness->SpoolFiles().size(), 3u) << "run " << run;
        EXPECT_EQ(s_server->MailCount(user), 3u) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LeaveOnServer,
                         ::testing::Values(LeaveCase{"pop3_long_uids_files", kRoutes[0], false},
                                           LeaveCase{"pop3_long_uids_database", kRoutes[0], true},
                                           LeaveCase{"imap_short_uids_files", kRoutes[2], false},
                                           LeaveCase{"imap_short_uids_database", kRoutes[2], true}),
                         testsupport::ByLabel());

// A mailbox rebuilt on the server (deleted and created again: new UIDVALIDITY, UIDs from 1
// again) holds new mails whose UIDs equal those of mails received before. None of them is
// taken for one of those: each is downloaded, none is deleted unread, and later runs know them.
struct RebuildCase {
    const char* label;
    bool leavemail;  // with scheduled deleting due at once; else deleted after storing
    bool database;   // statistics rows instead of the scheduled-deletion list
};

class RebuiltMailbox : public ReceiveDovecot, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(RebuiltMailbox, EveryNewMailIsDownloadedOnceAndNoneDeletedUnread)
{
    const std::string user = NewUser();
    // An hour between the runs, so no row of one run shares a second with the next.
    platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0));
    const auto run = [&] {
        clock.Set(clock.Now() + std::chrono::hours(1));
        auto harness = std::make_unique<ReceiveHarness>(
            m_data.Folder(), MailboxAddress{ServerTypeImap, s_server->ImapPort(), user, kPassword}, clock);
        if (GetParam().database)
            harness->UseDatabase();
        harness->Config().PullDuplicates = 0;
        harness->Account().leavemail = GetParam().leavemail ? 1 : 0;
        harness->Account().usescheduleddeleting = 1;
        harness->Account().scheduleddeletingdays = 0;
        harness->Run();
        return harness;
    };
    std::multiset<std::string> expected;
    for (int i = 1; i <= 3; ++i) {
        s_server->DropMail(user, NumberedMail(i));
        expected.insert(NumberedMail(i));
    }
    run();
    s_server->RecreateMailbox(user, 1234567);
    for (int i = 11; i <= 14; ++i) {
        s_server->DropMail(user, NumberedMail(i));
        expected.insert(NumberedMail(i));
    }
    auto harness = run();
    EXPECT_EQ(Contents(harness->SpoolFiles()), expected);
    EXPECT_EQ(s_server->MailCount(user), GetParam().leavemail ? 4u : 0u);
    const std::string log = harness->LogText(LogKindReceive);
    EXPECT_NE(log.find("account sales: the IMAP mailbox's UIDVALIDITY changed from "), std::string::npos) << log;
    EXPECT_EQ(log.find("from pop3 server"), std::string::npos) << log;

    // The next run knows the new mails: nothing is received again.
    harness = run();
    EXPECT_EQ(Contents(harness->SpoolFiles()), expected);
    EXPECT_EQ(s_server->MailCount(user), 0u);
}

INSTANTIATE_TEST_SUITE_P(Accounts, RebuiltMailbox,
                         ::testing::Values(RebuildCase{"deleted_after_storing", false, false},
                                           RebuildCase{"deleted_after_storing_database", false, true},
                                           RebuildCase{"left_with_scheduled_deleting", true, false},
                                           RebuildCase{"left_with_scheduled_deleting_database", true, true}),
                         testsupport::ByLabel());

// After the rebuild, a new mail whose ID the file of an earlier mail carries (queued, delivered,
// given up in BadEmails or as ".bad", routed away) is received although its first download is
// cut: the earlier file moves aside to a numbered name of its kind, and the ID stays earlier
// until the new mail is complete on disk. The new mail is never taken for the earlier one
// (deleted unread, or left on the server unreceived).
struct EarlierFileCase {
    const char* label;
    std::string (*pathOf)(const AccountSpool& spool, const std::string& id);
    bool leavemail;  // with scheduled deleting off; else PullDuplicates off
};

const EarlierFileCase kEarlierFileCases[] = {
    {"queued", [](const AccountSpool& s, const std::string& id) { return s.MailPath(id); }, false},
    {"delivered", [](const AccountSpool& s, const std::string& id) { return s.SentPath(id); }, false},
    {"given_up", [](const AccountSpool& s, const std::string& id) { return s.PathOf(id, SpoolState::Bad); }, false},
    {"given_up_left_on_server", [](const AccountSpool& s, const std::string& id) { return s.PathOf(id, SpoolState::Bad); },
     true},
    {"bad_fallback", [](const AccountSpool& s, const std::string& id) { return s.BadPath(id); }, false},
    {"routed", [](const AccountSpool& s, const std::string& id) { return s.RoutedPath(id); }, false},
    {"routed_left_on_server", [](const AccountSpool& s, const std::string& id) { return s.RoutedPath(id); }, true},
};

class EarlierFileOfTheId : public ReceiveDovecot, public ::testing::WithParamInterface<EarlierFileCase> {};

TEST_P(EarlierFileOfTheId, NeverMakesTheNewMailADuplicateWhenItsDownloadWasCut)
{
    const EarlierFileCase& c = GetParam();
    const std::string user = NewUser();
    const auto run = [&](const platform::IFileIo& io) {
        auto harness = Harness(user, ServerTypeImap);
        harness->Config().PullDuplicates = 0;
        harness->Account().leavemail = c.leavemail ? 1 : 0;
        harness->SetFileIo(io);
        harness->Run();
        return harness;
    };
    s_server->DropMail(user, NumberedMail(1));
    const auto first = run(platform::SystemFileIo());
    const auto stored = first->SpoolFiles();
    ASSERT_EQ(stored.size(), 1u);
    const std::string id = AccountSpool::IdOfPath(stored.begin()->first);
    const AccountSpool spool(first->SpoolFolder());
    const std::filesystem::path earlier = c.pathOf(spool, id);
    std::filesystem::create_directories(earlier.parent_path());
    std::filesystem::rename(spool.MailPath(id), earlier);

    // The new mailbox's first mail has UID 1 again, so it gets the earlier mail's ID.
    s_server->RecreateMailbox(user, 7654321);
    s_server->DropMail(user, NumberedMail(2));
    testsupport::FaultyFileIo cut;
    cut.FailAt(testsupport::FaultyFileIo::kWrite, ENOSPC);
    run(cut);
    EXPECT_EQ(s_server->MailCount(user), 1u);

    const auto last = run(platform::SystemFileIo());
    EXPECT_EQ(testsupport::ReadFileText(spool.MailPath(id)), NumberedMail(2));
    const std::filesystem::path aside = earlier.parent_path() / (id + "_2" + earlier.extension().string());
    EXPECT_EQ(testsupport::ReadFileText(aside), NumberedMail(1));
    for (const std::string& path : spool.HeldPaths(id))
        EXPECT_EQ(std::filesystem::exists(path), path == spool.MailPath(id)) << path;
    EXPECT_EQ(s_server->MailCount(user), c.leavemail ? 1u : 0u);
    const std::string log = last->LogText(LogKindReceive);
    EXPECT_EQ(log.find("from pop3 server"), std::string::npos) << log;
    EXPECT_NE(log.find("Pulling was completed successfully."), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Kinds, EarlierFileOfTheId, ::testing::ValuesIn(kEarlierFileCases), testsupport::ByLabel());

TEST_F(ReceiveDovecot, ScheduledDeletingRemovesAMailLeftOnTheServerOnceItIsDue)
{
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0));
    const auto runAt = [&](platform::TimePoint when) {
        clock.Set(when);
        auto harness = ScheduledDeletingHarness(user, clock);
        harness->Run();
        return harness->LogText(LogKindReceive);
    };
    EXPECT_NE(runAt(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0)).find("and deleteDate 04.03.2026 10:00:00 to array"),
              std::string::npos);
    runAt(platform::MakeLocalTime(2026, 3, 4, 9, 59, 59));
    EXPECT_EQ(s_server->MailCount(user), 1u);
    runAt(platform::MakeLocalTime(2026, 3, 4, 10, 0, 0));
    EXPECT_EQ(s_server->MailCount(user), 0u);
}

struct UnusableScheduleCase {
    const char* label;
    std::function<void(const std::filesystem::path&)> put;
};

std::vector<UnusableScheduleCase> UnusableSchedules()
{
    std::vector<UnusableScheduleCase> cases{
        {"NotWellFormed",
         [](const std::filesystem::path& path) { testsupport::WriteFileText(path, "<ScheduledDeleting><"); }}};
    for (const testsupport::NotAFile& notAFile : testsupport::FifoAndDevZero())
        cases.push_back({notAFile.label, [kind = notAFile.kind](const std::filesystem::path& path) {
                             testsupport::PutNotAFile(path, kind);
                         }});
    return cases;
}

class UnusableScheduleFile : public ReceiveDovecot, public ::testing::WithParamInterface<UnusableScheduleCase> {};

// Fault guarded: a scheduled-deleting file that could not be parsed was replaced in silence by
// one holding only the run's entries, and the mails it had scheduled were never deleted; a FIFO
// held the run in open(). While it cannot be used, the account is still received, nothing is
// scheduled or deleted by it and it stays as it is; once mended, the due mail goes.
TEST_P(UnusableScheduleFile, LeavesTheMailsOnTheServerAndTheFileAsItIs)
{
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0));
    const std::filesystem::path file = m_data.Path() / "TelmoraScheduledDeleting.xml";
    std::multiset<std::string> stored;
    const auto runAt = [&](platform::TimePoint when) {
        clock.Set(when);
        auto harness = ScheduledDeletingHarness(user, clock);
        harness->Run();
        EXPECT_EQ(harness->Failures(), std::vector<std::string>{});  // the batch run names the file once
        stored = Contents(harness->SpoolFiles());
        return harness->LogText(LogKindReceive);
    };
    runAt(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0));
    const std::string scheduled = testsupport::ReadFileText(file);
    ASSERT_NE(scheduled.find("04.03.2026 10:00:00"), std::string::npos) << scheduled;
    std::filesystem::rename(file, m_data.Path() / "mended.xml");
    GetParam().put(file);
    s_server->DropMail(user, NumberedMail(2));

    const std::string log = runAt(platform::MakeLocalTime(2026, 3, 5, 10, 0, 0));
    EXPECT_NE(log.find("account sales: no mail is scheduled or deleted by the scheduled-deleting file in this run: "
                       "the scheduled-deleting file " + file.string()),
              std::string::npos)
        << log;
    EXPECT_EQ(s_server->MailCount(user), 2u) << "the due mail stays, the new one is not scheduled";
    EXPECT_EQ(stored, (std::multiset<std::string>{NumberedMail(1), NumberedMail(2)}));
    const auto status = std::filesystem::symlink_status(file).type();
    EXPECT_NE(status, std::filesystem::file_type::not_found);
    if (status == std::filesystem::file_type::regular) {
        EXPECT_EQ(testsupport::ReadFileText(file), "<ScheduledDeleting><");
    }

    std::filesystem::remove(file);
    std::filesystem::rename(m_data.Path() / "mended.xml", file);
    runAt(platform::MakeLocalTime(2026, 3, 5, 10, 0, 0));
    EXPECT_EQ(s_server->MailCount(user), 1u) << "the due mail goes once the file is mended";
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableScheduleFile, ::testing::ValuesIn(UnusableSchedules()), testsupport::ByLabel());

// Throws where a write of the spool would be made: memory running out in the middle of a mail.
class OutOfMemoryIo final : public testsupport::PassThroughFileIo {
public:
    ssize_t Write(int, const void*, std::size_t) const override { throw std::bad_alloc(); }
};

// Fault guarded: a run that ran out of memory ended the account without a word, its exit code 0.
TEST_F(ReceiveDovecot, RunningOutOfMemoryIsToldAndTheMailStaysOnTheServer)
{
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    auto harness = Harness(user, ServerTypePop3);
    const OutOfMemoryIo io;
    harness->SetFileIo(io);
    harness->Run();
    EXPECT_EQ(harness->Failures(),
              std::vector<std::string>{
                  "account 'sales': receiving stopped: out of memory; the mails not yet received stay on the server"});
    EXPECT_EQ(s_server->MailCount(user), 1u);
    EXPECT_TRUE(harness->SpoolFiles().empty());

    harness->SetFileIo(platform::SystemFileIo());
    harness->Run();
    EXPECT_EQ(Contents(harness->SpoolFiles()), std::multiset<std::string>{NumberedMail(1)});
    EXPECT_EQ(s_server->MailCount(user), 0u);
}

// Two IMAP mailboxes whose mails have the same UIDs (of 3 digits and more, so their IDs are the
// same): each account's mails are received once, and each is deleted on its own day, counted
// from its own reception, never from the other account's row.
TEST_F(ReceiveDovecot, TwoAccountsWithTheSameUidsKeepTheirOwnRowsAndDays)
{
    struct Mailbox {
        std::string account;
        std::string user;
        std::vector<std::string> mails;
    };
    std::vector<Mailbox> boxes = {{"sales", NewUser(), {}}, {"support", NewUser(), {}}};
    for (Mailbox& box : boxes) {
        s_server->RecreateMailbox(box.user, 7, 500);
        for (int i = 1; i <= 2; ++i) {
            box.mails.push_back(NumberedMail(i) + box.account + "\r\n");
            s_server->DropMail(box.user, box.mails.back());
        }
    }
    platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0));
    const auto runAt = [&](const Mailbox& box, int day) {
        clock.Set(platform::MakeLocalTime(2026, 3, day, 10, 0, 0));
        ReceiveHarness harness(m_data.Folder(), {ServerTypeImap, s_server->ImapPort(), box.user, kPassword}, clock,
                               box.account);
        harness.UseDatabase();
        harness.Account().leavemail = 1;
        harness.Account().usescheduleddeleting = 1;
        harness.Account().scheduleddeletingdays = 3;
        harness.Run();
        return harness.SpoolFiles();
    };
    const auto received = runAt(boxes[0], 1);
    EXPECT_EQ(Contents(received), std::multiset<std::string>(boxes[0].mails.begin(), boxes[0].mails.end()));
    const auto theirs = runAt(boxes[1], 2);
    EXPECT_EQ(Contents(theirs), std::multiset<std::string>(boxes[1].mails.begin(), boxes[1].mails.end()));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(theirs.count(received.begin()->first), 1u) << "the IDs collide";

    EXPECT_EQ(runAt(boxes[0], 4), received) << "nothing received twice";
    EXPECT_EQ(s_server->MailCount(boxes[0].user), 0u) << "due three days after its own reception";
    EXPECT_EQ(runAt(boxes[1], 4), theirs) << "nothing received twice";
    EXPECT_EQ(s_server->MailCount(boxes[1].user), 2u) << "the other account's older row is not this mail's";
    runAt(boxes[1], 5);
    EXPECT_EQ(s_server->MailCount(boxes[1].user), 0u);
}

// A statistics database that is on but cannot be opened gives no answer, and no answer is no
// "new": an account whose decision needs it receives nothing and deletes nothing in that run;
// one that downloads and deletes every mail anyway needs no answer. Where the answer decides
// about a mail met before (a deletion recorded by an earlier session whose spool file is gone,
// archived or deleted; a new name for a duplicate received again), the session stops as well.
enum class MetBefore { No, RecordedDeletionWithoutFile, SpoolFile };

struct UnansweredCase {
    const char* label;
    bool leavemail;
    bool pullDuplicates;
    MetBefore before;
    bool received;
};

class UnansweredDatabase : public ReceiveDovecot, public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(UnansweredDatabase, NeverMakesAMailNew)
{
    const UnansweredCase& c = GetParam();
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    auto harness = Harness(user, ServerTypePop3);
    harness->UseDatabase();
    harness->Account().leavemail = c.leavemail;
    harness->Account().usescheduleddeleting = c.leavemail;
    harness->Account().scheduleddeletingdays = 0;
    harness->Config().PullDuplicates = c.pullDuplicates;
    const std::string id = FirstMailId(*harness, user);
    std::filesystem::create_directories(harness->SpoolFolder());
    if (c.before == MetBefore::RecordedDeletionWithoutFile)
        testsupport::WriteFileText(harness->SpoolFolder() + ".pending-deletions", id + "\n");
    if (c.before == MetBefore::SpoolFile)
        testsupport::WriteFileText(harness->SpoolFolder() + id + ".send", "delivered earlier");
    std::filesystem::create_directories(m_data.Path() / "stats.db");
    std::vector<std::string> reported;
    harness->SetFailureSink([&](std::string_view text) { reported.emplace_back(text); });
    harness->Run();

    EXPECT_EQ(Contents(harness->SpoolFiles()).count(NumberedMail(1)), c.received ? 1u : 0u);
    EXPECT_EQ(s_server->MailCount(user), c.received && !c.leavemail ? 0u : 1u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("statistics database " + m_data.Folder() + "stats.db cannot be used: ", 0), 0u)
        << reported[0];
    const std::string log = harness->LogText(LogKindReceive);
    EXPECT_EQ(log.find("Pulling was completed successfully.") != std::string::npos, c.received) << log;
    if (!c.received) {
        EXPECT_NE(log.find("account sales: pulling was not completed: the statistics database did not answer"),
                  std::string::npos)
            << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, UnansweredDatabase,
                         ::testing::Values(UnansweredCase{"left_on_server", true, true, MetBefore::No, false},
                                           UnansweredCase{"duplicates_deleted_unread", false, false, MetBefore::No, false},
                                           UnansweredCase{"duplicates_pulled_again", false, true, MetBefore::No, true},
                                           // Fault guarded: received and delivered a second time.
                                           UnansweredCase{"recorded_deletion_whose_file_is_gone", false, true,
                                                          MetBefore::RecordedDeletionWithoutFile, false},
                                           UnansweredCase{"duplicate_pulled_again_under_a_new_name", false, true,
                                                          MetBefore::SpoolFile, false}),
                         testsupport::ByLabel());

// Due dates beyond the calendar the program counts in (it ends in 2262) are never due: a
// mail meant to stay on the server must not be deleted because its date wrapped round.
struct FarDateCase {
    const char* label;
    bool database;
    int days;
    const char* fileDate;  // written over the date the first run stored; null: kept
};

class FarDates : public ReceiveDovecot, public ::testing::WithParamInterface<FarDateCase> {};

TEST_P(FarDates, KeepTheMailOnTheServer)
{
    const FarDateCase& c = GetParam();
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0));
    const auto run = [&] {
        ReceiveHarness harness(m_data.Folder(), {ServerTypePop3, s_server->Pop3Port(), user, kPassword}, clock);
        if (c.database)
            harness.UseDatabase();
        harness.Account().leavemail = 1;
        harness.Account().usescheduleddeleting = 1;
        harness.Account().scheduleddeletingdays = c.days;
        harness.Run();
    };
    run();
    if (c.fileDate != nullptr) {
        const auto file = m_data.Path() / "TelmoraScheduledDeleting.xml";
        const std::string text = testsupport::ReadFileText(file);
        const size_t date = text.find("DATE=\"");
        ASSERT_NE(date, std::string::npos) << text;
        std::ofstream(file) << text.substr(0, date) + "DATE=\"" + c.fileDate + text.substr(text.find('"', date + 6));
    }
    clock.Advance(std::chrono::hours(24 * 30));
    run();
    EXPECT_EQ(s_server->MailCount(user), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, FarDates,
    ::testing::Values(FarDateCase{"FileDateInTheYear3026", false, 3, "01.03.3026 00:00:00"},
                      FarDateCase{"FileDaysBeyondTheCalendar", false, 100000, nullptr},
                      FarDateCase{"FileDaysAtTheLargestInt", false, INT_MAX, nullptr},
                      FarDateCase{"DatabaseDaysBeyondTheCalendar", true, 100000, nullptr}),
    testsupport::ByLabel());

// Scheduled deleting with the database deletes a mail left on the server only when the
// account is shown to have received it: by its own row, or by its spool file (then a row
// without account name may give the date). A mail without row, or known only from a row
// without account name (perhaps another account's mail of the same ID), stays on the server.
struct ScheduledCase {
    const char* label;
    bool spoolFile;
    const char* rowAccount;  // null: no row
    bool deleted;
    const char* logged;
};

class ScheduledDeletingWithTheDatabase : public ReceiveDovecot,
                                         public ::testing::WithParamInterface<ScheduledCase> {};

TEST_P(ScheduledDeletingWithTheDatabase, DeletesOnlyAMailTheAccountReceived)
{
    const ScheduledCase& c = GetParam();
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    auto harness = Harness(user, ServerTypePop3);
    harness->UseDatabase();
    harness->Account().leavemail = 1;
    harness->Account().usescheduleddeleting = 1;
    harness->Account().scheduleddeletingdays = 0;
    const std::string id = FirstMailId(*harness, user);
    std::filesystem::create_directories(harness->SpoolFolder());
    if (c.spoolFile)
        std::ofstream(harness->SpoolFolder() + id + ".mail") << "stored earlier";
    if (c.rowAccount != nullptr)
        WriteRow(harness->Reporting(), id, c.rowAccount);
    harness->Run();
    EXPECT_EQ(s_server->MailCount(user), c.deleted ? 0u : 1u);
    EXPECT_EQ(Contents(harness->SpoolFiles()).count(NumberedMail(1)), 0u) << "never downloaded again";
    const std::string log = harness->LogText(LogKindReceive);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Records, ScheduledDeletingWithTheDatabase,
    ::testing::Values(ScheduledCase{"own_row", false, "sales", true, "from pop3 server"},
                      ScheduledCase{"spool_file_without_row", true, nullptr, false, "dtMail -, dtNow"},
                      // Fault guarded: the other row's date deleted the mail unread.
                      ScheduledCase{"only_a_row_without_account", false, "", false,
                                    "stays on the server unread: only a statistics row without account name knows "
                                    "its ID"},
                      ScheduledCase{"spool_file_and_a_row_without_account", true, "", true, "from pop3 server"}),
    testsupport::ByLabel());

// The duplicate table: how a mail met before is handled, by leavemail, PullDuplicates and
// where it was met (its ".mail" file, its ".send" file, its statistics row, only a statistics
// row without account name as an upgraded database holds them, nowhere). A row without account
// name keeps a mail left on the server from being downloaded again, but never makes it
// deleted unread: such a mail is received under its own name.
enum class Seen { MailFile, SendFile, Row, RowWithoutAccount, Nowhere };

struct DuplicateCase {
    std::string label;
    bool leavemail;
    bool pullDuplicates;
    Seen seen;
};

std::vector<DuplicateCase> DuplicateCases()
{
    std::vector<DuplicateCase> cases;
    const std::pair<Seen, const char*> seens[] = {
        {Seen::MailFile, "mail_file"}, {Seen::SendFile, "send_file"}, {Seen::Row, "row"},
        {Seen::RowWithoutAccount, "row_without_account"}, {Seen::Nowhere, "new"}};
    for (bool leave : {false, true})
        for (bool pull : {false, true})
            for (const auto& [seen, name] : seens)
                cases.push_back({std::string(leave ? "leave" : "delete") + (pull ? "_pull_" : "_nopull_") + name, leave,
                                 pull, seen});
    return cases;
}

class Duplicates : public ReceiveDovecot, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(Duplicates, OutcomeFollowsTheTable)
{
    const DuplicateCase& param = GetParam();
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    auto harness = Harness(user, ServerTypePop3);
    harness->UseDatabase();
    harness->Account().leavemail = param.leavemail;
    harness->Config().PullDuplicates = param.pullDuplicates;

    const std::string id = FirstMailId(*harness, user);
    std::filesystem::create_directories(harness->SpoolFolder());
    if (param.seen == Seen::MailFile)
        std::ofstream(harness->SpoolFolder() + id + ".mail") << "stored earlier";
    if (param.seen == Seen::SendFile)
        std::ofstream(harness->SpoolFolder() + id + ".send") << "delivered earlier";
    if (param.seen == Seen::Row)
        WriteRow(harness->Reporting(), id, "sales");
    if (param.seen == Seen::RowWithoutAccount)
        WriteRow(harness->Reporting(), id, "");
    harness->Run();

    const auto mails = harness->SpoolFiles();
    const bool ownName = param.seen == Seen::Nowhere || (param.seen == Seen::RowWithoutAccount && !param.leavemail);
    const bool downloaded = ownName || (!param.leavemail && param.pullDuplicates);
    const size_t earlier = param.seen == Seen::MailFile ? 1 : 0;
    EXPECT_EQ(mails.size(), earlier + (downloaded ? 1 : 0));
    EXPECT_EQ(Contents(mails).count(NumberedMail(1)), downloaded ? 1u : 0u);
    const bool deleted = !param.leavemail;
    EXPECT_EQ(s_server->MailCount(user), deleted ? 0u : 1u);
    if (param.seen == Seen::MailFile) {
        EXPECT_EQ(testsupport::ReadFileText(harness->SpoolFolder() + id + ".mail"), "stored earlier");
    }
    if (downloaded) {
        // Received again as a duplicate, it gets a new random name, none of those it was met under.
        EXPECT_EQ(mails.count(id + ".mail"), ownName ? 1u : earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Duplicates, ::testing::ValuesIn(DuplicateCases()),
                         testsupport::ByLabel());

TEST_F(ReceiveDovecot, AnotherAccountsRowIsNoDuplicate)
{
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    auto harness = Harness(user, ServerTypePop3);
    harness->UseDatabase();
    harness->Config().PullDuplicates = 0;
    WriteRow(harness->Reporting(), FirstMailId(*harness, user), "support");
    harness->Run();
    EXPECT_EQ(Contents(harness->SpoolFiles()).count(NumberedMail(1)), 1u);
}

TEST_F(ReceiveDovecot, ConnectionFailureWritesStatus400AndSendsOneWarning)
{
    SmtpSink sink;
    const std::string user = NewUser();
    ReceiveHarness harness(m_data.Folder(), {ServerTypePop3, s_server->Pop3Port(), user, "wrong password"});
    harness.AddWarningServer(sink.Port());
    harness.Run();
    const std::string log = harness.LogText(LogKindReceive);
    EXPECT_NE(log.find("Error on connecting to POP3-Server."), std::string::npos) << log;
    EXPECT_EQ(log.find("Pulling was completed successfully."), std::string::npos) << log;
    EXPECT_NE(harness.TransferLogText().find("400"), std::string::npos) << harness.TransferLogText();
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u) << sink.LogText();
    EXPECT_NE(mails[0].content.find("Subject: =?utf-8?Q?Connection=20error?="), std::string::npos) << mails[0].content;
    EXPECT_NE(Unfolded(mails[0].content).find("Error on connecting to server 127.0.0.1 - "), std::string::npos);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"postmaster@example.test"});
}

TEST_F(ReceiveDovecot, EmptyPasswordMakesNoAttemptAndSaysSoInTheWarning)
{
    SmtpSink sink;
    ReceiveHarness harness(m_data.Folder(), {ServerTypeImap, s_server->ImapPort(), NewUser(), ""});
    harness.AddWarningServer(sink.Port());
    harness.Run();
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(Unfolded(mails[0].content)
                  .find("Error on connecting to server 127.0.0.1 - Hostname / Username / Password is empty"),
              std::string::npos)
        << mails[0].content;
}

TEST_F(ReceiveDovecot, FullDiskLeavesNoMailFileAndTheMailOnTheServer)
{
    const std::string user = NewUser();
    const std::string big = MailFixtures().back().bytes;  // over 1 MB
    s_server->DropMail(user, big);
    auto harness = Harness(user, ServerTypeImap);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 256 * 1024;  // the logs stay far below it
    setrlimit(RLIMIT_FSIZE, &limit);
    harness->Run();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(harness->SpoolFiles().empty());
    EXPECT_EQ(harness->SpoolNames(), std::vector<std::string>{".uidvalidity"});
    EXPECT_EQ(s_server->MailCount(user), 1u);
    EXPECT_NE(harness->LogText(LogKindReceive).find("Error : Cannot create file "), std::string::npos);
}

// Whichever step of storing fails (a full disk, an I/O error, a refused rename, a folder that
// cannot be flushed), no ".mail" file is left and the mail stays on the server; the spool that
// refused the first mail ends the session, so every mail stays on the server and the run says
// it was not completed, once; the next run stores each mail once.
struct StoreStepCase {
    std::string label;
    Route route;
    const char* call;
    int error;
};

std::vector<StoreStepCase> StoreStepCases()
{
    using F = testsupport::FaultyFileIo;
    const std::pair<const char*, int> steps[] = {
        {F::kWrite, ENOSPC}, {F::kSyncFile, EIO}, {F::kClose, EIO}, {F::kRename, EIO}, {F::kSyncFolder, EIO}};
    std::vector<StoreStepCase> cases;
    for (const Route& route : {kRoutes[0], kRoutes[2]})
        for (const auto& [call, error] : steps)
            cases.push_back({std::string(route.label) + "_" + call, route, call, error});
    return cases;
}

class FailingStoreStep : public ReceiveDovecot, public ::testing::WithParamInterface<StoreStepCase> {};

TEST_P(FailingStoreStep, EndsTheSessionAtTheFirstMailWithEveryMailOnTheServer)
{
    const std::string user = NewUser();
    std::multiset<std::string> mails;
    for (int i = 1; i <= 3; ++i) {
        s_server->DropMail(user, NumberedMail(i));
        mails.insert(NumberedMail(i));
    }
    testsupport::FaultyFileIo io;
    io.FailAt(GetParam().call, GetParam().error);
    // The records beside the mails go through the same calls; here only the mail's fail.
    io.Spare(".pending-deletions");
    io.Spare(".uidvalidity");
    auto harness = Harness(user, GetParam().route.servertype);
    harness->SetFileIo(io);
    harness->Run();
    // Nothing but the IMAP mailbox's UIDVALIDITY, which the spool keeps whatever happens to a mail.
    std::vector<std::string> names = harness->SpoolNames();
    std::erase(names, ".uidvalidity");
    EXPECT_EQ(names, std::vector<std::string>{});
    EXPECT_EQ(s_server->MailCount(user), 3u);
    const std::string log = harness->LogText(LogKindReceive);
    EXPECT_EQ(Occurrences(log, "Error : Cannot create file "), 1u) << log;
    EXPECT_NE(log.find("account sales: pulling was not completed: mail 1 cannot be stored: "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Pulling was completed successfully."), std::string::npos) << log;
    ASSERT_EQ(harness->Failures().size(), 1u);
    EXPECT_EQ(harness->Failures()[0].rfind("account 'sales': pulling was not completed: mail 1 cannot be stored: ", 0),
              0u)
        << harness->Failures()[0];

    io.Clear();
    harness->Run();
    EXPECT_EQ(Contents(harness->SpoolFiles()), mails);
    EXPECT_EQ(s_server->MailCount(user), 0u);
    EXPECT_EQ(harness->Failures().size(), 1u) << "the second run did its work";
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStoreStep, ::testing::ValuesIn(StoreStepCases()), testsupport::ByLabel());

// A mail to be deleted on the server is recorded durably (the record renamed into place and its
// folder flushed) before the mail gets its name, and the record goes through the spool's
// IFileIo: a run killed between the two would otherwise find the mail stored but not recorded.
// Read back from the order of the calls.
TEST_F(ReceiveDovecot, DeletionIsRecordedDurablyBeforeTheMailGetsItsName)
{
    using F = testsupport::FaultyFileIo;
    for (const Route& route : {kRoutes[0], kRoutes[2]}) {
        SCOPED_TRACE(route.label);
        const std::string user = NewUser();
        s_server->DropMail(user, NumberedMail(1));
        F io;
        auto harness = Harness(user, route.servertype);
        harness->SetFileIo(io);
        harness->Run();
        ASSERT_EQ(s_server->MailCount(user), 0u);

        const std::vector<F::Call>& trace = io.Trace();
        const auto position = [&](const char* kind, const std::string& fileEnd) {
            const auto found = std::find_if(trace.begin(), trace.end(), [&](const F::Call& call) {
                return call.kind == kind && std::string_view(call.file).ends_with(fileEnd);
            });
            return found - trace.begin();
        };
        const auto recorded = position(F::kSyncFolder, ".pending-deletions");
        const auto named = position(F::kRename, ".mail");
        ASSERT_LT(named, static_cast<std::ptrdiff_t>(trace.size())) << "the mail was not named through the seam";
        EXPECT_LT(position(F::kReplace, ".pending-deletions"), recorded);
        EXPECT_LT(recorded, named) << "the record became durable after the mail's rename";
    }
}

// A mail whose file left the spool while its deletion waited is deleted on the server; when
// the record that kept it known cannot be removed then, the entry of the deletion stays with it,
// so the record never outlives its entry. The next run, the server no longer listing the mail,
// drops both. Fault guarded: the entry went and the record stayed for good.
TEST_F(ReceiveDovecot, ARemovedMailsRecordThatCannotGoKeepsItsEntryForTheNextRun)
{
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    auto harness = Harness(user, ServerTypePop3);
    const std::string id = FirstMailId(*harness, user);
    const AccountSpool spool(harness->SpoolFolder());
    ASSERT_TRUE(spool.EnsureFolder());
    testsupport::WriteFileText(spool.Folder() + ".pending-deletions", id + "\n");
    ASSERT_TRUE(spool.RecordRemoved(id));
    testsupport::FaultyFileIo io;
    io.FailAt(testsupport::FaultyFileIo::kUnlink, EIO, 0);
    io.Spare(".pending-deletions");
    harness->SetFileIo(io);
    harness->Run();

    EXPECT_EQ(s_server->MailCount(user), 0u);
    EXPECT_EQ(harness->SpoolFiles().size(), 0u);
    EXPECT_EQ(testsupport::ReadFileText(spool.Folder() + ".pending-deletions"), id + "\n");
    EXPECT_TRUE(std::filesystem::exists(spool.RemovedPath(id)));
    const std::string log = harness->LogText(LogKindReceive);
    EXPECT_NE(log.find("account sales: the record of the removed mail " + id + " stays: "), std::string::npos) << log;

    io.Clear();
    harness->Run();
    EXPECT_EQ(testsupport::ReadFileText(spool.Folder() + ".pending-deletions"), "");
    EXPECT_FALSE(std::filesystem::exists(spool.RemovedPath(id)));
}

// A mail the parser refuses lands in BadEmails and counts as received: left on the server it is
// not downloaded again on later runs (no numbered copies in BadEmails, no second warning), and
// scheduled deleting deletes it on the server once it is due.
TEST_P(LeaveOnServer, BadMailIsReceivedOnceAndDeletedWhenDue)
{
    const std::string user = NewUser();
    const std::string bad = "X-Nothing: here\r\n\r\nno header the parser needs\r\n";
    s_server->DropMail(user, bad);
    platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0));
    const auto runAt = [&](platform::TimePoint when) {
        clock.Set(when);
        const int servertype = GetParam().route.servertype;
        ReceiveHarness harness(m_data.Folder(), {servertype, PortOf(*s_server, servertype), user, kPassword}, clock);
        if (GetParam().database)
            harness.UseDatabase();
        harness.Account().leavemail = 1;
        harness.Account().usescheduleddeleting = 1;
        harness.Account().scheduleddeletingdays = 3;
        harness.Run();
        return harness.LogText(LogKindReceive) + harness.LogText(LogKindSend);
    };
    EXPECT_NE(runAt(platform::MakeLocalTime(2026, 3, 1, 10, 0, 0)).find("LoadFromFile error"), std::string::npos);
    EXPECT_EQ(runAt(platform::MakeLocalTime(2026, 3, 2, 10, 0, 0)).find("LoadFromFile error"), std::string::npos);
    EXPECT_EQ(runAt(platform::MakeLocalTime(2026, 3, 3, 10, 0, 0)).find("LoadFromFile error"), std::string::npos);
    EXPECT_EQ(s_server->MailCount(user), 1u);
    const std::string badEmails = Harness(user, GetParam().route.servertype)->SpoolFolder() + "BadEmails";
    ASSERT_EQ(testsupport::FolderEntries(badEmails).size(), 1u);
    EXPECT_EQ(testsupport::ReadFileText(badEmails + "/" + testsupport::FolderEntries(badEmails)[0]), bad);

    runAt(platform::MakeLocalTime(2026, 3, 4, 10, 0, 0));
    EXPECT_EQ(s_server->MailCount(user), 0u);
    EXPECT_EQ(testsupport::FolderEntries(badEmails).size(), 1u);
}

// A mail the delivery gave up on (moved to BadEmails) was received all the same: left on the
// server, it is not received, given up and warned about again on the next run.
TEST_F(ReceiveDovecot, MailTheDeliveryGaveUpOnIsNotReceivedAgain)
{
    const std::string user = NewUser();
    s_server->DropMail(user, NumberedMail(1));
    auto harness = Harness(user, ServerTypeImap);
    harness->Account().leavemail = 1;
    harness->Run();
    const auto stored = harness->SpoolFiles();
    ASSERT_EQ(stored.size(), 1u);
    MoveToBadEmails(harness->SpoolFolder() + stored.begin()->first, harness->Log());

    harness->Run();
    EXPECT_TRUE(harness->SpoolFiles().empty());
    EXPECT_EQ(testsupport::FolderEntries(harness->SpoolFolder() + "BadEmails"),
              std::vector<std::string>{stored.begin()->first});
    EXPECT_EQ(s_server->MailCount(user), 1u);
}

TEST(ReceiveScripted, ConnectionDroppedMidFetchLeavesNoMailFileAndSendsNoDelete)
{
    const std::string mail = "Subject: cut\r\n\r\n" + std::string(4000, 'x') + "\r\n";
    ScriptedPeer peer({ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK logged in\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK 1 4020\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK\r\n1 uid-of-the-cut-mail\r\n.\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK\r\n1 4020\r\n.\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK 4020 octets\r\n" + mail.substr(0, 2000)), ScriptedPeer::Close()});
    TempDir data;
    ReceiveHarness harness(data.Folder(), {ServerTypePop3, peer.Port(), "anna", "secret"});
    harness.Run();
    EXPECT_TRUE(harness.SpoolNames().empty());
    for (const std::string& line : peer.ReceivedLines())
        EXPECT_NE(line.rfind("DELE", 0), 0u) << line;
    const std::string log = harness.LogText(LogKindReceive);
    EXPECT_NE(log.find(" POP3 Mail Receive Exception on email 1 error "), std::string::npos) << log;
    // The run says how it ended: not completed, for the connection that broke.
    EXPECT_EQ(log.find("Pulling was completed successfully."), std::string::npos) << log;
    EXPECT_NE(log.find("account sales: pulling was not completed: "), std::string::npos) << log;
}

// What a run against a POP3 server that stalls in the middle of the third RETR of `mails` left.
struct StalledRun {
    std::vector<std::string> sent;  // the commands the server received
    std::multiset<std::string> spooled;
    std::string log;
};

StalledRun RunStallingInTheThirdFetch(const TempDir& data, const std::vector<std::string>& mails)
{
    ScriptedPeer stalling(testsupport::Pop3StallingInThirdFetch(mails));
    ReceiveHarness harness(data.Folder(), {ServerTypePop3, stalling.Port(), "anna", "secret"});
    harness.Account().timeout = 1;
    harness.Run();
    return {stalling.ReceivedLines(), Contents(harness.SpoolFiles()), harness.LogText(LogKindReceive)};
}

// A server that stalls in the middle of the third RETR: the session ends without QUIT, so the
// server kept mails 1 and 2 though they are in the spool. The next run deletes them without
// fetching them again and receives mail 3 once; each mail is in the spool exactly once.
TEST(ReceiveScripted, StallInTheThirdFetchLeavesNoMailTwiceAfterTheNextRun)
{
    const std::vector<std::string> mails = {NumberedMail(1), NumberedMail(2), NumberedMail(3)};
    TempDir data;
    {
        const StalledRun stalled = RunStallingInTheThirdFetch(data, mails);
        EXPECT_EQ(std::count(stalled.sent.begin(), stalled.sent.end(), "QUIT"), 0) << "the session was out of step";
        EXPECT_EQ(stalled.spooled, (std::multiset<std::string>{mails[0], mails[1]}));
        EXPECT_EQ(stalled.log.find("Pulling was completed successfully."), std::string::npos) << stalled.log;
        EXPECT_NE(stalled.log.find("account sales: pulling was not completed: "), std::string::npos) << stalled.log;
    }
    ScriptedPeer next(testsupport::Pop3AfterTheStall(mails));
    ReceiveHarness harness(data.Folder(), {ServerTypePop3, next.Port(), "anna", "secret"});
    harness.Run();
    const std::vector<std::string> sent = next.ReceivedLines();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), testsupport::Pop3CommandsAfterTheStall());
    EXPECT_EQ(Contents(harness.SpoolFiles()), (std::multiset<std::string>{mails[0], mails[1], mails[2]}));
    const std::string log = harness.LogText(LogKindReceive);
    for (const char* uid : {"stall-uid-1", "stall-uid-2"}) {
        const std::string id = MakeMailFileId("sales", uid, platform::DefaultClock());
        EXPECT_NE(log.find("account sales: deleted mail " + id + " from pop3 server"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("Pulling was completed successfully."), std::string::npos) << log;
    EXPECT_EQ(log.find("pull duplicate mail"), std::string::npos) << log;
}

// A server that refuses to delete the mails it just gave (one the parser accepts, one it
// refuses): both are stored and their records completed (the refused one in BadEmails), and the
// run says so: each mail is named as stored with its deletion waiting, and the run was not
// completed. The next session deletes both without fetching them again.
// Fault guarded: the line said "mail 1 not received" and the log "Pulling was completed
// successfully.", and the refused mail stayed queued instead of going to BadEmails.
TEST(ReceiveScripted, RefusedDeletionOfAMailJustStoredSaysItIsStoredAndTheNextRunDeletesIt)
{
    using namespace testsupport::pop3script;
    const std::string bad = "X-Nothing: here\r\n\r\nno header the parser needs\r\n";
    const std::vector<std::string> mails = {NumberedMail(1), bad};
    const std::vector<ScriptedPeer::Step> refuseDeletion = {ScriptedPeer::ReadLine(),
                                                            ScriptedPeer::Send("-ERR [IN-USE] deletion refused\r\n")};
    TempDir data;
    {
        ScriptedPeer refusing(Listed(mails, Joined({{ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n" + mails[0] + ".\r\n")},
                                                    refuseDeletion,
                                                    {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n" + bad + ".\r\n")},
                                                    refuseDeletion,
                                                    {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK bye\r\n"),
                                                     ScriptedPeer::Hang()}})));
        ReceiveHarness harness(data.Folder(), {ServerTypePop3, refusing.Port(), "anna", "secret"});
        harness.Run();
        const std::vector<std::string> sent = refusing.ReceivedLines();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
                  (std::vector<std::string>{"STAT", "UIDL", "LIST", "RETR 1", "DELE 1", "RETR 2", "DELE 2", "QUIT"}));
        EXPECT_EQ(Contents(harness.SpoolFiles()), std::multiset<std::string>{mails[0]});
        EXPECT_EQ(testsupport::FolderEntries(harness.SpoolFolder() + "BadEmails").size(), 1u);
        ASSERT_EQ(harness.Failures().size(), 2u);
        for (int number : {1, 2}) {
            const std::string id = MakeMailFileId("sales", "stall-uid-" + std::to_string(number), platform::DefaultClock());
            const std::string expected = FormatText("account 'sales': mail %d (ID %s) is stored; its deletion on the "
                                                    "server waits for the next run: Unexpected DELE response, Last "
                                                    "Response: -ERR [IN-USE] deletion refused",
                                                    number, id.c_str());
            const std::string& reported = harness.Failures()[static_cast<size_t>(number) - 1];
            EXPECT_EQ(reported.rfind(expected, 0), 0u) << reported;
        }
        const std::string log = harness.LogText(LogKindReceive);
        EXPECT_NE(log.find("OK 2 POP3 Mails Received"), std::string::npos) << log;
        EXPECT_NE(log.find("account sales: pulling was not completed: mail 1 (ID "), std::string::npos) << log;
        EXPECT_EQ(log.find("Pulling was completed successfully."), std::string::npos) << log;
    }
    ScriptedPeer next(Listed(mails, {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK deleted\r\n"),
                                     ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK deleted\r\n"),
                                     ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK bye\r\n"), ScriptedPeer::Hang()}));
    ReceiveHarness harness(data.Folder(), {ServerTypePop3, next.Port(), "anna", "secret"});
    harness.Run();
    const std::vector<std::string> sent = next.ReceivedLines();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
              (std::vector<std::string>{"STAT", "UIDL", "LIST", "DELE 1", "DELE 2", "QUIT"}));
    EXPECT_EQ(Contents(harness.SpoolFiles()), std::multiset<std::string>{mails[0]});
    EXPECT_TRUE(harness.Failures().empty());
}

std::string ImapTagged(int tag, const std::string& text) { return "a00" + std::to_string(tag) + " " + text + "\r\n"; }

// A server that refuses to delete a mail an earlier session left recorded (in the spool already,
// its deletion unconfirmed): the refusal is logged, the entry stays, and the session goes on with
// the next mail; the run says it was not completed. A later session deletes the mail, still
// without fetching it.
TEST(ReceiveScripted, RefusedDeletionOfARecordedMailKeepsItRecordedAndTheSessionGoesOn)
{
    using namespace testsupport::pop3script;
    const std::vector<std::string> mails = {NumberedMail(1), NumberedMail(2), NumberedMail(3)};
    TempDir data;
    ASSERT_EQ(RunStallingInTheThirdFetch(data, mails).spooled.size(), 2u);
    const std::string first = MakeMailFileId("sales", "stall-uid-1", platform::DefaultClock());
    {
        ScriptedPeer refusing(Listed(
            mails, Joined({{ScriptedPeer::ReadLine(), ScriptedPeer::Send("-ERR mailbox in use\r\n"),
                            ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK deleted\r\n")},
                           RetrieveAndDelete(mails[2]),
                           {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK bye\r\n"), ScriptedPeer::Hang()}})));
        ReceiveHarness harness(data.Folder(), {ServerTypePop3, refusing.Port(), "anna", "secret"});
        harness.Run();
        const std::vector<std::string> sent = refusing.ReceivedLines();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), testsupport::Pop3CommandsAfterTheStall());
        EXPECT_EQ(Contents(harness.SpoolFiles()), (std::multiset<std::string>{mails[0], mails[1], mails[2]}));
        const std::string log = harness.LogText(LogKindReceive);
        EXPECT_NE(log.find("account sales: the server did not delete mail 1 (ID " + first + "), which is in the spool "
                           "already: "),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("account sales: pulling was not completed: mail 1 (ID " + first +
                           ") was not deleted on the server: "),
                  std::string::npos)
            << log;
        EXPECT_EQ(harness.Failures().size(), 1u);
        EXPECT_NE(testsupport::ReadFileText(harness.SpoolFolder() + ".pending-deletions").find(first),
                  std::string::npos);
    }
    // Mail 1 is the only one left; the next session deletes it unread.
    const std::vector<std::string> left = {mails[0]};
    ScriptedPeer next(Listed(left, {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK deleted\r\n"),
                                    ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK bye\r\n"), ScriptedPeer::Hang()}));
    ReceiveHarness harness(data.Folder(), {ServerTypePop3, next.Port(), "anna", "secret"});
    harness.Run();
    const std::vector<std::string> sent = next.ReceivedLines();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
              (std::vector<std::string>{"STAT", "UIDL", "LIST", "DELE 1", "QUIT"}));
    EXPECT_EQ(harness.SpoolFiles().size(), 3u);
    EXPECT_TRUE(harness.Failures().empty());
}

// An IMAP server of two mails, UIDs 7 and 8, that logs in, selects and lists them, then gives
// `answers` to the commands that follow, one each, and waits.
std::vector<ScriptedPeer::Step> ImapOfTwoMails(const std::string& mail8, const std::vector<std::string>& answers)
{
    std::vector<std::string> all = {
        ImapTagged(1, "OK [CAPABILITY IMAP4rev1 UIDPLUS] in"),
        "* 2 EXISTS\r\n* OK [UIDVALIDITY 42] ok\r\n" + ImapTagged(2, "OK [READ-WRITE] done"),
        "* 1 FETCH (UID 7 RFC822.SIZE " + std::to_string(NumberedMail(7).size()) + ")\r\n* 2 FETCH (UID 8 RFC822.SIZE " +
            std::to_string(mail8.size()) + ")\r\n" + ImapTagged(3, "OK done")};
    all.insert(all.end(), answers.begin(), answers.end());
    std::vector<ScriptedPeer::Step> script = {ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1] ready\r\n")};
    for (const std::string& answer : all) {
        script.push_back(ScriptedPeer::ReadLine());
        script.push_back(ScriptedPeer::Send(answer));
    }
    script.push_back(ScriptedPeer::Hang());
    return script;
}

std::string ImapFetched(int tag, int number, int uid, const std::string& mail)
{
    return "* " + std::to_string(number) + " FETCH (UID " + std::to_string(uid) + " RFC822 {" +
           std::to_string(mail.size()) + "}\r\n" + mail + ")\r\n" + ImapTagged(tag, "OK done");
}

// The same over IMAP: the server refuses to flag a recorded mail (UID 7) as deleted; the next
// mail (UID 8) is still received, flagged and expunged, and the entry of UID 7 stays.
TEST(ReceiveScripted, RefusedFlaggingOfARecordedImapMailKeepsItRecordedAndTheSessionGoesOn)
{
    const std::string recorded = MakeMailFileId("sales", "7", platform::DefaultClock());
    const std::string mail = NumberedMail(8);
    TempDir data;
    const AccountSpool spool(data.Folder() + "sales");
    ASSERT_TRUE(spool.EnsureFolder());
    testsupport::WriteFileText(spool.SentPath(recorded), NumberedMail(7));
    testsupport::WriteFileText(spool.Folder() + ".pending-deletions", recorded + "\n");
    ScriptedPeer peer(ImapOfTwoMails(mail, {ImapTagged(4, "NO [INUSE] mailbox in use"), ImapFetched(5, 2, 8, mail),
                                            ImapTagged(6, "OK flagged"), ImapTagged(7, "OK expunged"),
                                            "* BYE bye\r\n" + ImapTagged(8, "OK done")}));
    ReceiveHarness harness(data.Folder(), {ServerTypeImap, peer.Port(), "anna", "secret"});
    harness.Run();

    const std::vector<std::string> sent = peer.ReceivedLines();
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 3, sent.end()),
              (std::vector<std::string>{"a004 UID STORE 7 +FLAGS.SILENT (\\Deleted)", "a005 UID FETCH 8 (RFC822)",
                                        "a006 UID STORE 8 +FLAGS.SILENT (\\Deleted)", "a007 UID EXPUNGE 8",
                                        "a008 LOGOUT"}));
    EXPECT_EQ(Contents(harness.SpoolFiles()), std::multiset<std::string>{mail});
    const std::string log = harness.LogText(LogKindReceive);
    EXPECT_NE(log.find("account sales: the server did not delete mail 1 (ID " + recorded + ")"), std::string::npos)
        << log;
    EXPECT_NE(log.find("account sales: pulling was not completed: mail 1 (ID " + recorded + ")"), std::string::npos)
        << log;
    EXPECT_EQ(harness.Failures().size(), 1u);
    EXPECT_EQ(testsupport::ReadFileText(spool.Folder() + ".pending-deletions"), recorded + "\n");
}

// An IMAP session ends its loop at a failed mail (here the flagging of a mail just stored): the
// mails after it stay unreceived, and the run says it was not completed, naming the mail as
// stored with its deletion waiting for the next run.
TEST(ReceiveScripted, ImapLoopEndedByAFailedMailIsNotCompleted)
{
    TempDir data;
    ScriptedPeer peer(ImapOfTwoMails(NumberedMail(8), {ImapFetched(4, 1, 7, NumberedMail(7)),
                                                       ImapTagged(5, "NO [INUSE] mailbox in use"),
                                                       "* BYE bye\r\n" + ImapTagged(6, "OK done")}));
    ReceiveHarness harness(data.Folder(), {ServerTypeImap, peer.Port(), "anna", "secret"});
    harness.Run();
    const std::vector<std::string> sent = peer.ReceivedLines();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent.back(), "a006 LOGOUT");
    EXPECT_EQ(Contents(harness.SpoolFiles()), std::multiset<std::string>{NumberedMail(7)});
    const std::string log = harness.LogText(LogKindReceive);
    EXPECT_NE(log.find(" IMAP Mail Receive Exception on email 1 error "), std::string::npos) << log;
    const std::string stored = "mail 1 (ID " + MakeMailFileId("sales", "7", platform::DefaultClock()) +
                               ") is stored; its deletion on the server waits for the next run: the IMAP server "
                               "refused to flag mail 1";
    EXPECT_NE(log.find("account sales: pulling was not completed: " + stored), std::string::npos) << log;
    EXPECT_EQ(log.find("Pulling was completed successfully."), std::string::npos) << log;
    ASSERT_EQ(harness.Failures().size(), 1u);
    EXPECT_EQ(harness.Failures()[0].rfind("account 'sales': " + stored, 0), 0u) << harness.Failures()[0];
}

// The limits in a whole run, with the run's clock fixed: the size limit's window crossing
// midnight holds a large mail back at night and lets it through by day; the count limit ends
// a POP3 run with mails left and warns once.
struct LimitCase {
    const char* label;
    int hour;           // local time of the run
    bool largeStored;   // the 2 KB mail under a 1 KB limit
};

class SizeLimitWindow : public ReceiveDovecot, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SizeLimitWindow, LargeMailIsHeldBackOnlyInsideTheWindow)
{
    const std::string user = NewUser();
    const std::string small = "Subject: small\r\n\r\nx\r\n";
    const std::string large = "Subject: large\r\n\r\n" + std::string(2048, 'y') + "\r\n";
    s_server->DropMail(user, small);
    s_server->DropMail(user, large);
    platform::FixedClock clock(platform::MakeLocalTime(2026, 3, 1, GetParam().hour, 30, 0));
    ReceiveHarness harness(m_data.Folder(), {ServerTypePop3, s_server->Pop3Port(), user, kPassword}, clock);
    harness.Config().m_bMailSizeOn = 1;
    harness.Config().m_nMailSizeKB = 1;
    harness.Config().m_strMailSizeFrom = "22:00:00";
    harness.Config().m_strMailSizeTo = "06:00:00";
    harness.Run();
    const auto stored = Contents(harness.SpoolFiles());
    EXPECT_EQ(stored.count(small), 1u);
    EXPECT_EQ(stored.count(large), GetParam().largeStored ? 1u : 0u);
    EXPECT_EQ(s_server->MailCount(user), GetParam().largeStored ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Hours, SizeLimitWindow,
                         ::testing::Values(LimitCase{"before_midnight", 23, false}, LimitCase{"after_midnight", 3, false},
                                           LimitCase{"by_day", 12, true}),
                         testsupport::ByLabel());

TEST_F(ReceiveDovecot, CountLimitEndsThePop3RunWithMailsLeftAndWarnsOnce)
{
    SmtpSink sink;
    const std::string user = NewUser();
    for (int i = 0; i < 5; ++i)
        s_server->DropMail(user, NumberedMail(i));
    auto harness = Harness(user, ServerTypePop3);
    harness->AddWarningServer(sink.Port());
    harness->Config().m_bMailLimitOn = 1;
    harness->Config().m_nMailLimit = 2;
    harness->Run();
    EXPECT_EQ(harness->SpoolFiles().size(), 2u);
    EXPECT_EQ(s_server->MailCount(user), 3u);
    const std::string log = harness->LogText(LogKindReceive);
    EXPECT_NE(log.find("number of pulled mails reached maximum pull limit: 2"), std::string::npos) << log;
    EXPECT_NE(log.find("Pulling was completed successfully."), std::string::npos);
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(Unfolded(mails[0].content).find("number of pulled mails reached maximum pull limit: 2"),
              std::string::npos)
        << mails[0].content;
}

class HeaderRuleRoutes : public ReceiveDovecot, public ::testing::WithParamInterface<Route> {};

TEST_P(HeaderRuleRoutes, MailNotPullRuleLeavesMatchingMailsUntouchedOnTheServer)
{
    const std::string user = NewUser();
    const std::string kept = "From: a@example.test\r\nSubject: keep me please\r\n\r\nbody\r\n";
    const std::string taken = "From: a@example.test\r\nSubject: take me\r\n\r\nbody\r\n";
    s_server->DropMail(user, kept);
    s_server->DropMail(user, taken);
    auto harness = Harness(user, GetParam().servertype);
    CMailRoutingTemplate notPull;
    notPull.TemplateID = "stay";
    notPull.DistributionType = MailNotPull;
    harness->Config().m_routingTemplates.push_back(notPull);
    MailRoutingRule rule;
    rule.TemplateID = "stay";
    rule.ConditionAttributeData.push_back({MailSubject, Contains, 1, "keep"});
    harness->Config().m_routingRules.push_back(rule);
    for (int run = 0; run < 2; ++run) {
        harness->Run();
        EXPECT_EQ(Contents(harness->SpoolFiles()), std::multiset<std::string>{taken}) << "run " << run;
        EXPECT_EQ(s_server->MailCount(user), 1u) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, HeaderRuleRoutes, ::testing::Values(kRoutes[0], kRoutes[2]), testsupport::ByLabel());

TEST(ReceiveScripted, FetchWithoutBytesLeavesNoMailFileAndSendsNoDelete)
{
    ScriptedPeer peer({ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK logged in\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK 1 40\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK\r\n1 uid-of-the-empty-mail\r\n.\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK\r\n1 40\r\n.\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK 0 octets\r\n.\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("+OK bye\r\n"), ScriptedPeer::Close()});
    TempDir data;
    ReceiveHarness harness(data.Folder(), {ServerTypePop3, peer.Port(), "anna", "secret"});
    harness.Run();
    EXPECT_TRUE(harness.SpoolNames().empty());
    const auto lines = peer.ReceivedLines();
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("DELE", 0), 0u) << line;
    EXPECT_EQ(lines.back(), "QUIT");
    EXPECT_NE(harness.LogText(LogKindReceive).find("Failed to retrieve Pop3 message 1 : error "), std::string::npos)
        << harness.LogText(LogKindReceive);
}
