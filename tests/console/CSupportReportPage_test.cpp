// The support report page: the checks of the typed texts, the files the report will carry
// shown with their passwords masked before sending, and real reports sent to the aiosmtpd
// sink: no password of the configuration reaches the attachment, a failed attempt can be
// repeated and so can one the server never confirmed, a sent report is not sent twice.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "archive/ArchiveTestFiles.h"
#include "console/model/CSupportReportPage.h"
#include "peers/RunCommand.h"
#include "peers/SmtpSink.h"
#include "platform/StringTable.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

const char* const kAccountPassword = "Konto-Geheim-17";
const char* const kSmtpPassword = "smtp&<Pass>9";

struct CheckCase {
    const char* label;
    const char* sender;
    const char* errorTime;
    const char* description;
    int message;  // 0: every check passes
};

class SupportReportCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SupportReportCheckTest, FirstFailingCheck)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(SupportReportCheck(c.sender, c.errorTime, c.description).value_or(0), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SupportReportCheckTest,
    ::testing::Values(CheckCase{"Complete", "anna@example.test", "today", "it hangs", 0},
                      CheckCase{"NoSender", "", "today", "it hangs", 143},
                      CheckCase{"InvalidSender", "anna", "today", "it hangs", 143},
                      CheckCase{"SenderCheckedFirst", "anna", "", "", 143},
                      CheckCase{"TwoSenders", "anna@example.test;bob@example.test", "today", "it hangs", 0},
                      // The sender becomes the mail's From: a line break would add a header.
                      CheckCase{"SenderWithHeaderBreak", "anna@example.test\r\nBcc: eve@example.test", "today",
                                "it hangs", 143},
                      CheckCase{"NoErrorTime", "anna@example.test", "", "it hangs", 144},
                      CheckCase{"BlankErrorTimeCounts", "anna@example.test", "  ", "it hangs", 0},
                      CheckCase{"NoDescription", "anna@example.test", "today", "", 145},
                      CheckCase{"BlankDescriptionCounts", "anna@example.test", "today", " ", 0}),
    testsupport::ByLabel());

// The ZIP attached to a recorded mail, saved to `zip`.
void SaveAttachment(const std::string& mail, const fs::path& zip)
{
    testsupport::TempDir folder;
    const fs::path eml = folder.Path() / "mail.eml";
    testsupport::WriteFileText(eml, mail);
    const std::string script =
        "import sys, email\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
        "for part in m.walk():\n"
        "    if part.get_filename():\n"
        "        open(sys.argv[2], 'wb').write(part.get_payload(decode=True))\n";
    (void)testsupport::RunCommand({"/usr/bin/python3", "-c", script, eml.string(), zip.string()});
}

class SupportReportPageTest : public ::testing::Test {
protected:
    SupportReportPageTest()
    {
        CMasterConfig& config = fixture.config;
        config.AddAccount("sales").Value()->m_PWD = kAccountPassword;
        UseServer(sink.Port());
        EXPECT_TRUE(config.WriteMasterXml(CMasterConfig::FileContext{fixture.logging, "/opt/sorvane/"}).Ok());
        fixture.logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, std::string("PASS ") + kAccountPassword);
        context.log = &fixture.logging;
        context.productTitle = "Telmora Sorvane 10.0.0.1100";
        context.timeout = std::chrono::seconds(10);
    }
    // The only, default server at 127.0.0.1:`port`, with a password the sink never asks for.
    void UseServer(int port)
    {
        fixture.config.m_smtpServers.clear();
        fixture.config.m_smtpServers.emplace_back("main", "127.0.0.1", port, "postmaster@example.test",
                                                        SmtpAuthNone, "relay", kSmtpPassword, 0, 1, 1, 1, 0, 1, 1);
    }
    void Type(CSupportReportPage& page)
    {
        page.SetErrorTime("this morning");
        page.SetDescription("Mails hang.");
    }
    static void ExpectNoPassword(const std::string& text, const std::string& where)
    {
        for (const char* password : {kAccountPassword, kSmtpPassword})
            EXPECT_EQ(text.find(password), std::string::npos) << password << " in " << where;
    }

    consoletest::PageFixture fixture;
    testsupport::SmtpSink sink;
    consoletest::ScriptedPrompt prompt;
    support::SupportContext context;
};

