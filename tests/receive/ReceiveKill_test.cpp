// Receiving processes killed (SIGKILL) at random points of their work, then one run that ends
// on its own: every mail is then in the spool exactly once (never lost, never received again,
// whether or not duplicates are pulled again), the server is empty, and no ".mail" file holds
// anything but a whole mail.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "peers/DovecotServer.h"
#include "receive/ReceiveHarness.h"
#include "testsupport/MailFixtures.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"
#include "testsupport/WorkKiller.h"

using testsupport::DovecotServer;
using testsupport::TempDir;

namespace {

const std::string kPassword = "kill-pass";
constexpr int kMails = 40;
// Each kill falls inside the work, so a dozen spread over the mails suffice.
constexpr int kKills = 12;

// Some mails are large enough that a kill lands inside their write more often than not.
std::string MailOf(int i) { return KillTestMail(i, 300 * 1024); }

pid_t StartDriver(const std::string& folder, int servertype, int port, const std::string& user, bool pullDuplicates)
{
    const std::string type = std::to_string(servertype);
    const std::string portText = std::to_string(port);
    const char* pull = pullDuplicates ? "1" : "0";
    const pid_t pid = fork();
    if (pid == 0) {
        execl(RECEIVE_KILL_DRIVER, RECEIVE_KILL_DRIVER, folder.c_str(), type.c_str(), portText.c_str(), user.c_str(),
              kPassword.c_str(), pull, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

struct KillCase {
    const char* label;
    int servertype;
    bool pullDuplicates;
};

class KilledReceive : public ::testing::TestWithParam<KillCase> {};

}  // namespace

TEST_P(KilledReceive, NoMailIsLostWhereverTheProcessDies)
{
    const std::string user = "killed";
    DovecotServer server({{user, kPassword}});
    std::multiset<std::string> dropped;
    for (int i = 0; i < kMails; ++i) {
        server.DropMail(user, MailOf(i));
        dropped.insert(MailOf(i));
    }
    const int port = GetParam().servertype == ServerTypeImap ? server.ImapPort() : server.Pop3Port();
    TempDir data;
    ReceiveHarness view(data.Folder(), {GetParam().servertype, port, user, kPassword});
    const auto storedMails = [&view] {
        const std::vector<std::string> names = view.SpoolNames();
        return static_cast<size_t>(
            std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".mail"); }));
    };
    testsupport::WorkKiller killer({storedMails, [&] { return server.MailCount(user); }, 2 * kMails / kKills});
    for (int round = 0; round < kKills && server.MailCount(user) > 0; ++round) {
        killer.KillOneRun(
            [&] { return StartDriver(data.Folder(), GetParam().servertype, port, user, GetParam().pullDuplicates); });
        // At any kill point: every ".mail" file is a whole mail.
        for (const auto& [name, bytes] : view.SpoolFiles())
            EXPECT_EQ(dropped.count(bytes), 1u) << "round " << round << ": " << name << " is no whole mail";
    }
    // The kills fell inside the work: each run was killed after it stored a mail, with mails
    // still on the server.
    EXPECT_GT(killer.KillsInsideTheWork(), 0) << killer.Summary();
    std::cout << killer.Summary() << "\n";
    const int status =
        WaitFor(StartDriver(data.Folder(), GetParam().servertype, port, user, GetParam().pullDuplicates));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ReceiveHarness harness(data.Folder(), {GetParam().servertype, port, user, kPassword});
    EXPECT_EQ(server.MailCount(user), 0u);
    std::multiset<std::string> stored;
    for (const auto& [name, bytes] : harness.SpoolFiles()) {
        EXPECT_EQ(dropped.count(bytes), 1u) << name << " is no whole mail (" << bytes.size() << " bytes)";
        stored.insert(bytes);
    }
    // Each mail exactly once: a mail stored before a kill is not received again by a later run.
    for (const std::string& mail : dropped)
        EXPECT_EQ(stored.count(mail), 1u) << "stored " << stored.count(mail) << " times: " << mail.substr(0, 120);
    // Nothing left behind but the UIDVALIDITY of an IMAP mailbox: no deletion unconfirmed.
    for (const std::string& name : harness.SpoolNames())
        EXPECT_TRUE(name.ends_with(".mail") || name == ".uidvalidity") << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(Protocols, KilledReceive,
                         ::testing::Values(KillCase{"pop3", ServerTypePop3, true}, KillCase{"imap", ServerTypeImap, true},
                                           KillCase{"pop3_no_pull_duplicates", ServerTypePop3, false},
                                           KillCase{"imap_no_pull_duplicates", ServerTypeImap, false}),
                         testsupport::ByLabel());
