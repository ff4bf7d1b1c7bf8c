// The whole batch run of sorvane10, as cron or the systemd timer starts it: mails go from a real
// Dovecot mailbox through the spool to a real SMTP server, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/Pop3StallScripts.h"
#include "peers/SmtpSink.h"
#include "platform/LogLine.h"
#include "support/MailFixtures.h"

namespace {

using apptest::ProcessResult;
using apptest::SorvaneRoot;

TEST(BatchRun, ReceivesAndDeliversEveryMailByteExact)
{
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    testsupport::SmtpSink sink;
    std::vector<std::string> sent;
    for (const MailFixture& fixture : MailFixtures()) {
        dovecot.DropMail("sales", fixture.bytes);
        sent.push_back(fixture.bytes);
    }

    SorvaneRoot root;
    root.WriteSalesToSinkConfiguration(ServerTypePop3, dovecot.Pop3Port(), sink.Port());

    const ProcessResult run = root.Run({});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(dovecot.MailCount("sales"), 0u);
    std::vector<std::string> delivered;
    for (const testsupport::RecordedMail& mail : sink.Mails()) {
        EXPECT_EQ(mail.recipients, std::vector<std::string>{"inbox@example.test"});
        delivered.push_back(mail.content);
    }
    std::vector<std::string> spooled;
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder() + "sales")) {
        EXPECT_EQ(entry.path().extension(), ".send") << entry.path();
        spooled.push_back(apptest::ReadAll(entry.path()));
    }
    std::sort(sent.begin(), sent.end());
    std::sort(delivered.begin(), delivered.end());
    std::sort(spooled.begin(), spooled.end());
    EXPECT_TRUE(delivered == sent) << delivered.size() << " delivered of " << sent.size();
    EXPECT_TRUE(spooled == sent) << spooled.size() << " spooled of " << sent.size();

    const std::string receiveLog = root.LogText(LogKindReceive);
    EXPECT_NE(receiveLog.find("Receiving Mails of Account: sales"), std::string::npos);
    EXPECT_EQ(root.LogText(LogKindSend).find("SMTP Server list empty"), std::string::npos);

    // A second run finds nothing to do and still ends 0.
    const ProcessResult again = root.Run({});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(sink.Mails().size(), sent.size());
}

// A POP3 server that stalls in the middle of the third RETR: the first run delivers mails 1 and
// 2 and ends its log with the failure; the next run deletes them on the server without fetching
// them again and delivers mail 3. The SMTP server gets each mail once.
TEST(BatchRun, ServerStallingInTheThirdFetchGetsEveryMailDeliveredOnce)
{
    testsupport::SmtpSink sink;
    const std::vector<std::string> mails = {KillTestMail(1, 0), KillTestMail(2, 0), KillTestMail(3, 0)};
    SorvaneRoot root;
    {
        testsupport::ScriptedPeer stalling(testsupport::Pop3StallingInThirdFetch(mails));
        root.WriteSalesToSinkConfiguration(ServerTypePop3, stalling.Port(), sink.Port(), 1);
        const ProcessResult run = root.Run({});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const std::string firstLog = root.LogText(LogKindReceive);
    EXPECT_NE(firstLog.find("account sales: pulling was not completed: "), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("Pulling was completed successfully."), std::string::npos) << firstLog;

    testsupport::ScriptedPeer next(testsupport::Pop3AfterTheStall(mails));
    root.WriteSalesToSinkConfiguration(ServerTypePop3, next.Port(), sink.Port(), 1);
    const ProcessResult again = root.Run({});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::vector<std::string> sent = next.ReceivedLines();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), testsupport::Pop3CommandsAfterTheStall());

    std::vector<std::string> delivered;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        delivered.push_back(mail.content);
    std::sort(delivered.begin(), delivered.end());
    std::vector<std::string> expected = mails;
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(delivered == expected) << delivered.size() << " mails delivered of " << expected.size();
}

}  // namespace
