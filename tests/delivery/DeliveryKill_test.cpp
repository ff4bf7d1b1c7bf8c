// Delivering processes killed (SIGKILL) at random points of their work, then one run that ends
// on its own: every mail is then delivered (the sink recorded it) or still queued as
// "<ID>.mail", none is lost, and no mail is ".send" that the sink did not take. A mail killed
// between the server's 250 and its rename may arrive twice; that is the price of never losing one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "delivery/DeliveryHarness.h"
#include "peers/SmtpSink.h"
#include "platform/TempFile.h"
#include "testsupport/TempDir.h"
#include "testsupport/WorkKiller.h"

using testsupport::SmtpSink;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

constexpr int kMails = 40;
// Each kill falls inside the work, so a dozen spread over the mails suffice.
constexpr int kKills = 12;

std::string IdOf(int i)
{
    char id[33];
    std::snprintf(id, sizeof id, "%032X", i + 1);
    return id;
}

std::string SubjectOf(int i) { return "Subject: kill " + std::to_string(i) + "\r\n"; }

// Some mails are large enough that a kill lands inside their transfer more often than not;
// every third one carries an attachment the extraction takes out.
std::string MailOf(int i)
{
    const size_t bodyBytes = (i % 4 == 0) ? 300 * 1024 : 2 * 1024;
    std::string body;
    while (body.size() < bodyBytes)
        body += "mail " + std::to_string(i) + " line of text for the body.\r\n.\r\n";
    const std::string head = "From: anna@example.test\r\nTo: inbox@example.test\r\n" + SubjectOf(i);
    if (i % 3 != 0)
        return head + "Content-Type: text/plain\r\n\r\n" + body;
    return head + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"KB\"\r\n\r\n--KB\r\n"
                  "Content-Type: text/plain\r\n\r\n" + body +
           "--KB\r\nContent-Type: application/octet-stream; name=\"run.exe\"\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=\"run.exe\"\r\n\r\nTVpQAAIAAAAEAA8A//8AALgAAAA=\r\n--KB--\r\n";
}

bool Arrived(const std::vector<testsupport::RecordedMail>& mails, int i, bool extracted)
{
    for (const auto& mail : mails) {
        if (!extracted && mail.content == MailOf(i))
            return true;
        // A secured copy differs from the stored mail: it is known by its subject and no longer
        // carries the blocked attachment.
        if (extracted && mail.content.find(SubjectOf(i)) != std::string::npos &&
            mail.content.find("TVpQAAIAAAAEAA8A") == std::string::npos)
            return true;
    }
    return false;
}

pid_t StartDriver(const std::string& folder, int port, bool extract)
{
    const std::string portText = std::to_string(port);
    const pid_t pid = fork();
    if (pid == 0) {
        execl(DELIVERY_KILL_DRIVER, DELIVERY_KILL_DRIVER, folder.c_str(), portText.c_str(), extract ? "extract" : "plain",
              static_cast<char*>(nullptr));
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

class KilledDelivery : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(KilledDelivery, NoMailIsLostWhereverTheProcessDies)
{
    const bool extract = GetParam();
    SmtpSink sink;
    TempDir data;
    const std::string dataFolder = data.Path().string() + "/";
    {
        DeliveryHarness harness(dataFolder);
        for (int i = 0; i < kMails; ++i)
            harness.Spool(IdOf(i), MailOf(i));
    }
    const fs::path spool = data.Path() / "sales";
    const auto stillQueued = [&spool] {
        size_t count = 0;
        for (int i = 0; i < kMails; ++i)
            count += fs::exists(spool / (IdOf(i) + ".mail")) ? 1 : 0;
        return count;
    };

    testsupport::WorkKiller killer({[&sink] { return sink.MailCount(); }, stillQueued, 2 * kMails / kKills});
    for (int round = 0; round < kKills && stillQueued() > 0; ++round)
        killer.KillOneRun([&] { return StartDriver(dataFolder, sink.Port(), extract); });
    // The kills fell inside the work: each run was killed after the sink took a mail from it,
    // with mails still queued.
    EXPECT_GT(killer.KillsInsideTheWork(), 0) << killer.Summary();
    std::cout << killer.Summary() << "\n";
    const int status = WaitFor(StartDriver(dataFolder, sink.Port(), extract));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "clean run status " << status;

    const auto arrived = sink.Mails();
    for (int i = 0; i < kMails; ++i) {
        const bool queued = fs::exists(spool / (IdOf(i) + ".mail"));
        const bool sent = fs::exists(spool / (IdOf(i) + ".send"));
        const bool delivered = Arrived(arrived, i, extract && i % 3 == 0);
        EXPECT_TRUE(queued != sent) << "mail " << i << " queued " << queued << " sent " << sent;
        EXPECT_TRUE(!sent || delivered) << "mail " << i << " is .send but never arrived";
        EXPECT_TRUE(sent) << "mail " << i << " still queued after the clean run";
        // A kill between the two renames after the 250 leaves the secured copy as
        // "_secured.mail" beside the original's ".send"; either name shows it went out secured.
        if (extract && i % 3 == 0) {
            EXPECT_TRUE(fs::exists(spool / (IdOf(i) + "_secured.send")) || fs::exists(spool / (IdOf(i) + "_secured.mail")))
                << "mail " << i << " went out unsecured";
        }
    }
    // Besides the mails: the secured copies that went out (".send"), a secured copy whose mail
    // was renamed just before a kill ("_secured.mail", never delivered on its own), the
    // extracted attachments, and temporary files of a pass killed while writing (no mail name;
    // the next receive run of the account removes them).
    for (const auto& entry : fs::directory_iterator(spool)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(entry.path().extension() == ".mail" || entry.path().extension() == ".send" ||
                    name == "Attachments" || platform::IsTempFileName(name))
            << "left behind: " << name;
    }
    EXPECT_FALSE(fs::exists(spool / "BadEmails"));
}

INSTANTIATE_TEST_SUITE_P(Extraction, KilledDelivery, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& testCase) {
                             return std::string(testCase.param ? "WithAttachmentExtraction" : "Plain");
                         });
