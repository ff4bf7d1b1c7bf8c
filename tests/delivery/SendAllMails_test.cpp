// The delivery run against the aiosmtpd sink: byte-exact delivery of awkward mails, the
// outcome tables (delivered, kept for a retry over a day, given up), refused recipients, renames that never
// replace a file, the spool snapshot, attachment extraction and connection failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "delivery/DeliveryHarness.h"
#include "engine/EngineTestContext.h"
#include "engine/RoutingFixtures.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "spool/RefusedForNow.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/PassThroughFileIo.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "util/CUtility.h"

using testsupport::SmtpSink;
using testsupport::SmtpSinkOptions;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kId = "0123456789ABCDEF0123456789ABCDEF";

std::string Mail(const std::string& body, const std::string& extraHeaders = "")
{
    return "From: Anna <anna@example.test>\r\nTo: inbox@example.test\r\nSubject: test\r\n" + extraHeaders +
           "Content-Type: text/plain\r\n\r\n" + body;
}

// What the server takes from a stored file: every line end CR LF, the last line ended.
std::string AsTaken(const std::string& bytes)
{
    std::string taken;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        taken += (c == '\r' || c == '\n') ? std::string("\r\n") : std::string(1, c);
    }
    if (taken.size() < 2 || taken.compare(taken.size() - 2, 2, "\r\n") != 0)
        taken += "\r\n";
    return taken;
}

std::string BodyOfSize(size_t total, const std::string& head)
{
    std::string body;
    while (head.size() + body.size() < total)
        body += "line of text " + std::to_string(body.size()) + "\r\n";
    body.resize(total - head.size());
    return body;
}

// A warning mail's text with the soft line breaks of its quoted-printable body joined.
std::string Unfolded(std::string content)
{
    for (size_t at = content.find("=\r\n"); at != std::string::npos; at = content.find("=\r\n"))
        content.erase(at, 3);
    return content;
}

SmtpSinkOptions Replying(const std::string& reply)
{
    SmtpSinkOptions options;
    options.dataReply = reply;
    return options;
}

std::string MailOfSize(size_t total)
{
    const std::string head = Mail("");
    return head + BodyOfSize(total, head);
}

class Delivery : public ::testing::Test {
protected:
    void SetUp() override { m_harness.AddServer(m_sink.Port()); }

    bool Has(const std::string& name) const { return fs::exists(m_harness.Folder() + "/" + name); }

    TempDir m_data;
    SmtpSink m_sink;
    DeliveryHarness m_harness{m_data.Path().string() + "/"};
};

struct ExactCase {
    const char* label;
    std::string stored;
    std::string taken;  // empty: AsTaken(stored)
};

class DeliveredExactly : public Delivery, public ::testing::WithParamInterface<ExactCase> {};

}  // namespace

TEST_P(DeliveredExactly, ArrivesAsStoredAndBecomesSend)
{
    m_harness.UseDatabase();
    m_harness.Spool(kId, GetParam().stored);
    m_harness.Run();

    const auto mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string expected = GetParam().taken.empty() ? AsTaken(GetParam().stored) : GetParam().taken;
    EXPECT_TRUE(mails[0].content == expected) << "sizes " << mails[0].content.size() << " / " << expected.size();
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"inbox@example.test"});
    EXPECT_EQ(m_harness.Names(), std::vector<std::string>{kId + ".send"});
    EXPECT_EQ(m_harness.Reporting().GetMailStatus(kId, "sales"), MailStatusDelivered);
    EXPECT_NE(m_harness.TransferLogText().find("200"), std::string::npos);
}

// A mail received while the database could not be used was spooled without a row: its delivery
// attempt writes one (from the mail), so its delivery is recorded and the archiving may later
// take its file. A mail that has its row keeps that one.
// Fault guarded: the mail stayed without a row for good, its status never recorded.
TEST_F(Delivery, AMailSpooledWithoutARowGetsOneAtDelivery)
{
    m_harness.UseDatabase();
    const std::string withRow = "FEDCBA9876543210FEDCBA9876543210";
    m_harness.Spool(withRow, Mail("kept row\r\n"));
    m_harness.Reporting().CloseDBConnection();
    const std::string path = m_harness.Folder() + "/" + kId + ".mail";
    std::ofstream(path, std::ios::binary) << Mail("no row yet\r\n");
    m_harness.Run();

    EXPECT_EQ(m_sink.Mails().size(), 2u);
    ASSERT_TRUE(m_harness.Reporting().ReadAccountMails("sales", {}, ""));
    std::map<std::string, _ReportMail> rows;
    for (const _ReportMail& row : m_harness.Reporting().m_mails)
        EXPECT_TRUE(rows.emplace(row.File, row).second) << "one row each: " << row.File;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[kId].MailStatus, MailStatusDelivered);
    EXPECT_EQ(rows[kId].Subject, "test");
    EXPECT_EQ(rows[kId].Sender, "Anna <anna@example.test>");
    EXPECT_EQ(rows[withRow].MailStatus, MailStatusDelivered);
    EXPECT_EQ(rows[withRow].Sender, "") << "the row the mail had is the one updated";
}

// The statistics database went away after the mail was spooled: the mail is delivered, and
// the status row it could not write is a failure of the run (one line naming the database), not
// a silent loss; the setting stays on for what runs next in the process.
TEST_F(Delivery, AStatusRowThatCannotBeWrittenIsReported)
{
    m_harness.UseDatabase();
    m_harness.Spool(kId, "Subject: kept\r\n\r\nbody\r\n");
    m_harness.Reporting().CloseDBConnection();
    fs::rename(m_data.Path() / "stats.db", m_data.Path() / "stats.away");
    fs::create_directory(m_data.Path() / "stats.db");
    std::vector<std::string> reported;
    m_harness.SetFailureSink([&](std::string_view text) { reported.emplace_back(text); });
    m_harness.Run();

    EXPECT_EQ(m_sink.Mails().size(), 1u);
    EXPECT_EQ(m_harness.Names(), std::vector<std::string>{kId + ".send"});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("statistics database " + m_data.Path().string() + "/stats.db cannot be used: ", 0), 0u)
        << reported[0];
    EXPECT_EQ(m_harness.Config().UseDatabase, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DeliveredExactly,
    ::testing::Values(
        ExactCase{"LoneDotLine", Mail("first\r\n.\r\nafter the dot\r\n"), ""},
        ExactCase{"DotStartedLines", Mail(".x\r\n..y\r\n.\r\n"), ""},
        ExactCase{"LfOnlyLines", Mail("one\ntwo\n.\nthree\n"), ""},
        ExactCase{"EightBitBytes", Mail("gr\xfc\xdf\x65 \xe9t\xe9 \xff\x80\r\n"), ""},
        ExactCase{"NoFinalLineEnd", Mail("last line without end"), ""},
        ExactCase{"OverOneMegabyte", MailOfSize(1024 * 1024 + 3001), ""},
        ExactCase{"SmallChunkLimit45055", MailOfSize(45055), ""},
        ExactCase{"LargeChunkLimit45056", MailOfSize(45056), ""},
        // A mail starting with a blank loses its blanks and tabs at both ends; a NUL byte in it
        // does not cut it.
        ExactCase{"LeadingBlankSmall", "  " + Mail("nul \0 inside\r\n\t "s),
                  AsTaken(Mail("nul \0 inside\r\n"s))},
        ExactCase{"LeadingBlankLarge", "  " + MailOfSize(5000) + " \t", AsTaken(MailOfSize(5000) + " \t")}),
    testsupport::ByLabel());

TEST_F(Delivery, EnvelopeSenderIsTheMailsAddressAndTheTransferLogRecordsIt)
{
    m_harness.Spool(kId, Mail("body\r\n"));
    m_harness.Run();
    ASSERT_EQ(m_sink.Mails().size(), 1u);
    EXPECT_EQ(m_sink.Mails()[0].mailFrom, "anna@example.test");
    EXPECT_NE(m_harness.LogText().find("file " + m_harness.Folder() + "/" + kId + ".mail delivered"),
              std::string::npos);
}

