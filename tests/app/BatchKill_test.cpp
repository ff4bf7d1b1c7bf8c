// Batch runs of the real sorvane10 killed (SIGKILL) at random moments while they receive from a
// real Dovecot and deliver to a real SMTP server, then one run left to finish: every mail has
// reached the SMTP server, the spool holds each mail exactly once, delivered, and the mailbox
// is empty. A mail may reach the server twice only where a kill fell after the server accepted
// its DATA and before the spool marked it sent, which one kill can do to one mail at most.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSink.h"
#include "testsupport/MailFixtures.h"
#include "testsupport/ParamLabel.h"

namespace {

using apptest::SorvaneRoot;

constexpr int kMails = 40;
constexpr int kKills = 20;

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

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(50, 1500);
    int killed = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        const pid_t pid = root.Start({});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status))
            ++killed;
    }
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
    EXPECT_LE(extraCopies, killed) << extraCopies << " extra copies after " << killed << " kills";
    std::cout << killed << " kills, " << extraCopies << " extra copies\n";
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, KilledBatch,
                         ::testing::Values(KillCase{"Pop3", ServerTypePop3}, KillCase{"Imap", ServerTypeImap}),
                         testsupport::ByLabel());