TEST_F(SupportReportPageTest, ShowsTheReportFilesMaskedBeforeSending)
{
    CSupportReportPage page(fixture.config, fixture.dataFolder, prompt, context);
    page.InitialUpdate();
    EXPECT_EQ(page.SupportId().size(), 36u);
    EXPECT_EQ(page.Sender(), "postmaster@example.test");
    const std::vector<std::string>& files = page.ReportFiles();
    ASSERT_FALSE(files.empty()) << page.ReportFilesError();
    bool sawMainFile = false;
    for (int index = 0; index < static_cast<int>(files.size()); ++index) {
        const std::string text = page.MaskedFileText(index);
        EXPECT_FALSE(text.empty()) << files[static_cast<size_t>(index)];
        ExpectNoPassword(text, files[static_cast<size_t>(index)]);
        sawMainFile = sawMainFile || files[static_cast<size_t>(index)] == "TelmoraSorvane.xml";
    }
    EXPECT_TRUE(sawMainFile);
    EXPECT_TRUE(sink.Mails().empty());  // looking sends nothing
}

TEST_F(SupportReportPageTest, WithoutADefaultServerTheSenderStartsEmpty)
{
    fixture.config.m_smtpServers.clear();
    CSupportReportPage page(fixture.config, fixture.dataFolder, prompt, context);
    page.InitialUpdate();
    EXPECT_EQ(page.Sender(), "");
    EXPECT_FALSE(page.Send());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, platform::LoadString(143));
}

TEST_F(SupportReportPageTest, SendsOnceWithoutPasswordsInTheAttachment)
{
    CSupportReportPage page(fixture.config, fixture.dataFolder, prompt, context);
    page.InitialUpdate();
    EXPECT_FALSE(page.Send());  // no error time yet
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, platform::LoadString(144));
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Exclamation);

    Type(page);
    ASSERT_TRUE(page.Send());
    EXPECT_FALSE(page.CanSend());
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    ExpectNoPassword(mails[0].content, "the mail");
    testsupport::TempDir folder;
    SaveAttachment(mails[0].content, folder.Path() / "report.zip");
    const auto entries = testsupport::ReadZipEntries(folder.Path() / "report.zip");
    EXPECT_FALSE(entries.empty());
    for (const auto& [name, content] : entries)
        ExpectNoPassword(content, name);

    EXPECT_FALSE(page.Send());  // no second report
    EXPECT_EQ(sink.Mails().size(), 1u);
}

TEST_F(SupportReportPageTest, FailedSendingCanBeRepeated)
{
    testsupport::SmtpSinkOptions refuseData;
    refuseData.dataReply = "554 5.7.1 not now";
    testsupport::SmtpSink refusing(refuseData);
    UseServer(refusing.Port());
    CSupportReportPage page(fixture.config, fixture.dataFolder, prompt, context);
    page.InitialUpdate();
    Type(page);
    EXPECT_FALSE(page.Send());
    EXPECT_TRUE(page.CanSend());
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().icon, PromptIcon::Error);
    const std::string id = page.SupportId();

    UseServer(sink.Port());
    EXPECT_TRUE(page.Send());
    EXPECT_EQ(sink.Mails().size(), 1u);
    EXPECT_EQ(page.SupportId(), id);
}

// A server that took the whole report and never answered it: the box says it may have arrived
// and that sending it again may give a second copy under the same support id; Send stays open.
TEST_F(SupportReportPageTest, ReportNotConfirmedMayBeSentAgainUnderTheSameId)
{
    testsupport::SmtpSinkOptions silentAfterData;
    silentAfterData.dataReply = "stall";
    testsupport::SmtpSink silent(silentAfterData);
    UseServer(silent.Port());
    context.timeout = std::chrono::seconds(5);
    CSupportReportPage page(fixture.config, fixture.dataFolder, prompt, context);
    page.InitialUpdate();
    Type(page);

    EXPECT_FALSE(page.Send());
    EXPECT_TRUE(page.CanSend());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, platform::LoadString(2870) + "\r\n" + platform::LoadString(2871) + " " + page.SupportId());
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Exclamation);

    UseServer(sink.Port());
    EXPECT_TRUE(page.Send());
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].content.find("SupportID: " + page.SupportId()), std::string::npos);
}

}  // namespace
