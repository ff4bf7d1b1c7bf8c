// What a support report carries, gathered from a real data folder: exactly the files of its
// table (settings, the statistics marker, the records, the daily logs), never a mail, an
// attachment, a crash report or another file; a file that is no regular file, cannot be read,
// is too large or does not parse left out and named while the others go; the daily logs newest
// first within the ZIP's limit; the passwords of every settings file and backup masked in all
// that goes.
#include "support/SupportReportContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "archive/ArchiveTestFiles.h"
#include "config/CMasterConfig.h"
#include "support/ReportFiles.h"
#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"
#include "util/CUtility.h"

using support::ReportFileKind;
using support::SupportReportContents;

namespace fs = std::filesystem;

namespace {

const std::string kBackupPassword = "old-smtp-Pass-5";

class SupportReportContentsTest : public ::testing::Test {
protected:
    SupportReportContentsTest()
    {
        m_config.m_strDataFolder = m_data.Folder();
        EXPECT_TRUE(m_config.AddAccount("sales").Ok());
    }

    fs::path Data(const std::string& name) const { return m_data.Path() / name; }
    fs::path Log(const std::string& name) const { return Data("Logs/" + name); }

    fs::path Write(const fs::path& path, const std::string& text) const
    {
        fs::create_directories(path.parent_path());
        testsupport::WriteFileText(path, text);
        return path;
    }

    // The program's own files, one of each row of the table.
    std::vector<fs::path> WriteTableFiles() const
    {
        return {
            Write(Data("TelmoraSorvane.xml"), "<sorvan><TaskPassword>dGFzaw==</TaskPassword></sorvan>"),
            Write(Data("TelmoraSorvaneRss.xml"), "<RSSFeeds/>"),
            Write(Data("TelmoraSpamLists.xml"), "<SpamLists/>"),
            Write(Data("TelmoraScheduledDeleting.xml"), "<ScheduledDeleting/>"),
            Write(Data("TelmoraSorvane_backup_2026-03-02_10-00-00.xml"), "<sorvan/>"),
            Write(m_program.Path() / "zanticfg.xml", "<sorvan><smtphost>mail.example.test</smtphost></sorvan>"),
            Write(Data("TelmoraStatisticsDatabase.txt"), "/var/lib/sorvane.db\n"),
            Write(Data("sales/.uidvalidity"), "17\n0\n"),
            Write(Data("sales/.pending-deletions"), "0123456789ABCDEF0123456789ABCDEF\n"),
            Write(Log("Sorvane_2026-03-10.log"), "transfer\n"),
            Write(Log("sorvanereceive_2026-03-10.log"), "received\n"),
            Write(Log("sorvanesend_2026-03-10.log"), "sent\n"),
            Write(Log("sorvanesend_2026-03-09.log"), "sent before\n"),
        };
    }

    SupportReportContents Gather(SupportReportContents::Limits limits = {}) const
    {
        return SupportReportContents::Gather(support::ReportSourcesOf(m_config, m_program.Folder()),
                                             support::PasswordMask::FromConfig(m_config), limits);
    }

    static std::vector<fs::path> Paths(const SupportReportContents& contents)
    {
        std::vector<fs::path> paths;
        for (const SupportReportContents::Entry& entry : contents.Entries())
            paths.push_back(entry.file.path);
        return paths;
    }

    static std::string LeftOutText(const SupportReportContents& contents)
    {
        std::string text;
        for (const std::string& line : contents.NotSentLines())
            text += line + "\n";
        return text;
    }