TEST_F(Delivery, EmptyFolderOpensNoConnection)
{
    m_harness.Run();
    EXPECT_EQ(m_harness.LogText().find("SMTP Connected"), std::string::npos);
    EXPECT_NE(m_harness.LogText().find("Mail delivery complete"), std::string::npos);
}

// The snapshot takes regular files named "<ID>.mail" in name order, nothing else.
TEST_F(Delivery, OnlyRegularMailFilesAreTakenInNameOrder)
{
    m_harness.Spool("B", Mail("second\r\n"));
    m_harness.Spool("A", Mail("first\r\n"));
    const std::string folder = m_harness.Folder() + "/";
    fs::create_directory(folder + "dir.mail");
    fs::create_symlink(folder + "A.mail", folder + "link.mail");
    std::ofstream(folder + "other.mail.txt") << Mail("not queued\r\n");
    std::ofstream(folder + "C_secured.mail") << Mail("a stale secured copy\r\n");
    m_harness.Run();

    const auto mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_NE(mails[0].content.find("first"), std::string::npos);
    EXPECT_NE(mails[1].content.find("second"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(folder + "link.mail"));
    EXPECT_TRUE(fs::exists(folder + "other.mail.txt"));
    EXPECT_TRUE(fs::exists(folder + "C_secured.mail"));
}

// A name that is already taken is never replaced: the delivered mail ends as ".bad" and says so.
TEST_F(Delivery, AnExistingSendFileIsNeverOverwritten)
{
    const std::string folder = m_harness.Folder() + "/";
    std::ofstream(folder + kId + ".send") << "delivered before";
    m_harness.Spool(kId, Mail("again\r\n"));
    m_harness.Run();

    EXPECT_EQ(m_sink.Mails().size(), 1u);
    EXPECT_EQ(testsupport::ReadFileText(folder + kId + ".send"), "delivered before");
    EXPECT_TRUE(fs::exists(folder + kId + ".bad"));
    EXPECT_FALSE(fs::exists(folder + kId + ".mail"));
    EXPECT_NE(m_harness.LogText().find("(rename to .send) error"), std::string::npos);
}

// A "mark sent" that fails after the server accepted the mail neither loses the mail nor sends
// it twice: a refused rename leaves the mail under the ".bad" fallback, a folder that cannot be
// flushed leaves it as ".send"; either way the next run finds nothing to send.
TEST_F(Delivery, FailingMarkSentKeepsTheMailAndNeverSendsItTwice)
{
    using F = testsupport::FaultyFileIo;
    // The first two renames of a mail are its check (to its check name and back), before it is sent.
    const struct {
        const char* call;
        int nth;
        std::string kept;
    } cases[] = {{F::kRename, 3, ".bad"}, {F::kSyncFolder, 1, ".send"}};
    const std::string folder = m_harness.Folder() + "/";
    for (const auto& each : cases) {
        testsupport::FaultyFileIo io;
        io.FailAt(each.call, EIO, each.nth);
        m_harness.SetFileIo(io);
        const std::string mail = Mail(std::string("marked after a failing ") + each.call + "\r\n");
        m_harness.Spool(kId, mail);
        const size_t before = m_sink.Mails().size();
        m_harness.Run();
        io.Clear();
        m_harness.Run();
        m_harness.SetFileIo(platform::SystemFileIo());
        EXPECT_EQ(m_sink.Mails().size(), before + 1) << each.call;
        EXPECT_EQ(m_harness.Names(), std::vector<std::string>{kId + each.kept}) << each.call;
        EXPECT_EQ(testsupport::ReadFileText(folder + kId + each.kept), mail) << each.call;
        fs::remove(folder + kId + each.kept);
    }
}

// Fault guarded: a spool folder that refuses renames (a file system remounted read-only after an
// error, an immutable folder, EIO) let a delivered mail keep its queued name, and every later run
// sent it again with exit 0. Here the folder stops taking renames once the first mail was
// accepted: that mail cannot be marked, so its account stops; the next runs send nothing while
// the folder still refuses renames. Over three runs the server gets that mail once and nothing
// else, and each run reports the failure (a batch run's exit 7 and its standard error line).
TEST_F(Delivery, FolderRefusingRenamesAfterTheFirstMailGetsItSentOnceAndEveryRunReportsIt)
{
    testsupport::FaultyFileIo io;
    // The first two renames are the check of the first mail; its ".send" rename is the third.
    io.FailFrom(testsupport::FaultyFileIo::kRename, EROFS, 3);
    m_harness.SetFileIo(io);
    const std::vector<std::string> ids{kId, "1123456789ABCDEF0123456789ABCDEF", "2123456789ABCDEF0123456789ABCDEF"};
    for (const std::string& id : ids)
        m_harness.Spool(id, Mail("mail " + id + "\r\n"));

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        m_harness.Run();
        ASSERT_EQ(m_harness.Failures().size(), static_cast<size_t>(run));
        const std::string& failure = m_harness.Failures().back();
        EXPECT_EQ(failure.rfind("account 'sales': delivery stopped, its spool folder cannot record a delivery: ", 0), 0u)
            << failure;
        EXPECT_NE(failure.find("Read-only file system; 3 mails wait"), std::string::npos) << failure;
        EXPECT_EQ(m_harness.Names(), (std::vector<std::string>{ids[0] + ".mail", ids[1] + ".mail", ids[2] + ".mail"}));
    }
    const auto mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].content.find("mail " + kId), std::string::npos);
    EXPECT_NE(m_harness.LogText().find("the delivered mail " + m_harness.Folder() + "/" + kId + ".mail keeps its name"),
              std::string::npos);
}

// Fault guarded: the console's delivery of a mail the server accepted but the spool could not
// mark sent was told as delivered, while the mail stayed queued and went out again. The outcome
// says it was not recorded.
TEST_F(Delivery, ASingleDeliveredMailThatCannotBeMarkedIsToldAsNotRecorded)
{
    testsupport::FaultyFileIo io;
    // Renames 1 and 2 are the check; the ".send" rename and its ".bad" fallback fail.
    io.FailFrom(testsupport::FaultyFileIo::kRename, EROFS, 3);
    m_harness.SetFileIo(io);
    m_harness.Spool(kId, Mail("accepted, not marked\r\n"));

    EXPECT_EQ(m_harness.DeliverOne(kId), QueuedMailOutcome::DeliveredUnrecorded);
    EXPECT_EQ(m_sink.Mails().size(), 1u);
    EXPECT_EQ(m_harness.Names(), std::vector<std::string>{kId + ".mail"});
}

// A run killed between the two renames of a mail's check leaves the mail under its check name,
// which no pattern takes: the next run puts it back into the queue first and delivers it, once.
TEST_F(Delivery, AMailAKilledCheckLeftUnderItsCheckNameIsDeliveredOnce)
{
    const std::string folder = m_harness.Folder() + "/";
    m_harness.Spool(kId, Mail("left under the check name\r\n"));
    fs::rename(folder + kId + ".mail", folder + kId + ".check");

    m_harness.Run();
    m_harness.Run();
    const auto mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].content.find("left under the check name"), std::string::npos);
    EXPECT_EQ(m_harness.Names(), std::vector<std::string>{kId + ".send"});
    EXPECT_TRUE(m_harness.Failures().empty());
}

// The console's delivery of a mail whose mark a kill cut between link and unlink ("<ID>.mail"
// and "<ID>.send" name one file): the mail went out before; it is told as delivered and keeps
// only its delivered name.
// Fault guarded: the mail was sent again and ended as ".bad".
TEST_F(Delivery, ASingleMailWhoseQueuedNameIsASecondNameOfItsDeliveredFileIsNotSentAgain)
{
    const std::string folder = m_harness.Folder() + "/";
    m_harness.Spool(kId, Mail("delivered before\r\n"));
    fs::create_hard_link(folder + kId + ".mail", folder + kId + ".send");

    EXPECT_EQ(m_harness.DeliverOne(kId), QueuedMailOutcome::Delivered);
    EXPECT_TRUE(m_sink.Mails().empty());
    EXPECT_EQ(m_harness.Names(), std::vector<std::string>{kId + ".send"});
}

