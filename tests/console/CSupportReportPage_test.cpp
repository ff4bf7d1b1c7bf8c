// The support report page: the checks of the typed texts, the files the report will carry
// shown with their passwords masked before sending, and real reports sent to the aiosmtpd
// sink: no password of the configuration reaches the attachment, a failed attempt can be
// repeated and so can one the server never confirmed, a sent report is not sent twice; and the
// report of a data folder as an admin has it: the program's own files byte for byte but for
// "***", no secret in any shape, no mail, no crash report, every file left out named, the
// page's list the ZIP's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "archive/ArchiveTestFiles.h"
#include "console/model/CSupportReportPage.h"
#include "peers/RunCommand.h"
#include "peers/SmtpSink.h"
#include "platform/StringTable.h"
#include "support/PlantedSecrets.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"
#include "util/CUtility.h"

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

// The entries of the ZIP a recorded mail carries, in their order, as Python's zipfile reads them
// after checking each one's CRC, and the mail's text part.
struct SentReport {
    std::vector<std::pair<std::string, std::string>> entries;  // in the ZIP's order
    std::string body;
};

SentReport TakeApart(const std::string& mail)
{
    testsupport::TempDir folder;
    const fs::path eml = folder.Path() / "mail.eml";
    const fs::path zip = folder.Path() / "report.zip";
    testsupport::WriteFileText(eml, mail);
    const std::string script =
        "import sys, email, zipfile\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
        "for part in m.walk():\n"
        "    if part.is_multipart(): continue\n"
        "    data = part.get_payload(decode=True)\n"
        "    if part.get_filename(): open(sys.argv[2], 'wb').write(data)\n"
        "    else: print('body ' + data.hex())\n"
        "z = zipfile.ZipFile(sys.argv[2])\n"
        "if z.testzip() is not None: sys.exit('bad entry')\n"
        "for i in z.infolist():\n"
        "    print(i.filename.encode().hex() + ' ' + z.read(i).hex())\n";
    const std::string output = testsupport::RunCommand({"/usr/bin/python3", "-c", script, eml.string(), zip.string()});
    SentReport report;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        const size_t blank = line.find(' ');
        if (line.starts_with("body "))
            report.body = testsupport::FromHex(line.substr(blank + 1));
        else
            report.entries.emplace_back(testsupport::FromHex(line.substr(0, blank)), testsupport::FromHex(line.substr(blank + 1)));
        start = end + 1;
    }
    return report;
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
    ASSERT_FALSE(files.empty()) << page.NotSentText();
    bool sawMainFile = false;
    for (int index = 0; index < static_cast<int>(files.size()); ++index) {
        const std::string text = page.MaskedFileText(index);
        EXPECT_FALSE(text.empty()) << files[static_cast<size_t>(index)];
        ExpectNoPassword(text, files[static_cast<size_t>(index)]);
        sawMainFile = sawMainFile ||
                      files[static_cast<size_t>(index)] == testsupport::EntryNameOf(fixture.dataFolder + "TelmoraSorvane.xml");
    }
    EXPECT_TRUE(sawMainFile);
    EXPECT_TRUE(sink.Mails().empty());  // looking sends nothing
}

// The preview shows the bytes that go as text: a log holding a line in the Windows code page
// beside UTF-8 ones shows both, and a settings file in UTF-16 shows its characters.
TEST_F(SupportReportPageTest, PreviewShowsEveryFileAsText)
{
    testsupport::WriteFileText(fs::path(fixture.dataFolder) / "Logs" / "sorvanerss_2026-03-10.log",
                               "gr\xC3\xBCn in UTF-8\ngr\xFCn in Windows-1252\n");
    static constexpr char kUtf16[] = "\xFF\xFE<\0x\0>\0\xE4\0<\0/\0x\0>\0";
    testsupport::WriteFileText(fs::path(fixture.dataFolder) / "TelmoraSpamLists.xml", std::string(kUtf16, sizeof kUtf16 - 1));
    CSupportReportPage page(fixture.config, fixture.dataFolder, prompt, context);
    page.InitialUpdate();
    const std::vector<std::string>& files = page.ReportFiles();
    const auto index = [&files](const std::string& path) {
        const auto at = std::find(files.begin(), files.end(), testsupport::EntryNameOf(path));
        return at == files.end() ? -1 : static_cast<int>(at - files.begin());
    };
    EXPECT_EQ(page.PreviewText(index(fixture.dataFolder + "Logs/sorvanerss_2026-03-10.log")),
              "gr\xC3\xBCn in UTF-8\ngr\xC3\xBCn in Windows-1252\n");
    EXPECT_EQ(page.PreviewText(index(fixture.dataFolder + "TelmoraSpamLists.xml")), "\xEF\xBB\xBF<x>\xC3\xA4</x>");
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
    const SentReport report = TakeApart(mails[0].content);
    EXPECT_FALSE(report.entries.empty());
    for (const auto& [name, content] : report.entries)
        ExpectNoPassword(content, name);

    EXPECT_FALSE(page.Send());  // no second report
    EXPECT_EQ(sink.Mails().size(), 1u);
}

