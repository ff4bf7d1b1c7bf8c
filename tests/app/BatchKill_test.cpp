// Batch runs of the real sorvane10 killed (SIGKILL) at random points of their work while they
// receive from a real Dovecot and deliver to a real SMTP server, then one run left to finish:
// every mail has reached the SMTP server, the spool holds each mail exactly once, delivered,
// and the mailbox is empty. A mail may reach the server twice only where a kill fell after the
// server accepted its DATA and before the spool marked it sent, which one kill can do to one
// mail at most.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSink.h"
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