// A queued file that also carries the name of a mail given up (a fallback ".bad" or BadEmails
// name, left by a rename a kill cut) may have gone out already: it is not sent, it is named,
// and it stays as it is. Fault guarded: the mail was sent again.
TEST_F(Delivery, AQueuedFileWithAnotherNameIsNotSentAndStays)
{
    const std::string folder = m_harness.Folder() + "/";
    for (const std::string& other : {kId + ".bad", "BadEmails/" + kId + ".mail"}) {
        SCOPED_TRACE(other);
        m_harness.Spool(kId, Mail("given up or delivered before\r\n"));
        fs::create_directories(folder + "BadEmails");
        fs::create_hard_link(folder + kId + ".mail", folder + other);

        EXPECT_EQ(m_harness.DeliverOne(kId), QueuedMailOutcome::Unrecordable);
        EXPECT_TRUE(m_sink.Mails().empty());
        EXPECT_TRUE(fs::exists(folder + kId + ".mail"));
        EXPECT_TRUE(fs::exists(folder + other));
        fs::remove(folder + kId + ".mail");
        fs::remove(folder + other);
    }
}

namespace {

// An IFileIo that makes the system's calls and, at the rename of a mail to ".send", lets the
// test look at what the run had written by then.
class WatchingRenameToSend final : public testsupport::PassThroughFileIo {
public:
    explicit WatchingRenameToSend(std::function<void()> atRename) : m_atRename(std::move(atRename)) {}
    int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        if (std::string_view(to).ends_with(".send"))
            m_atRename();
        return PassThroughFileIo::RenameNoReplace(fromFolderFd, from, toFolderFd, to);
    }

private:
    std::function<void()> m_atRename;
};

}  // namespace

// Fault guarded: after the server's 250 the ".refused" record was removed, the transfer log
// written and a database round trip made before the rename to ".send", each widening the window
// in which a killed run sends the mail again. The rename comes first now.
TEST_F(Delivery, RenameToSendComesFirstAfterTheServerAccepted)
{
    m_harness.UseDatabase();
    const std::string folder = m_harness.Folder() + "/";
    m_harness.Spool(kId, Mail("renamed first\r\n"));
    std::ofstream(folder + kId + ".refused");  // refused for now by an earlier run
    bool renamed = false;
    WatchingRenameToSend io([&] {
        renamed = true;
        EXPECT_EQ(m_sink.Mails().size(), 1u) << "renamed before the server accepted the mail";
        EXPECT_TRUE(fs::exists(folder + kId + ".refused")) << "record removed before the rename";
        EXPECT_EQ(m_harness.TransferLogText().find("200"), std::string::npos) << "transfer log before the rename";
        EXPECT_EQ(m_harness.Reporting().GetMailStatus(kId, "sales"), MailStatusPulled) << "status 200 before the rename";
    });
    m_harness.SetFileIo(io);
    m_harness.Run();

    EXPECT_TRUE(renamed);
    EXPECT_EQ(m_harness.Names(), std::vector<std::string>{kId + ".send"});
    EXPECT_NE(m_harness.TransferLogText().find("200"), std::string::npos);
    EXPECT_EQ(m_harness.Reporting().GetMailStatus(kId, "sales"), MailStatusDelivered);
    EXPECT_TRUE(m_harness.Failures().empty());
}

namespace {

// An IFileIo that makes the system's calls, but runs out of memory where the record of a mail's
// first refusal for now is put in place.
class OutOfMemoryAtRefusedRecord final : public testsupport::PassThroughFileIo {
public:
    int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        if (std::string_view(to).ends_with(".refused"))
            throw std::bad_alloc();
        return PassThroughFileIo::RenameNoReplace(fromFolderFd, from, toFolderFd, to);
    }
};

}  // namespace

// Fault guarded: memory that ran out while a mail was handled gave that healthy mail up at once
// ("given up: std::bad_alloc", status 400, moved to BadEmails). It now waits as it is, the run
// says so, and the account's next mail goes with the memory given back.
TEST(DeliveryOutOfMemory, TheMailWaitsInTheQueueAndTheNextMailGoes)
{
    TempDir data;
    SmtpSinkOptions greylisting;
    greylisting.refuseDataContaining = "greylist me";
    greylisting.refuseReply = "451 4.7.1 greylisted";
    SmtpSink sink(greylisting);
    DeliveryHarness harness(data.Path().string() + "/");
    harness.AddServer(sink.Port());
    const std::string other = "FEDCBA9876543210FEDCBA9876543210";
    harness.Spool(kId, Mail("greylist me\r\n"));
    harness.Spool(other, Mail("goes\r\n"));
    OutOfMemoryAtRefusedRecord io;
    harness.SetFileIo(io);
    harness.Run();

    EXPECT_EQ(harness.Names(), (std::vector<std::string>{kId + ".mail", other + ".send"}));
    EXPECT_EQ(harness.Failures(), std::vector<std::string>{"account 'sales': mail " + kId +
                                                           " kept in the queue: out of memory; it is tried again "
                                                           "at the next run"});
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_EQ(sink.Mails()[0].content, AsTaken(Mail("goes\r\n")));
}

namespace {

// An IFileIo that makes the system's calls, but raises `fault` where a routing rule's copy of a
// delivered mail is put in place (a ".send" name that is not the spooled mail's own rename).
class FaultAtRoutingCopy final : public testsupport::PassThroughFileIo {
public:
    explicit FaultAtRoutingCopy(std::function<void()> fault) : m_fault(std::move(fault)) {}
    int RenameNoReplace(int fromFolderFd, const char* from, int toFolderFd, const char* to) const override
    {
        if (std::string_view(to).ends_with(".send") && !std::string_view(from).ends_with(".mail"))
            m_fault();
        return PassThroughFileIo::RenameNoReplace(fromFolderFd, from, toFolderFd, to);
    }

private:
    std::function<void()> m_fault;
};

struct AfterDeliveryCase {
    const char* label;
    std::function<void()> fault;
    std::string cause;  // as the failure line names it
};

class FaultAfterDelivery : public ::testing::TestWithParam<AfterDeliveryCase> {};

}  // namespace

// Fault guarded: memory that ran out (or another exception) after the server took the mail and
// its file became ".send" was reported as a mail kept in the queue to be tried again (or given
// up), and the console's Deliver told a delivered mail as not delivered.
TEST_P(FaultAfterDelivery, LeavesTheMailDeliveredAndSaysWhatMayBeMissing)
{
    TempDir data;
    SmtpSink sink;
    DeliveryHarness harness(data.Path().string() + "/");
    harness.AddServer(sink.Port());
    const std::string copies = data.Path().string() + "/copies/";
    harness.Config().m_routingTemplates = {testsupport::Template("T", 1, FilesystemCopy)};
    harness.Config().m_routingRules = {
        testsupport::Rule("T", {testsupport::Condition(MailFrom, Contains, "anna")}, copies)};
    harness.Spool(kId, Mail("routed\r\n"));
    FaultAtRoutingCopy io(GetParam().fault);
    harness.SetFileIo(io);

    EXPECT_EQ(harness.DeliverOne(kId), QueuedMailOutcome::Delivered);
    EXPECT_EQ(harness.Names(), std::vector<std::string>{kId + ".send"});
    EXPECT_EQ(sink.Mails().size(), 1u);
    EXPECT_EQ(harness.Failures(), std::vector<std::string>{"account 'sales': mail " + kId + " was delivered, but " +
                                                           GetParam().cause +
                                                           " stopped what follows a delivery (statistics, routing "
                                                           "file action, warnings)"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultAfterDelivery,
    ::testing::Values(AfterDeliveryCase{"OutOfMemory", [] { throw std::bad_alloc(); }, "out of memory"},
                      AfterDeliveryCase{"OtherException", [] { throw std::runtime_error("copy refused"); },
                                        "copy refused"}),
    testsupport::ByLabel());

TEST(DeliveryBadEmails, AnExistingBadEmailsFileIsNeverOverwritten)
{
    TempDir data;
    SmtpSink sink(Replying("554 5.6.0 refused for good"));
    DeliveryHarness harness(data.Path().string() + "/");
    harness.AddServer(sink.Port());
    const std::string folder = harness.Folder() + "/";
    fs::create_directory(folder + "BadEmails");
    std::ofstream(folder + "BadEmails/" + kId + ".mail") << "given up before";
    harness.Spool(kId, Mail("refused\r\n"));
    harness.Run();

    EXPECT_EQ(testsupport::ReadFileText(folder + "BadEmails/" + kId + ".mail"), "given up before");
    EXPECT_FALSE(fs::exists(folder + kId + ".mail"));
    EXPECT_EQ(harness.Names().size(), 2u);  // the old one and the new one under a numbered name
}

// Recipients refused for good (550) and for now (452) do not stop the mail to the others; each
// is logged with its reply and the postmaster gets one warning naming both.
TEST_F(Delivery, RefusedRecipientsAreLoggedAndReportedOnce)
{
    m_harness.Account().dest = "refuse-me@example.test;tempfail-me@example.test;inbox@example.test";
    m_harness.Account().SplitDestinations();
    m_harness.Spool(kId, Mail("to three\r\n"));
    m_harness.Run();

    const auto mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"inbox@example.test"});
    EXPECT_EQ(mails[1].recipients, std::vector<std::string>{"postmaster@example.test"});
    const std::string warning = Unfolded(mails[1].content);
    EXPECT_NE(warning.find("refuse-me@example.test (550"), std::string::npos) << warning;
    EXPECT_NE(warning.find("tempfail-me@example.test (452"), std::string::npos) << warning;
    const std::string log = m_harness.LogText();
    EXPECT_NE(log.find("SendRCPTForRecipient refuse-me@example.test not accepted err (550"), std::string::npos);
    EXPECT_NE(log.find("SendRCPTForRecipient tempfail-me@example.test not accepted err (452"), std::string::npos);
    EXPECT_TRUE(Has(kId + ".send"));
}