TEST_F(SupportReportPageTest, ReportOfAnAdminsDataFolderCarriesTheProgramsFilesAndNoSecret)
{
    const std::string user = "anna";
    const std::string password = "Konto&<\"Gr\xC3\xBCn\\+ 17";
    const std::string legacySmtpPassword = "Legacy-Smtp-4";
    const std::string backupPassword = "Old-Smtp-Pw-2";
    const std::string token = "PLUS+sign+tok";
    const fs::path data = fixture.dataFolder;
    CMasterConfig& config = fixture.config;
    config.m_accounts.front()->m_UID = user;
    config.m_accounts.front()->m_PWD = password;
    kvRSSFramework::CFeedSource feed;
    feed.Link = "https://feeds.example.test/feed?Token=" + token;
    feed.Destination = "news@example.test";
    config.m_feeds.push_back(feed);
    ASSERT_TRUE(config.WriteMasterXml(CMasterConfig::FileContext{fixture.logging, "/opt/sorvane/"}).Ok());
    ASSERT_TRUE(config.SaveRSSXML(CMasterConfig::FileContext{fixture.logging, "/opt/sorvane/"}).Ok());
    const std::string mainFile = testsupport::ReadFileText(data / "TelmoraSorvane.xml");
    // The backup start-up made of a configuration whose quote before Host was lost.
    std::string backup = "<sorvan>\n<sorvaneVersion>10.0</sorvaneVersion>\n";
    for (int line = 3; line < 40; ++line)
        backup += "<Comment" + std::to_string(line) + "/>\n";
    backup += "<SMTPServers>\n<SMTPServer Name=\"main Host=\"smtp.example.test\" Port=\"25\"\n  Pass=\"" +
              CUtility::EncodeBase64Text(backupPassword) + "\" User=\"relay\"/>\n</SMTPServers>\n</sorvan>\n";
    testsupport::WriteFileText(data / "TelmoraSorvane_backup_2026-03-01_10-00-00.xml", backup);
    // The legacy file the program would read, beside the program.
    testsupport::TempDir program;
    context.programFolder = program.Folder();
    const std::string legacy = "<sorvan>\r\n  <smtphost>mail.example.test</smtphost>\r\n  <UseSMTPAuth on=\"true\" "
                               "smtpuser=\"relay\" smtppass=\"" + supporttest::Scrambled(legacySmtpPassword) +
                               "\"/>\r\n</sorvan>\r\n";
    testsupport::WriteFileText(program.Path() / "zanticfg.xml", legacy);
    // Logs holding every secret in every shape, and older logs past the report's limit.
    std::vector<supporttest::PlantedSecret> planted;
    // Each password with the user name its record gives it (a login's shapes carry both).
    const std::pair<std::string, std::string> logins[] = {
        {user, password}, {"relay", kSmtpPassword}, {"relay", legacySmtpPassword}, {"relay", backupPassword}};
    for (const auto& [loginUser, secret] : logins)
        for (supporttest::PlantedSecret& row : supporttest::ValueShapes(loginUser, secret))
            planted.push_back(std::move(row));
    for (std::vector<supporttest::PlantedSecret> more : {supporttest::PositionShapes(), supporttest::FeedTokenShapes(token)})
        planted.insert(planted.end(), more.begin(), more.end());
    testsupport::WriteFileText(data / "Logs" / "sorvanereceive_2026-03-10.log", supporttest::LogLines(planted));
    for (const char* day : {"1999-01-03", "1999-01-02", "1999-01-01"})
        testsupport::WriteFileText(data / "Logs" / ("sorvanesend_" + std::string(day) + ".log"),
                                   testsupport::IncompressibleBytes(100 * 1024));
    context.limits.zipBytes = 256 * 1024;
    // What must never go: a customer's mail, an attachment taken out of it, a crash report.
    fs::create_directories(data / "sales" / "Attachments");
    testsupport::WriteFileText(data / "sales" / "Attachments" / "4711_customer-list.xml",
                               "<customers><customer name=\"Erika Muster\" iban=\"DE89370400440532013000\"/></customers>");
    testsupport::WriteFileText(data / "sales" / "4711.mail", "Subject: order\r\n\r\nIBAN DE89370400440532013000\r\n");
    testsupport::WriteFileText(data / "Logs" / "2026_03_10_14_30_00_000__sorvane10.exception", "m_PWD = " + password);

    CSupportReportPage page(config, fixture.dataFolder, prompt, context);
    page.InitialUpdate();
    const std::vector<std::string> listed = page.ReportFiles();
    std::vector<std::string> previews;
    for (int index = 0; index < static_cast<int>(listed.size()); ++index)
        previews.push_back(page.MaskedFileText(index));
    EXPECT_NE(page.CrashReportNote().find((data / "Logs").string()), std::string::npos) << page.CrashReportNote();
    // The daily logs there are when the report is made (sending it writes a log of its own).
    std::vector<fs::path> dailyLogs;
    for (const auto& file : fs::directory_iterator(data / "Logs"))
        if (file.path().filename().string().starts_with("sorvane"))
            dailyLogs.push_back(file.path());
    Type(page);
    ASSERT_TRUE(page.Send()) << (prompt.shown.empty() ? "" : prompt.shown.back().text);
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const SentReport report = TakeApart(mails[0].content);

    // The page's list and its previews are the ZIP's entries and their bytes, before and after.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : report.entries)
        names.push_back(name);
    EXPECT_EQ(names, listed);
    EXPECT_EQ(page.ReportFiles(), names);
    for (size_t index = 0; index < std::min(previews.size(), report.entries.size()); ++index)
        EXPECT_EQ(previews[index], report.entries[index].second) << names[index];

    // The program's own files only, the settings byte for byte but for the passwords.
    const auto entry = [&report](const fs::path& path) {
        for (const auto& [name, bytes] : report.entries)
            if (name == testsupport::EntryNameOf(path))
                return std::optional<std::string>(bytes);
        return std::optional<std::string>();
    };
    std::string expectedMain = mainFile;
    for (const std::string& stored : {CUtility::EncodeBase64Text(password), CUtility::EncodeBase64Text(kSmtpPassword)})
        expectedMain.replace(expectedMain.find(stored), stored.size(), "***");
    EXPECT_EQ(entry(data / "TelmoraSorvane.xml"), expectedMain);
    std::string expectedLegacy = legacy;
    const std::string scrambled = supporttest::Scrambled(legacySmtpPassword);
    expectedLegacy.replace(expectedLegacy.find(scrambled), scrambled.size(), "***");
    EXPECT_EQ(entry(program.Path() / "zanticfg.xml"), expectedLegacy);
    EXPECT_EQ(entry(data / "TelmoraSorvane_backup_2026-03-01_10-00-00.xml"), std::nullopt);
    for (const auto& [name, bytes] : report.entries) {
        EXPECT_EQ(name.find("Attachments"), std::string::npos) << name;
        EXPECT_FALSE(name.ends_with(".mail") || name.ends_with(".exception")) << name;
        EXPECT_EQ(bytes.find("DE89370400440532013000"), std::string::npos) << name;
    }

    // No secret in any shape, in the ZIP or the text.
    for (const supporttest::PlantedSecret& row : planted) {
        SCOPED_TRACE(row.label);
        for (const auto& [name, bytes] : report.entries)
            EXPECT_EQ(bytes.find(row.secret), std::string::npos) << name;
        EXPECT_EQ(report.body.find(row.secret), std::string::npos);
    }

    // What was left out is named after the description: the broken backup with its line, the
    // logs past the limit; every daily log went or is named.
    const size_t notSent = report.body.find("\r\nNot sent:\r\n");
    ASSERT_NE(notSent, std::string::npos) << report.body;
    const std::string block = report.body.substr(notSent);
    EXPECT_NE(block.find((data / "TelmoraSorvane_backup_2026-03-01_10-00-00.xml").string() +
                         " is not well-formed XML: XML Error: "),
              std::string::npos) << block;
    EXPECT_NE(block.find("Source = Line : 41; Char : "), std::string::npos) << block;
    for (const fs::path& log : dailyLogs) {
        const bool went = entry(log).has_value();
        const bool named = block.find(log.string() + " does not fit into the report's 262144 bytes") != std::string::npos;
        EXPECT_TRUE(went != named) << log;
    }
    EXPECT_FALSE(entry(data / "Logs" / "sorvanesend_1999-01-01.log").has_value());
    for (const std::string& line : page.NotSent())
        EXPECT_NE(block.find(line), std::string::npos) << line;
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
