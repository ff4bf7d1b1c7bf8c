// Receiving processes killed (SIGKILL) at random moments, then one run that ends on its own:
// every mail is then on the server or complete in the spool (here, after the last run, always
// the spool), never lost, and no ".mail" file holds anything but a whole mail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "peers/DovecotServer.h"
#include "receive/ReceiveHarness.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using testsupport::DovecotServer;
using testsupport::TempDir;

namespace {

const std::string kPassword = "kill-pass";
constexpr int kMails = 40;
constexpr int kKills = 25;

std::string MailOf(int i)
{
    // Some mails are large enough that a kill lands inside their write more often than not.
    const size_t bodyBytes = (i % 4 == 0) ? 300 * 1024 : 2 * 1024;
    std::string body;
    while (body.size() < bodyBytes)
        body += "mail " + std::to_string(i) + " line of text for the body.\r\n";
    return "From: anna@example.test\r\nTo: sales@example.test\r\nSubject: kill " + std::to_string(i) +
           "\r\nReturn-Path: <anna@example.test>\r\nContent-Type: text/plain\r\n\r\n" + body;
}

pid_t StartDriver(const std::string& folder, int servertype, int port, const std::string& user)
{
    const std::string type = std::to_string(servertype);
    const std::string portText = std::to_string(port);
    const pid_t pid = fork();
    if (pid == 0) {
        execl(RECEIVE_KILL_DRIVER, RECEIVE_KILL_DRIVER, folder.c_str(), type.c_str(), portText.c_str(), user.c_str(),
              kPassword.c_str(), static_cast<char*>(nullptr));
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
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(1, 150);
    int killed = 0;
    for (int round = 0; round < kKills && server.MailCount(user) > 0; ++round) {
        const pid_t pid = StartDriver(data.Folder(), GetParam().servertype, port, user);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        if (kill(pid, SIGKILL) == 0)
            ++killed;
        WaitFor(pid);
        // At any kill point: every ".mail" file is a whole mail.
        ReceiveHarness view(data.Folder(), {GetParam().servertype, port, user, kPassword});
        for (const auto& [name, bytes] : view.SpoolFiles())
            EXPECT_EQ(dropped.count(bytes), 1u) << "round " << round << ": " << name << " is no whole mail";
    }
    const int status = WaitFor(StartDriver(data.Folder(), GetParam().servertype, port, user));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(killed, 0);

    ReceiveHarness harness(data.Folder(), {GetParam().servertype, port, user, kPassword});
    EXPECT_EQ(server.MailCount(user), 0u);
    std::multiset<std::string> stored;
    for (const auto& [name, bytes] : harness.SpoolFiles()) {
        EXPECT_EQ(dropped.count(bytes), 1u) << name << " is no whole mail (" << bytes.size() << " bytes)";
        stored.insert(bytes);
    }
    for (const std::string& mail : dropped)
        EXPECT_GE(stored.count(mail), 1u) << "lost: " << mail.substr(0, 120);
    for (const std::string& name : harness.SpoolNames())
        EXPECT_TRUE(name.ends_with(".mail")) << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(Protocols, KilledReceive,
                         ::testing::Values(KillCase{"pop3", ServerTypePop3}, KillCase{"imap", ServerTypeImap}),
                         testsupport::ByLabel());