struct OutcomeCase {
    const char* label;
    std::string dest;
    std::vector<std::string> afterFirstRun;
    std::vector<std::string> afterSecondRun;
};

class Outcome : public ::testing::TestWithParam<OutcomeCase> {};

// No recipient accepted: no DATA; refused for good the mail is given up (no statistics), refused
// for now it stays.
TEST_P(Outcome, KeptOrGivenUpAsTheRecipientsRefusalAsks)
{
    TempDir data;
    SmtpSink sink;
    DeliveryHarness harness(data.Path().string() + "/");
    harness.AddServer(sink.Port());
    harness.Account().dest = GetParam().dest;
    harness.Account().SplitDestinations();
    harness.Spool(kId, Mail("body\r\n.\r\n"));

    harness.Run();
    EXPECT_EQ(harness.Names(), GetParam().afterFirstRun);
    harness.Run();
    EXPECT_EQ(harness.Names(), GetParam().afterSecondRun);
}

const std::vector<std::string> kQueued{kId + ".mail"};
// Queued after the server refused it for now: the record of that first refusal lies beside it.
const std::vector<std::string> kRefusedForNow{kId + ".mail", kId + ".refused"};
const std::vector<std::string> kGivenUp{"BadEmails/" + kId + ".mail"};
const std::vector<std::string> kSent{kId + ".send"};

INSTANTIATE_TEST_SUITE_P(
    Table, Outcome,
    ::testing::Values(OutcomeCase{"OnlyRecipientRefused550", "refuse@example.test", kGivenUp, kGivenUp},
                      OutcomeCase{"OnlyRecipientRefused452", "tempfail@example.test", kRefusedForNow, kRefusedForNow}),
    testsupport::ByLabel());

namespace {

using std::chrono::hours;
using std::chrono::minutes;

// The text by which the sinks of the day table tell the queued mail from the warning mails.
const std::string kMarker = "mail-under-test";

// One run of the day table: the server's answer to the queued mail ("" accepts it, "drop" cuts
// the connection in its DATA, "down" is no server at all), the run's time since the mail was
// queued, and where it is after.
struct Attempt {
    std::string reply;
    minutes after;
    std::vector<std::string> names;
};

struct DayCase {
    const char* label;
    bool database;
    std::vector<Attempt> attempts;
};

class OverADay : public ::testing::TestWithParam<DayCase> {};

SmtpSinkOptions Answering(const std::string& reply)
{
    SmtpSinkOptions options;
    if (reply == "drop") {
        options.dropAfterDataLines = 3;
    } else if (!reply.empty()) {
        options.refuseDataContaining = kMarker;  // warning mails still go through
        options.refuseReply = reply;
    }
    return options;
}

bool HasMailContaining(const SmtpSink& sink, const std::string& text, const std::string& recipient)
{
    for (const auto& mail : sink.Mails())
        if (Unfolded(mail.content).find(text) != std::string::npos &&
            mail.recipients == std::vector<std::string>{recipient})
            return true;
    return false;
}

}  // namespace

// A mail refused for now (451 of a greylisting server, a connection cut in DATA) is tried again
// at every run until it has been queued for a day, with or without the statistics database; the
// retry limit (1) counts refusals for good (5xx) only. Given up, the mail goes to BadEmails and
// the postmaster gets the warning of the failure.
TEST_P(OverADay, RefusedForNowIsKeptForADayRefusedForGoodIsCounted)
{
    TempDir data;
    const platform::TimePoint queued = std::chrono::system_clock::now();
    platform::FixedClock clock(queued);
    DeliveryHarness harness(data.Folder(), clock);
    harness.AddServer(1);
    if (GetParam().database)
        harness.UseDatabase();
    harness.Spool(kId, Mail(kMarker + "\r\n"));

    for (const Attempt& attempt : GetParam().attempts) {
        SCOPED_TRACE("'" + attempt.reply + "' after " + std::to_string(attempt.after.count()) + " minutes");
        SmtpSink sink(Answering(attempt.reply == "down" ? "" : attempt.reply));
        harness.Config().m_smtpServers[0].Port = attempt.reply == "down" ? 1 : sink.Port();
        clock.Set(queued + attempt.after);
        harness.Run();

        EXPECT_EQ(harness.Names(), attempt.names);
        EXPECT_EQ(HasMailContaining(sink, kMarker, "inbox@example.test"), attempt.names == kSent);
        if (attempt.names == kGivenUp && attempt.reply != "drop") {
            EXPECT_TRUE(HasMailContaining(sink, attempt.reply, "postmaster@example.test"));
        }
        if (GetParam().database && attempt.names != kQueued && attempt.names != kRefusedForNow) {
            EXPECT_EQ(harness.Reporting().GetMailStatus(kId, "sales"),
                      attempt.names == kSent ? MailStatusDelivered : MailStatusFailed);
        }
    }
}

const std::string k451 = "451 4.7.1 greylisted, try again later";
const std::string k554 = "554 5.7.1 refused for good";
const std::string k421 = "421 4.7.0 closing";

INSTANTIATE_TEST_SUITE_P(
    Table, OverADay,
    ::testing::Values(
        DayCase{"Greylisting451WithDatabase", true,
                {{k451, minutes(0), kRefusedForNow}, {k451, minutes(5), kRefusedForNow}, {"", minutes(10), kSent}}},
        DayCase{"Greylisting451WithoutDatabase", false,
                {{k451, minutes(0), kRefusedForNow}, {k451, minutes(5), kRefusedForNow}, {"", minutes(10), kSent}}},
        DayCase{"Refused451AllDayWithDatabase", true,
                {{k451, minutes(0), kRefusedForNow},
                 {k451, minutes(5), kRefusedForNow},
                 {k451, hours(24) - minutes(1), kRefusedForNow},
                 {k451, hours(24) + minutes(1), kGivenUp}}},
        DayCase{"Refused451AllDayWithoutDatabase", false,
                {{k451, minutes(0), kRefusedForNow}, {k451, hours(24) - minutes(1), kRefusedForNow},
                 {k451, hours(24) + minutes(1), kGivenUp}}},
        // A 421 to the mail (the server closes the session after it) refuses it for now like any
        // 4xx. Fault guarded: the mail got no record of its first refusal and never aged.
        DayCase{"Refused421AllDayWithoutDatabase", false,
                {{k421, minutes(0), kRefusedForNow}, {k421, hours(24) + minutes(1), kGivenUp}}},
        // The day starts at the first refusal, not when the mail was queued: a server that could
        // not be reached for two days made no attempt.
        DayCase{"UnreachableForTwoDaysThen451WithoutDatabase", false,
                {{"down", minutes(0), kQueued},
                 {k451, hours(48), kRefusedForNow},
                 {k451, hours(48 + 23), kRefusedForNow},
                 {k451, hours(48 + 25), kGivenUp}}},
        DayCase{"CutInDataWithDatabase", true,
                {{"drop", minutes(0), kRefusedForNow}, {"drop", minutes(5), kRefusedForNow}, {"", minutes(10), kSent}}},
        DayCase{"CutInDataAfterADayWithoutDatabase", false,
                {{"drop", minutes(0), kRefusedForNow}, {"drop", hours(25), kGivenUp}}},
        DayCase{"Refused554WithDatabase", true, {{k554, minutes(0), kQueued}, {k554, minutes(5), kGivenUp}}},
        DayCase{"Refused554WithoutDatabase", false, {{k554, minutes(0), kGivenUp}}},
        DayCase{"LimitCountsOnly5xxWithDatabase", true,
                {{k451, minutes(0), kRefusedForNow},
                 {k451, minutes(5), kRefusedForNow},
                 {k554, minutes(10), kRefusedForNow},
                 {k554, minutes(15), kGivenUp}}}),
    testsupport::ByLabel());