    testsupport::TempDir m_data;
    testsupport::TempDir m_program;
    CMasterConfig m_config;
};

TEST_F(SupportReportContentsTest, TakesTheTableFilesInOrderAndNoMailAttachmentOrCrashReport)
{
    const std::vector<fs::path> expected = WriteTableFiles();
    Write(Data("TelmoraSorvane_backup_2026-03-01_10-00-00.xml"), "<sorvan/>");  // not the newest
    Write(Data("sales/4711.mail"), "From: customer\r\n\r\nIBAN DE00\r\n");
    Write(Data("sales/4712.send"), "delivered");
    Write(Data("sales/Attachments/4711_customer-list.xml"), "<customers><iban>DE00</iban></customers>");
    Write(Data("sales/BadEmails/17.mail"), "bad mail");
    Write(Data("sales/catalog"), "an account file whose name ends in log");
    Write(Log("2026_03_10_14_30_00_000__sorvane10.exception"), "crash with a password");
    Write(Log("2026_03_10_14_30_00_000__sorvane10.dmp"), "core");
    Write(Log("notes.log"), "somebody's notes");
    Write(Data("Archives/2026_03.zip"), "old archive");
    Write(Data("TelmoraSorvane.xml.old"), "<sorvan/>");

    const SupportReportContents contents = Gather();

    EXPECT_EQ(Paths(contents), expected);
    EXPECT_TRUE(contents.LeftOut().empty()) << LeftOutText(contents);
    for (const SupportReportContents::Entry& entry : contents.Entries())
        EXPECT_EQ(entry.name, testsupport::EntryNameOf(entry.file.path));
}

TEST_F(SupportReportContentsTest, EachKindGoesAsTheReportTakesIt)
{
    m_config.m_accounts.back()->m_PWD = "Konto-Geheim-17";
    Write(Data("TelmoraSorvane.xml"), "<sorvan>\r\n  <TaskPassword>dGFzaw==</TaskPassword> <!-- kept -->\r\n</sorvan>");
    // The marker names a path; it goes as it is.
    Write(Data("TelmoraStatisticsDatabase.txt"), "/var/lib/Konto-Geheim-17/sorvane.db\n");
    Write(Log("sorvanereceive_2026-03-10.log"), "login with Konto-Geheim-17 and task\n");

    const SupportReportContents contents = Gather();

    ASSERT_EQ(contents.Entries().size(), 3u);
    EXPECT_EQ(contents.BytesThatGo(0).Value(), "<sorvan>\r\n  <TaskPassword>***</TaskPassword> <!-- kept -->\r\n</sorvan>");
    EXPECT_EQ(contents.BytesThatGo(1).Value(), "/var/lib/Konto-Geheim-17/sorvane.db\n");
    EXPECT_EQ(contents.BytesThatGo(2).Value(), "login with *** and ***\n");
}

// UTF-16 as 16-bit little-endian units with a byte-order mark.
std::string Utf16LittleEndian(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

// Fault guarded: the value mask reads UTF-8 only, so a feed link's password in a UTF-16 feed
// list went out in the clear. Such a file goes only where its text holds nothing to mask.
TEST_F(SupportReportContentsTest, AUtf16SettingsFileWithASecretOutsideItsPasswordFieldsIsLeftOut)
{
    std::vector<fs::path> expected = WriteTableFiles();
    Write(Data("TelmoraSorvaneRss.xml"),
          Utf16LittleEndian("<RSSFeeds><RSSLinks><Link>https://reader:Feed-Utf16-9@feeds.example.test/rss</Link>"
                            "</RSSLinks></RSSFeeds>"));
    const std::string spamLists = Utf16LittleEndian("<SpamLists/>");
    Write(Data("TelmoraSpamLists.xml"), spamLists);
    expected.erase(std::find(expected.begin(), expected.end(), Data("TelmoraSorvaneRss.xml")));

    const SupportReportContents contents = Gather();

    EXPECT_EQ(Paths(contents), expected);
    EXPECT_EQ(contents.NotSentLines(),
              std::vector<std::string>{Data("TelmoraSorvaneRss.xml").string() +
                                       " is UTF-16 and holds a secret outside its password fields"});
    const auto spam = std::find(expected.begin(), expected.end(), Data("TelmoraSpamLists.xml")) - expected.begin();
    EXPECT_EQ(contents.BytesThatGo(static_cast<size_t>(spam)).Value(), spamLists);
}

// Fault guarded: one log that could not be read refused the whole report, with its reason only
// in the receive log.
struct NotGoingCase {
    const char* label;
    std::function<void(const fs::path&)> put;
    const char* why;  // after the path
};

class SupportReportContentsNotGoingTest : public SupportReportContentsTest,
                                          public ::testing::WithParamInterface<NotGoingCase> {};

TEST_P(SupportReportContentsNotGoingTest, IsLeftOutAndNamedWhileTheOthersGo)
{
    const NotGoingCase& c = GetParam();
    std::vector<fs::path> expected = WriteTableFiles();
    for (const fs::path& path : {Data("TelmoraSpamLists.xml"), Log("sorvanesend_2026-03-10.log")}) {
        fs::remove(path);
        c.put(path);
        expected.erase(std::find(expected.begin(), expected.end(), path));
    }

    const SupportReportContents contents = Gather();

    EXPECT_EQ(Paths(contents), expected);
    EXPECT_EQ(contents.NotSentLines(),
              (std::vector<std::string>{Data("TelmoraSpamLists.xml").string() + c.why,
                                        Log("sorvanesend_2026-03-10.log").string() + c.why}));
}

NotGoingCase NotAFileCase(const testsupport::NotAFile& kind)
{
    // A link is refused as such, whatever it leads to.
    const bool link = kind.kind == testsupport::NotAFileKind::LinkToDevZero ||
                      kind.kind == testsupport::NotAFileKind::DanglingLink;
    return {kind.label, [kind](const fs::path& path) { testsupport::PutNotAFile(path, kind.kind); },
            link ? " is a link, not a regular file" : kind.reason};
}

const NotGoingCase kNotGoingCases[] = {
    NotAFileCase(testsupport::NotAFiles()[0]),
    NotAFileCase(testsupport::NotAFiles()[1]),
    NotAFileCase(testsupport::NotAFiles()[2]),
    NotAFileCase(testsupport::NotAFiles()[3]),
    // Fault guarded: the report followed a planted link to a customer's mail.
    {"LinkToACustomersMail",
     [](const fs::path& path) {
         testsupport::WriteFileText(path.string() + ".target", "<customer>IBAN DE00</customer>");
         fs::create_symlink(path.string() + ".target", path);
     },
     " is a link, not a regular file"},
    // A sparse file: its size is refused before a byte is read.
    {"LargerThan256MiB", [](const fs::path& path) {
         testsupport::WriteFileText(path, "");
         fs::resize_file(path, platform::kWholeFileCeiling + 1);
     },
     " is larger than 256 MiB"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, SupportReportContentsNotGoingTest, ::testing::ValuesIn(kNotGoingCases),
                         testsupport::ByLabel());

TEST_F(SupportReportContentsTest, NewestLogsGoFirstAndTheOlderOnesAreNamedOnceTheLimitIsReached)
{
    Write(Data("TelmoraSorvane.xml"), "<sorvan/>");
    // Incompressible logs of 20 KiB: two fit into 50 KiB with the settings file.
    const std::vector<std::string> days = {"2026-03-10", "2026-03-09", "2026-03-08", "2026-03-07"};
    for (const std::string& day : days)
        Write(Log("sorvanereceive_" + day + ".log"), testsupport::IncompressibleBytes(20 * 1024));
    // An older log small enough to fit still waits behind the ones before it.
    Write(Log("sorvanesend_2026-03-01.log"), "small");

    const SupportReportContents contents = Gather({.zipBytes = 50 * 1024});

    EXPECT_EQ(Paths(contents), (std::vector<fs::path>{Data("TelmoraSorvane.xml"),
                                                      Log("sorvanereceive_2026-03-10.log"),
                                                      Log("sorvanereceive_2026-03-09.log")}));
    const std::string why = " does not fit into the report's 51200 bytes";
    EXPECT_EQ(contents.NotSentLines(),
              (std::vector<std::string>{Log("sorvanereceive_2026-03-08.log").string() + why,
                                        Log("sorvanereceive_2026-03-07.log").string() + why,
                                        Log("sorvanesend_2026-03-01.log").string() + why}));
    EXPECT_LE(contents.EstimatedZipBytes(), 50u * 1024);
}

// Fault guarded: line 41 of a backup the program made of a configuration it could not parse
// (an unbalanced quote) went with `Pass="…"`, the Base64 of the old SMTP password.
TEST_F(SupportReportContentsTest, ASettingsFileThatDoesNotParseIsNamedAndItsPasswordsAreMaskedEverywhere)
{
    const std::string stored = CUtility::EncodeBase64Text(kBackupPassword);
    const fs::path backup = Write(Data("TelmoraSorvane_backup_2026-03-02_10-00-00.xml"),
                                  "<sorvan>\n<SMTPServers>\n<SMTPServer Name=\"main Host=\"smtp.example.test\"\n"
                                  "  Pass=\"" + stored + "\"/>\n</SMTPServers>\n</sorvan>\n");
    // An older backup is never sent, but its passwords may stand in older logs.
    Write(Data("TelmoraSorvaneRss_backup_2026-01-01_10-00-00.xml"),
          "<RSSFeeds><RSSLinks><Link>https://reader:Feed-Old-9@feeds.example.test/rss</Link></RSSLinks></RSSFeeds>");
    Write(Log("sorvanesend_2026-03-01.log"), "login for " + kBackupPassword + " failed; " + stored +
                                                 "; feed Feed-Old-9 refused\n");

    const SupportReportContents contents = Gather();

    ASSERT_EQ(Paths(contents), std::vector<fs::path>{Log("sorvanesend_2026-03-01.log")});
    EXPECT_EQ(contents.BytesThatGo(0).Value(), "login for *** failed; ***; feed *** refused\n");
    ASSERT_EQ(contents.NotSentLines().size(), 1u);
    const std::string line = contents.NotSentLines()[0];
    EXPECT_TRUE(line.starts_with(backup.string() + " is not well-formed XML: XML Error: ")) << line;
    EXPECT_NE(line.find("Line : 3; Char : "), std::string::npos) << line;
}

}  // namespace
