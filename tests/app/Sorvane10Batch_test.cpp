// The whole batch run of sorvane10, as cron or the systemd timer starts it: mails go from a real
// Dovecot mailbox through the spool to a real SMTP server, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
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
    apptest::WriteMailboxToSink(root, dovecot.Pop3Port(), sink.Port());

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

}  // namespace