// One account's server that cannot be reached stops that account only; an account on another
// server is delivered, and a second account on the failed server waits for the next run.
TEST(DeliveryConnect, AnUnreachableServerStopsOnlyTheAccountsUsingIt)
{
    TempDir data;
    SmtpSink sink;
    DeliveryHarness harness(data.Path().string() + "/");
    harness.AddServer(1);  // nothing listens on port 1
    harness.AddServer(sink.Port());
    harness.Account().m_nSmtpServer = 0;
    CAccounts* other = harness.AddAccount("support", 1);
    CAccounts* third = harness.AddAccount("office", 0);
    harness.Spool("A", Mail("a\r\n"));
    harness.Spool("B", Mail("b\r\n"));
    harness.Spool("C", Mail("c\r\n"), other);
    harness.Spool("D", Mail("d\r\n"), third);
    harness.Run();

    EXPECT_EQ(harness.Names(), (std::vector<std::string>{"A.mail", "B.mail"}));
    EXPECT_EQ(harness.Names(other), std::vector<std::string>{"C.send"});
    EXPECT_EQ(harness.Names(third), std::vector<std::string>{"D.mail"});
    EXPECT_EQ(testsupport::CountOf(harness.LogText(), "SMTP-Error - sending cancelled"), 1);
}

// --- a failing server costs a run little ---

// A server for the stop cases: the sink with `options`, or, with `neverGreets`, a peer that takes
// the first connection and never greets.
struct StopServer {
    SmtpSinkOptions options;
    bool neverGreets = false;
};

struct StopCase {
    const char* label;
    StopServer server;
    // How the server record logs in; the sink's password is "right".
    int authMethod = SmtpAuthNone;
    std::string password;
    bool warnsPostmaster = false;
    // The long-reply floor for the run, in seconds (SORVANE_LONG_REPLY_SECONDS).
    const char* longReplyFloor = "60";
    // The run's one failure line after "SMTP server 'sink0' (127.0.0.1:<port>) "; empty: none.
    std::string line;
    // How the mails end: ".send", ".mail" (untouched) or ".mail" beside ".refused" (kept).
    std::vector<std::string> names;
    // How often the send log shows `counted`: the sessions the run spent on the server.
    std::string counted;
    int times;
    std::vector<const char*> mails = {"A", "B", "C"};
};

const std::vector<std::string> kAllWait{"A.mail", "B.mail", "C.mail"};

SmtpSinkOptions LoggingIn()
{
    SmtpSinkOptions options;
    options.user = "sales";
    options.password = "right";
    options.mechanisms = "PLAIN";
    options.authRequired = true;
    return options;
}

SmtpSinkOptions MailFromStalls()
{
    SmtpSinkOptions options;
    options.mailFromReply = "stall";
    return options;
}

SmtpSinkOptions Scanning()
{
    SmtpSinkOptions options;
    options.scanningLines = 2;
    options.scanningEverySeconds = 1.5;
    return options;
}

const StopCase kStopCases[] = {
    // Fault guarded: a server that took the connection and never greeted cost each mail and each
    // warning mail two time-outs (the greeting, then the answer to a QUIT sent anyway), and the
    // line read "unreachable: ; 3 mails wait".
    {"NeverGreets", {{}, true}, SmtpAuthNone, "", true, "60", "no greeting within 1 s; 3 mails wait", kAllWait,
     "An unexpected SMTP login response", 1},
    // Fault guarded: a server refusing the log-in (535) was logged in to once per mail and warning
    // mail, and called "unreachable".
    {"RefusesTheLogIn", {LoggingIn()}, SmtpAuthPlain, "wrong", true, "60",
     "log-in refused: 535 5.7.8 Authentication credentials invalid; 3 mails wait", kAllWait,
     "SMTP command send AUTH PLAIN", 1},
    // A session that breaks by a time-out gets the next mail one more session; the second such
    // break in a row stops the server, the mail in hand kept as after any broken session.
    {"StallsWithinMailsTwice", {MailFromStalls()}, SmtpAuthNone, "", false, "60",
     "session broken: no reply within 1 s; 3 mails wait", {"A.mail", "A.refused", "B.mail", "B.refused", "C.mail"},
     "SMTP command send MAIL FROM", 2},
    // The warning mail about the first mail meets the same stall: that is the second break.
    {"StallsWithinAMailAndItsWarning", {MailFromStalls()}, SmtpAuthNone, "", true, "60",
     "session broken: no reply within 1 s; 3 mails wait", {"A.mail", "A.refused", "B.mail", "C.mail"},
     "SMTP command send MAIL FROM", 2},
    // Fault guarded: where the warning about the only mail met the second stall, the stop was
    // noted after the mail's trouble, and its cause stood in two lines.
    {"StallsWithinTheOnlyMailAndItsWarning", {MailFromStalls()}, SmtpAuthNone, "", true, "60",
     "session broken: no reply within 1 s; 1 mail waits", {"A.mail", "A.refused"}, "SMTP command send MAIL FROM", 2,
     {"A"}},
    // A server that takes the data and never answers it stops at once: the next mail would meet
    // the same wait (lowered here from 10 minutes to 1 s).
    {"NeverAnswersTheEndOfData", {Replying("stall")}, SmtpAuthNone, "", false, "1",
     "session broken: no reply to the end of data within 1 s; 3 mails wait", {"A.mail", "A.refused", "B.mail", "C.mail"},
     "Smtp Connect to", 1},
    // Fault guarded: a server that scanned each mail and sent "250-scanning" every few seconds
    // before its 250 was cut at two time-outs, and the next run sent the mail again. After the
    // end of data each wait may last the long floor (20 s here), however short the time-out.
    {"ScansEachMailBeforeItsReply", {Scanning()}, SmtpAuthNone, "", true, "20", "", {"A.send", "B.send", "C.send"},
     "Smtp Connect to", 3},
};

class ServerStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ServerStop, CostsTheRunOneOrTwoSessionsAndNamesTheCause)
{
    const StopCase& c = GetParam();
    const testsupport::ScopedEnv floor("SORVANE_LONG_REPLY_SECONDS", c.longReplyFloor);
    std::unique_ptr<SmtpSink> sink;
    std::unique_ptr<testsupport::ScriptedPeer> silent;
    if (c.server.neverGreets)
        silent = std::make_unique<testsupport::ScriptedPeer>(std::vector{testsupport::ScriptedPeer::Hang()});
    else
        sink = std::make_unique<SmtpSink>(c.server.options);
    const int port = silent ? silent->Port() : sink->Port();
    TempDir data;
    DeliveryHarness harness(data.Folder());
    harness.AddServer(port);
    CSMTPConfig& server = harness.Config().m_smtpServers[0];
    server.Timeout = 1;
    server.SendNotificationsToPM = c.warnsPostmaster ? 1 : 0;
    server.AuthMethod = c.authMethod;
    server.User = "sales";
    server.Pass = c.password;
    for (const char* id : c.mails)
        harness.Spool(id, Mail(std::string(id) + "\r\n"));
    harness.Run();

