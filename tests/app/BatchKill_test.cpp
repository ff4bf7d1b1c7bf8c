// Batch runs of the real sorvane10 killed (SIGKILL) at random points of their work while they
// receive from a real Dovecot and deliver to a real SMTP server, then one run left to finish:
// every mail has reached the SMTP server, the spool holds each mail exactly once, delivered,
// and the mailbox is empty. A mail may reach the server twice only where a kill fell after the
// server accepted its DATA and before the spool marked it sent, which one kill can do to one
// mail at most.
// The same for archiving runs that delete the files of delivered mails whose deletion on the
// server waits, and the receive runs after them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "SorvaneProcess.h"
#include "archive/ArchiveState.h"
#include "config/DataFolder.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSink.h"
#include "platform/RegistryStore.h"
#include "spool/MailFileId.h"
#include "testsupport/FileText.h"
#include "testsupport/MailFixtures.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/WorkKiller.h"

namespace {

using apptest::SorvaneRoot;

constexpr int kMails = 40;
// Each kill falls inside the work, so a dozen spread over the mails suffice.
constexpr int kKills = 12;

std::string MailOf(int i) { return KillTestMail(i, 200 * 1024); }

struct KillCase {
    const char* label;
    int servertype;
};

class KilledBatch : public ::testing::TestWithParam<KillCase> {};

}  // namespace

TEST_P(KilledBatch, EveryMailArrivesAndOnlyAKillAfterTheAcceptedDataMakesACopy)
{
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    testsupport::SmtpSink sink;
    std::map<std::string, int> dropped;
    for (int i = 0; i < kMails; ++i) {
        dovecot.DropMail("sales", MailOf(i));
        ++dropped[MailOf(i)];
    }

    SorvaneRoot root;
    const int port = GetParam().servertype == ServerTypeImap ? dovecot.ImapPort() : dovecot.Pop3Port();
    root.WriteSalesToSinkConfiguration(GetParam().servertype, port, sink.Port());

    const std::filesystem::path spool = root.DefaultDataFolder() + "sales";
    const auto filesEnding = [&spool](const std::string& extension) {
        size_t count = 0;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(spool, missing))
            count += entry.path().extension() == extension ? 1 : 0;
        return count;
    };
    // Two units of work per mail: received into the spool, delivered to the SMTP server.
    const auto left = [&] { return dovecot.MailCount("sales") + filesEnding(".mail"); };
    testsupport::WorkKiller killer({[&] { return filesEnding(".mail") + filesEnding(".send") + sink.MailCount(); }, left,
                                    2 * 2 * kMails / kKills});
    for (int round = 0; round < kKills && left() > 0; ++round)
        killer.KillOneRun([&root] { return root.Start({}); });
    // The kills fell inside the work: each run was killed after it received or delivered a
    // mail, with mails still on the server or queued.
    EXPECT_GT(killer.KillsInsideTheWork(), 0) << killer.Summary();
    const apptest::ProcessResult last = root.Run({});
    ASSERT_EQ(last.exitCode, 0) << last.err;

    EXPECT_EQ(dovecot.MailCount("sales"), 0u);
    std::map<std::string, std::vector<std::string>> spooled;  // content -> file names
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder() + "sales")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.front() != '.') {
            EXPECT_EQ(entry.path().extension(), ".send") << name;
            spooled[apptest::ReadAll(entry.path())].push_back(name);
        }
    }
    for (const auto& [mail, count] : dropped) {
        const std::vector<std::string> names = spooled.count(mail) ? spooled[mail] : std::vector<std::string>{};
        EXPECT_EQ(names.size(), 1u) << mail.substr(0, 120) << "\nin " << ::testing::PrintToString(names);
    }
    EXPECT_EQ(spooled.size(), dropped.size());

    std::map<std::string, int> delivered;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        ++delivered[mail.content];
    int extraCopies = 0;
    for (const auto& [mail, count] : dropped) {
        const int copies = delivered.count(mail) ? delivered[mail] : 0;
        EXPECT_GE(copies, 1) << "a mail never reached the SMTP server";
        extraCopies += std::max(copies - 1, 0);
    }
    EXPECT_EQ(delivered.size(), dropped.size()) << "the server got mails that were never sent";
    EXPECT_LE(extraCopies, killer.Kills()) << extraCopies << " extra copies; " << killer.Summary();
    std::cout << killer.Summary() << ", " << extraCopies << " extra copies\n";
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, KilledBatch,
                         ::testing::Values(KillCase{"Pop3", ServerTypePop3}, KillCase{"Imap", ServerTypeImap}),
                         testsupport::ByLabel());

namespace {

// The account "sales" of `dovecot` (POP3), its mails to the sink; archiving on, deleting what
// it archived, when `archiving`.
void WriteSalesConfiguration(const SorvaneRoot& root, const testsupport::DovecotServer& dovecot,
                             const testsupport::SmtpSink& sink, bool leaveOnServer, bool archiving)
{
    CMasterConfig config;
    root.AddSalesToSink(config, ServerTypePop3, dovecot.Pop3Port(), sink.Port()).leavemail = leaveOnServer ? 1 : 0;
    config.m_bArchive = archiving ? 1 : 0;
    config.m_strArchiveFolder = root.Root() + "archives";
    config.m_nArchiveDeleteMode = DeleteAfterArchiving;
    root.WriteConfiguration(config);
}

// The last mail archiving as two days ago: the next run that archives is due and takes every file.
void MakeArchivingDue(const SorvaneRoot& root)
{
    const platform::RegistryStore store(root.Root() + "etc/dravel/sorvane/registry.ini");
    const auto twoDaysAgo = std::chrono::system_clock::now() - std::chrono::hours(48);
    ASSERT_TRUE(store.WriteValue(kProgramRegistryKey, "LastArchiveTime",
                                 platform::RegistryValue(kvArchive::StoredSeconds(twoDaysAgo))));
}

// The names in `folder` that end with `extension`.
std::set<std::string> NamesEnding(const std::filesystem::path& folder, const std::string& extension)
{
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        if (entry.path().extension() == extension)
            names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// Mails delivered before, still on the server with their deletion recorded (a session cut
// before QUIT), and new mails whose deletion was recorded before a kill kept them from being
// stored. Archiving runs that delete the delivered files are killed at random points, then
// full runs that receive, deliver and archive; then one run finishes. The mails delivered
// before never arrive again, every new mail arrives, the mailbox is empty and nothing of the
// deletions waits any more.
// Fault guarded: a delivered mail whose file was archived was received and delivered again.
TEST(KilledRecordedDeletions, ArchivedMailsAreNeverReceivedAgainAndNoMailIsLost)
{
    // Enough delivered files that an archiving run is still at work when its kill comes: with
    // fewer, a fast run could finish them all before it and leave no work to kill in.
    constexpr unsigned kValidity = 7;
    constexpr int kDelivered = 48;
    constexpr int kNew = 8;
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    dovecot.RecreateMailbox("sales", kValidity);
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    const std::filesystem::path spool = root.DefaultDataFolder() + "sales";
    for (int i = 0; i < kDelivered; ++i)
        dovecot.DropMail("sales", MailOf(i));
    // Left on the server, the mails keep their UIDs 1 to kDelivered.
    WriteSalesConfiguration(root, dovecot, sink, true, false);
    ASSERT_EQ(root.Run({}).exitCode, 0);
    ASSERT_EQ(sink.MailCount(), static_cast<size_t>(kDelivered));
    std::string record;
    for (const std::string& name : NamesEnding(spool, ".send"))
        record += std::filesystem::path(name).stem().string() + "\n";
    for (int i = kDelivered; i < kDelivered + kNew; ++i) {
        dovecot.DropMail("sales", MailOf(i));
        record += MakeMailFileId("sales", testsupport::DovecotServer::Pop3Uidl(static_cast<unsigned>(i + 1), kValidity),
                                 platform::DefaultClock()) + "\n";
    }
    testsupport::WriteFileText(spool / ".pending-deletions", record);
    WriteSalesConfiguration(root, dovecot, sink, false, true);
    // The archiving takes the files changed before the second its run begins.
    const auto written = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    ASSERT_TRUE(testsupport::WaitUntil(
        [written] { return std::chrono::system_clock::now() >= written + std::chrono::seconds(1); }));

    // Archiving: a record left, a file deleted.
    std::set<std::string> seen;
    const auto archived = [&] {
        for (const std::string& name : NamesEnding(spool, ".removed"))
            seen.insert(name);
        return seen.size() + static_cast<size_t>(kDelivered) - NamesEnding(spool, ".send").size();
    };
    testsupport::WorkKiller archiving({archived, [&] { return NamesEnding(spool, ".send").size(); },
                                       2 * 2 * kDelivered / kKills});
    for (int round = 0; round < kKills && NamesEnding(spool, ".send").size() > 0; ++round) {
        MakeArchivingDue(root);
        archiving.KillOneRun([&root] { return root.Start({"/archive"}); });
    }
    EXPECT_GT(archiving.KillsInsideTheWork(), 0) << archiving.Summary();
    // One archiving run finishes what the killed ones left: every delivered file is gone.
    if (!NamesEnding(spool, ".send").empty()) {
        MakeArchivingDue(root);
        const apptest::ProcessResult finished = root.Run({"/archive"});
        ASSERT_EQ(finished.exitCode, 0) << finished.err;
    }
    ASSERT_TRUE(NamesEnding(spool, ".send").empty());

    // Full runs: a mail stored or delivered, a mail gone from the server.
    const auto mailsOnServer = [&] { return dovecot.MailCount("sales"); };
    const auto received = [&] {
        for (const char* extension : {".mail", ".send"})
            for (const std::string& name : NamesEnding(spool, extension))
                seen.insert(name);
        return seen.size() + sink.MailCount() + static_cast<size_t>(kDelivered + kNew) - mailsOnServer();
    };
    const auto left = [&] { return mailsOnServer() + NamesEnding(spool, ".mail").size(); };
    testsupport::WorkKiller batch({received, left, 2 * 2 * (kDelivered + kNew) / kKills});
    for (int round = 0; round < kKills && left() > 0; ++round) {
        MakeArchivingDue(root);
        batch.KillOneRun([&root] { return root.Start({}); });
    }
    const apptest::ProcessResult last = root.Run({});
    ASSERT_EQ(last.exitCode, 0) << last.err;

    EXPECT_EQ(mailsOnServer(), 0u);
    std::map<std::string, int> copies;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        ++copies[mail.content];
    int extraCopies = 0;
    for (int i = 0; i < kDelivered + kNew; ++i) {
        const int got = copies.count(MailOf(i)) ? copies[MailOf(i)] : 0;
        EXPECT_GE(got, 1) << "mail " << i << " never reached the SMTP server";
        if (i < kDelivered)
            EXPECT_EQ(got, 1) << "mail " << i << ", delivered before, was received again";
        else
            extraCopies += std::max(got - 1, 0);
    }
    EXPECT_EQ(copies.size(), static_cast<size_t>(kDelivered + kNew)) << "the server got mails that were never sent";
    EXPECT_LE(extraCopies, batch.Kills()) << extraCopies << " extra copies; " << batch.Summary();
    EXPECT_TRUE(NamesEnding(spool, ".removed").empty());
    EXPECT_FALSE(std::filesystem::exists(spool / ".pending-deletions"));
    std::cout << archiving.Summary() << "; " << batch.Summary() << ", " << extraCopies << " extra copies\n";
}