    EXPECT_EQ(harness.Names(), c.names);
    const std::vector<std::string> line{"SMTP server 'sink0' (127.0.0.1:" + std::to_string(port) + ") " + c.line};
    EXPECT_EQ(harness.Failures(), c.line.empty() ? std::vector<std::string>{} : line);
    const std::string log = harness.LogText();
    EXPECT_EQ(testsupport::CountOf(log, c.counted), c.times) << log;
    if (silent) {
        EXPECT_EQ(silent->ReceivedLines(), std::vector<std::string>{}) << "a QUIT went to a server that never greeted";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ServerStop, ::testing::ValuesIn(kStopCases), testsupport::ByLabel());

// A copy rule copies the delivered file into its folder but never over a file of that name.
TEST_F(Delivery, RoutingCopyNeverReplacesAFileInItsFolder)
{
    const std::string copies = m_data.Path().string() + "/copies";
    m_harness.Config().m_routingTemplates = {testsupport::Template("T", 1, FilesystemCopy)};
    m_harness.Config().m_routingRules = {
        testsupport::Rule("T", {testsupport::Condition(MailFrom, Contains, "anna")}, copies + "/")};
    fs::create_directories(copies);
    std::ofstream(copies + "/B.send") << "old";
    const std::string mailA = Mail("a\r\n");
    m_harness.Spool("A", mailA);
    m_harness.Spool("B", Mail("b\r\n"));
    m_harness.Run();

    EXPECT_EQ(testsupport::ReadFileText(copies + "/A.send"), mailA);
    EXPECT_EQ(testsupport::ReadFileText(copies + "/B.send"), "old");
    EXPECT_EQ(m_harness.Names(), (std::vector<std::string>{"A.send", "B.send"}));
    EXPECT_NE(m_harness.LogText().find("Copy " + m_harness.Folder() + "/B.send to " + copies + "/B.send failed"),
              std::string::npos);
}

TEST_F(Delivery, RoutingMoveTakesTheDeliveredFileAway)
{
    const std::string moved = m_data.Path().string() + "/moved";
    m_harness.Config().m_routingTemplates = {testsupport::Template("T", 1, FilesystemMove)};
    m_harness.Config().m_routingRules = {
        testsupport::Rule("T", {testsupport::Condition(MailSubject, Equals, "TEST")}, moved)};
    const std::string mail = Mail("m\r\n");
    m_harness.Spool("M", mail);
    m_harness.Run();

    EXPECT_EQ(testsupport::ReadFileText(moved + "/M.send"), mail);
    // Only the record that the mail was received and routed away stays.
    EXPECT_EQ(m_harness.Names(), std::vector<std::string>{"M.routed"});
}

// A blocked attachment: the secured copy (without it) is what goes out; the spooled original is
// kept unchanged as ".send" once the server accepted the copy. The notices go to the postmaster
// and to the mail's internal recipient, never to its external sender.
TEST_F(Delivery, ExtractedAttachmentDeliversTheSecuredCopyAndKeepsTheOriginal)
{
    CMasterConfig& config = m_harness.Config();
    config.ExtractAttachments = 1;
    config.ExtractAttachmentsNotifyPM = 1;
    config.ExtractAttachmentsNotifyUser = 1;
    config.ScanAllExceptGoods = 0;
    config.m_badTypes = {"exe"};
    const std::string original =
        "From: Anna <anna@example.test>\r\nTo: inbox@example.test\r\nSubject: tool\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
        "--XX\r\nContent-Type: application/octet-stream; name=\"tool.exe\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"tool.exe\"\r\n\r\nTVpQAAIAAAAEAA8A//8AALgAAAA=\r\n--XX--\r\n";
    m_harness.Spool(kId, original);
    m_harness.Run();

    const std::string folder = m_harness.Folder() + "/";
    EXPECT_EQ(testsupport::ReadFileText(folder + kId + ".send"), original);
    const std::string secured = testsupport::ReadFileText(folder + kId + "_secured.send");
    EXPECT_EQ(secured.find("TVpQAAIAAAAEAA8A"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "Attachments/" + kId + "_tool.exe"));
    EXPECT_FALSE(fs::exists(folder + kId + ".mail"));
    EXPECT_FALSE(fs::exists(folder + kId + "_secured.mail"));

    std::vector<std::string> inboxMails;
    std::vector<std::string> recipients;
    for (const auto& mail : m_sink.Mails()) {
        for (const std::string& recipient : mail.recipients)
            recipients.push_back(recipient);
        if (mail.recipients == std::vector<std::string>{"inbox@example.test"} && mail.content.find("see attached") != std::string::npos)
            inboxMails.push_back(mail.content);
    }
    ASSERT_EQ(inboxMails.size(), 1u);
    EXPECT_EQ(inboxMails[0], secured);
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), "postmaster@example.test"), 1);
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), "anna@example.test"), 0);
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), "inbox@example.test"), 2);  // the mail and its notice
    // The notice in the mail and both notice mails link the stored file alike.
    const std::string link = "tool.exe : \t<file://" + folder + "Attachments/" + kId + "_tool.exe>";
    size_t linked = 0;
    for (const auto& mail : m_sink.Mails())
        linked += CUtility::QPDecode(mail.content).bytes.find(link) != std::string::npos ? 1 : 0;
    EXPECT_EQ(linked, 3u);
}

namespace {

struct SendCase {
    const char* label;
    std::string mail;
    std::function<void(DeliveryHarness&)> setup;
    std::string logLine;
    std::vector<std::string> namesAfter;
    std::string mailFrom;  // of the delivered mail; empty: nothing delivered
    std::vector<std::string> recipients;
};

class SendingOneMail : public ::testing::TestWithParam<SendCase> {};

void DomainAccount(DeliveryHarness& harness, int sendToPostmaster)
{
    harness.Account().m_bDomainAccount = 1;
    harness.Account().dest = "dom.test";
    harness.Account().SplitDestinations();
    harness.Account().sendtopostmaster = sendToPostmaster;
}

}  // namespace

// The rows of sending one stored mail: how the sender and the recipients are chosen, and which
// failures give a mail up at once (no statistics database here).
TEST_P(SendingOneMail, ChoosesTheEnvelopeOrFailsWithItsLine)
{
    TempDir data;
    SmtpSink sink;
    DeliveryHarness harness(data.Folder());
    harness.AddServer(sink.Port());
    GetParam().setup(harness);
    harness.Spool(kId, GetParam().mail);
    harness.Run();

    EXPECT_NE(harness.LogText().find(GetParam().logLine), std::string::npos) << harness.LogText();
    EXPECT_EQ(harness.Names(), GetParam().namesAfter);
    std::vector<testsupport::RecordedMail> delivered;
    for (const auto& mail : sink.Mails())
        if (mail.content.find("Subject: test") != std::string::npos)
            delivered.push_back(mail);
    if (GetParam().mailFrom.empty()) {
        EXPECT_TRUE(delivered.empty());
        return;
    }
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].mailFrom, GetParam().mailFrom);
    EXPECT_EQ(delivered[0].recipients, GetParam().recipients);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SendingOneMail,
    ::testing::Values(
        SendCase{"InvalidSenderFromPostmaster", "From: nobody\r\nSubject: test\r\n\r\nx\r\n", [](DeliveryHarness&) {},
                 "invalid sender email 'nobody', send from postmaster postmaster@example.test", kSent,
                 "postmaster@example.test", {"inbox@example.test"}},
        SendCase{"InvalidSenderGivenUp", "From: nobody\r\nSubject: test\r\n\r\nx\r\n",
                 [](DeliveryHarness& h) { h.Config().m_smtpServers[0].sendfrompm = 0; },
                 " SendMessageFromFile ,invalid sender", kGivenUp, "", {}},
        SendCase{"NoDestinationsSingle", Mail("x\r\n"),
                 [](DeliveryHarness& h) {
                     h.Account().dest.clear();
                     h.Account().SplitDestinations();
                 },
                 " SendMessage, no destinations found", kGivenUp, "", {}},
        SendCase{"DomainMembersFromHeaders", "From: a@example.test\r\nTo: x@dom.test, y@other.test\r\nCc: z@dom.test\r\nSubject: test\r\n\r\nx\r\n",
                 [](DeliveryHarness& h) { DomainAccount(h, 1); }, "valid recipients: x@dom.test, z@dom.test", kSent,
                 "a@example.test", {"x@dom.test", "z@dom.test"}},
        // Apostrophes belong to the addresses; a group gives every member.
        SendCase{"AddressesKeptAsWritten",
                 "From: Pat <d'arcy@example.test>\r\nTo: team: o'brien@dom.test, x@dom.test;\r\nSubject: test\r\n\r\nx\r\n",
                 [](DeliveryHarness& h) { DomainAccount(h, 0); }, "valid recipients: o'brien@dom.test, x@dom.test",
                 kSent, "d'arcy@example.test", {"o'brien@dom.test", "x@dom.test"}},
        SendCase{"DomainNoneToPostmaster", Mail("x\r\n"), [](DeliveryHarness& h) { DomainAccount(h, 1); },
                 "Added postmaster (postmaster@example.test) to recipient list", kSent, "anna@example.test",
                 {"postmaster@example.test"}},
        SendCase{"DomainNoneGivenUp", Mail("x\r\n"), [](DeliveryHarness& h) { DomainAccount(h, 0); },
                 " SendMessage, no destinations found", kGivenUp, "", {}},
        SendCase{"ZeroByteFile", "", [](DeliveryHarness&) {}, "LoadFromFile error", kGivenUp, "", {}},
        SendCase{"HostWithPort", Mail("x\r\n"),
                 [](DeliveryHarness& h) {
                     CSMTPConfig& server = h.Config().m_smtpServers[0];
                     server.Host = "127.0.0.1:" + std::to_string(server.Port);
                     server.Port = 1;
                 },
                 "SMTP Connected", kSent, "anna@example.test", {"inbox@example.test"}},
        SendCase{"RoutingNoDeliveryFailsBeforeData", Mail("x\r\n"),
                 [](DeliveryHarness& h) {
                     h.Config().m_routingTemplates = {testsupport::Template("T", 1, MailNoDelivery)};
                     h.Config().m_routingRules = {
                         testsupport::Rule("T", {testsupport::Condition(MailFrom, Contains, "anna")})};
                 },
                 "SendRCPTForRecipient no recipients accepted", kGivenUp, "", {}}),
    testsupport::ByLabel());

// The server's answer to the mail stands: a QUIT refused after the 250 does not undo the delivery.
TEST(DeliveryQuit, RefusedQuitAfterTheMailKeepsItDelivered)
{
    using testsupport::ScriptedPeer;
    const std::string mail = Mail("body\r\n");  // 6 lines, then the end marker
    std::vector<ScriptedPeer::Step> script{ScriptedPeer::Send("220 scripted\r\n")};
    for (const char* reply : {"250 hello\r\n", "250 sender ok\r\n", "250 recipient ok\r\n", "354 go on\r\n"}) {
        script.push_back(ScriptedPeer::ReadLine());
        script.push_back(ScriptedPeer::Send(reply));
    }
    for (int line = 0; line < 7; ++line)
        script.push_back(ScriptedPeer::ReadLine());
    script.push_back(ScriptedPeer::Send("250 queued\r\n"));
    script.push_back(ScriptedPeer::ReadLine());
    script.push_back(ScriptedPeer::Send("554 no goodbye\r\n"));
    script.push_back(ScriptedPeer::Close());
    ScriptedPeer peer(script);
    TempDir data;
    DeliveryHarness harness(data.Folder());
    harness.AddServer(peer.Port());
    harness.Config().m_smtpServers[0].SendNotificationsToPM = 0;
    harness.Spool(kId, mail);
    harness.Run();

    EXPECT_EQ(harness.Names(), std::vector<std::string>{kId + ".send"});
    EXPECT_NE(harness.LogText().find("QUIT not accepted"), std::string::npos);
    EXPECT_EQ(harness.LogText().find("Mail delivery exception"), std::string::npos);
    EXPECT_EQ(peer.ReceivedLines().back(), "QUIT");
}

// A connection cut while the content goes out is a failure of its own: the transfer log gets
// its 400 line, the postmaster the warning "error while sending data" (through the next server,
// the cut one being gone), and the mail stays queued for the next run.
TEST(DeliveryCut, ConnectionCutInDataIsReportedAndKeepsTheMail)
{
    using testsupport::ScriptedPeer;
    std::vector<ScriptedPeer::Step> script{ScriptedPeer::Send("220 scripted\r\n")};
    for (const char* reply : {"250 hello\r\n", "250 sender ok\r\n", "250 recipient ok\r\n", "354 go on\r\n"}) {
        script.push_back(ScriptedPeer::ReadLine());
        script.push_back(ScriptedPeer::Send(reply));
    }
    script.push_back(ScriptedPeer::ReadLine());
    script.push_back(ScriptedPeer::ReadLine());
    script.push_back(ScriptedPeer::Close());  // unread content makes the close a reset
    ScriptedPeer peer(script);
    SmtpSink warnings;
    TempDir data;
    DeliveryHarness harness(data.Folder());
    harness.AddServer(peer.Port());
    harness.AddServer(warnings.Port());
    harness.Config().m_smtpServers[0].Timeout = 2;  // the cut server's listener no longer answers
    // Far more than the socket buffers of both ends take, so a send meets the reset.
    harness.Spool(kId, MailOfSize(32 * 1024 * 1024));
    harness.Run();

    const std::string path = harness.Folder() + "/" + kId + ".mail";
    EXPECT_EQ(harness.Names(), (std::vector<std::string>{kId + ".mail", kId + ".refused"}));
    // The log writer shows the line break inside the entry as "\r\n".
    EXPECT_NE(harness.LogText().find("mail file: " + path + "\\r\\nerror while sending data: "), std::string::npos)
        << harness.LogText();
    EXPECT_NE(harness.LogText().find("E-Mail is kept in delivery queue"), std::string::npos);
    EXPECT_EQ(harness.LogText().find("Mail delivery exception"), std::string::npos);
    const std::string transfer = harness.TransferLogText();
    EXPECT_NE(transfer.find("400"), std::string::npos) << transfer;
    EXPECT_NE(transfer.find(harness.Config().m_strDataFolder), std::string::npos) << transfer;
    ASSERT_EQ(warnings.Mails().size(), 1u);
    EXPECT_EQ(warnings.Mails()[0].recipients, std::vector<std::string>{"postmaster@example.test"});
    EXPECT_NE(Unfolded(warnings.Mails()[0].content).find("mail file: " + path + "=0D=0Aerror while sending data"),
              std::string::npos)
        << warnings.Mails()[0].content;
}

namespace {

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The transfer log's entries, without its header lines.
std::vector<std::string> TransferEntries(const DeliveryHarness& harness)
{
    std::vector<std::string> entries;
    std::istringstream lines(harness.TransferLogText());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            entries.push_back(line);
    return entries;
}

struct ReportCase {
    const char* label;
    SmtpSinkOptions sink;
    std::string stored;
    std::string dest;
    std::string line;     // the failure's send log line
    bool transferLogged;  // the failure has a transfer-log line (status 400)
};

class FailureReport : public ::testing::TestWithParam<ReportCase> {};

}  // namespace

// Whichever step finds a mail's failure, it is reported once: one send log line, at most one
// transfer-log line with 400, one warning mail to the postmaster; then the mail is given up.
TEST_P(FailureReport, EachFailureIsReportedOnce)
{
    TempDir data;
    SmtpSink sink(GetParam().sink);
    DeliveryHarness harness(data.Folder());
    harness.AddServer(sink.Port());
    harness.Account().dest = GetParam().dest;
    harness.Account().SplitDestinations();
    harness.Spool(kId, GetParam().stored);
    harness.Run();

    EXPECT_EQ(harness.Names(), kGivenUp);
    const std::string log = harness.LogText();
    EXPECT_EQ(CountOf(log, GetParam().line), 1u) << log;
    EXPECT_EQ(CountOf(log, "error on sending the mail file"), 1u) << log;
    const std::vector<std::string> entries = TransferEntries(harness);
    ASSERT_EQ(entries.size(), GetParam().transferLogged ? 1u : 0u) << harness.TransferLogText();
    if (GetParam().transferLogged) {
        EXPECT_NE(entries[0].find("400"), std::string::npos) << entries[0];
    }
    std::vector<std::string> warnings;
    for (const auto& mail : sink.Mails())
        if (mail.recipients == std::vector<std::string>{"postmaster@example.test"})
            warnings.push_back(Unfolded(mail.content));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(GetParam().line), std::string::npos) << warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureReport,
    ::testing::Values(
        ReportCase{"EndOfDataRefused", Answering(k554), Mail(kMarker + "\r\n"), "inbox@example.test",
                   "An unexpected  message response was received : 554 5.7.1 refused for good", true},
        ReportCase{"NoRecipientAccepted", {}, Mail("x\r\n"), "refuse@example.test",
                   "SendRCPTForRecipient no recipients accepted", true},
        ReportCase{"MailCannotBeParsed", {}, "", "inbox@example.test", "LoadFromFile error", false}),
    testsupport::ByLabel());

namespace {

struct GiveUpCase {
    const char* label;
    // Which rename fails (from 2: the first is the check before sending); -1 none.
    int failingRename;
    bool andLaterOnes;
    std::vector<std::string> names;
    QueuedMailOutcome outcome;
};

class GivingUp : public ::testing::TestWithParam<GiveUpCase> {};

}  // namespace

// A mail refused for good leaves the queue for BadEmails, or under a ".bad" name when that move
// fails; when the rename fails too it is still queued, and the outcome says so.
TEST_P(GivingUp, TheOutcomeTellsWhetherTheMailLeftTheQueue)
{
    TempDir data;
    SmtpSink sink(Replying(k554));
    DeliveryHarness harness(data.Folder());
    harness.AddServer(sink.Port());
    testsupport::FaultyFileIo io;
    if (GetParam().andLaterOnes)
        io.FailFrom(testsupport::FaultyFileIo::kRename, EIO, GetParam().failingRename);
    else if (GetParam().failingRename >= 0)
        io.FailAt(testsupport::FaultyFileIo::kRename, EIO, GetParam().failingRename);
    harness.SetFileIo(io);
    harness.Spool(kId, Mail("refused for good\r\n"));

    EXPECT_EQ(harness.DeliverOne(kId), GetParam().outcome);
    EXPECT_EQ(harness.Names(), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GivingUp,
    ::testing::Values(GiveUpCase{"IntoBadEmails", -1, false, kGivenUp, QueuedMailOutcome::GivenUp},
                      // Renames 1 and 2 are the mail's check before it is sent.
                      GiveUpCase{"MoveFailsRenamedToBad", 3, false, {kId + ".bad"}, QueuedMailOutcome::GivenUp},
                      GiveUpCase{"MoveAndRenameFailStillQueued", 3, true, kQueued, QueuedMailOutcome::Kept},
                      // Nothing is tried while the folder could not record what became of the mail.
                      GiveUpCase{"FolderTakesNoRenameNothingTried", 1, true, kQueued, QueuedMailOutcome::Unrecordable}),
    testsupport::ByLabel());

namespace {

const std::string kHeldId = "FEDCBA9876543210FEDCBA9876543210";
const std::string kTextId = "00000000000000000000000000000001";

// A mail with a PDF attachment, whose delivery asks the attachment rule.
const std::string kWithPdf =
    "From: Anna <anna@example.test>\r\nTo: inbox@example.test\r\nSubject: offer\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
    "--XX\r\nContent-Type: application/pdf; name=\"offer.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"offer.pdf\"\r\n\r\nJVBERi0xLjQKJSVFT0YK\r\n--XX--\r\n";

struct HoldCase {
    const char* label;
    std::function<void(CMasterConfig&)> setup;  // what needs the lists
    std::string heldMail;                       // waits while they cannot be read
    std::string what;                           // what the send log says cannot judge it
};

class HeldForSpamLists : public ::testing::TestWithParam<HoldCase> {};

}  // namespace

// Fault guarded: a spam-lists file that could not be read gave empty lists, and mails were
// delivered stripped of every attachment, with a blocked one, or routed to quarantine. Such a
// mail now waits byte for byte over days and runs (no secured copy, no attempt counted, no
// warning, its first-refusal record gone), the account's other mails go, and it goes whole once
// the lists can be read.
TEST_P(HeldForSpamLists, AMailTheListsWouldJudgeWaitsAsItIsUntilTheyCanBeRead)
{
    const HoldCase& c = GetParam();
    TempDir data;
    const platform::TimePoint start = std::chrono::system_clock::now();
    platform::FixedClock clock(start);
    DeliveryHarness harness(data.Folder(), clock);
    SmtpSink sink;
    harness.AddServer(sink.Port());
    harness.UseDatabase();
    CMasterConfig& config = harness.Config();
    config.ScanAllExceptGoods = 1;
    config.m_goodTypes = {"pdf"};
    c.setup(config);
    const std::string held = harness.Spool(kHeldId, c.heldMail);
    harness.Spool(kTextId, "From: Bert <bert@other.test>\r\nTo: inbox@example.test\r\nSubject: hi\r\n\r\ntext\r\n");
    // Refused for now by a server two days ago: the time it waits is no passing trouble.
    (void)FirstRefusedForNow(held, start - hours(48), platform::SystemFileIo());
    const std::vector<std::string> goodTypes = config.m_goodTypes;
    const std::vector<std::string> keywords = config.m_keywordList;
    config.m_goodTypes.clear();
    config.m_keywordList.clear();
    config.m_spamListsFault = "the spam-lists file " + data.Folder() + "TelmoraSpamLists.xml cannot be read (it is empty (0 bytes))";

    for (const hours after : {hours(0), hours(1), hours(26), hours(50)}) {
        SCOPED_TRACE(std::to_string(after.count()) + " hours later");
        clock.Set(start + after);
        harness.Run();
        EXPECT_EQ(harness.Names(), (std::vector<std::string>{kTextId + ".send", kHeldId + ".mail"}));
        EXPECT_EQ(testsupport::ReadFileText(held), c.heldMail);
        EXPECT_FALSE(fs::exists(harness.Folder() + "/Attachments"));
        EXPECT_EQ(harness.Reporting().GetMailStatus(kHeldId, "sales"), MailStatusPulled);
    }
    EXPECT_EQ(sink.MailCount(), 1u) << "the text mail, and no warning mail";
    EXPECT_EQ(harness.Failures(), std::vector<std::string>{});
    EXPECT_NE(harness.LogText().find("mail " + kHeldId + " waits, " + c.what + " cannot judge it: " +
                                     config.m_spamListsFault),
              std::string::npos);

    config.m_spamListsFault.clear();
    config.m_goodTypes = goodTypes;
    config.m_keywordList = keywords;
    harness.Run();
    EXPECT_EQ(harness.Names(), (std::vector<std::string>{kTextId + ".send", kHeldId + ".send"}));
    ASSERT_EQ(sink.MailCount(), 2u);
    EXPECT_EQ(sink.Mails()[1].content, c.heldMail) << "whole: the PDF is on the GOOD list";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldForSpamLists,
    ::testing::Values(HoldCase{"AttachmentRule", [](CMasterConfig& config) { config.ExtractAttachments = 1; }, kWithPdf,
                               "the attachment rule"},
                      HoldCase{"ListRoutingRule",
                               [](CMasterConfig& config) {
                                   config.m_keywordList = {"@example.test"};
                                   config.m_routingTemplates = {testsupport::Template("Q", 1, MailOriginal)};
                                   // The text mail's subject decides before the list is reached.
                                   config.m_routingRules = {testsupport::Rule(
                                       "Q",
                                       {testsupport::Condition(MailSubject, Contains, "test"),
                                        testsupport::Condition(MailFrom, Contains, "%LIST%", 0)},
                                       "quarantine@example.test")};
                               },
                               Mail("plain text\r\n"), "the routing rules"}),
    testsupport::ByLabel());
