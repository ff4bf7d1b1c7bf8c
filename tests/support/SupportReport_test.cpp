// Support reports sent for real: to the aiosmtpd sink (directly or through the support
// domain's mail exchanger from a scripted DNS server, or with a size limit smaller than the
// report) and to a scripted peer that refuses QUIT. The mail is taken apart with Python's email
// module and the ZIP read back with zipfile, so what is checked is what the support team would
// get: the program's settings files and daily logs, the files left out named after the
// description, and no password in any shape a log may show it in.
#include "support/SupportReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "archive/ArchiveTestFiles.h"
#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "peers/DnsResponder.h"
#include "peers/RunCommand.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "platform/StringTable.h"
#include "support/DefaultSmtpServer.h"
#include "support/PlantedSecrets.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"
#include "util/CUtility.h"
#include "util/Text.h"

using support::SupportReportOutcome;
using support::SupportReportRequest;
using testsupport::EntryNameOf;
using supporttest::PlantedSecret;
using testsupport::ScriptedPeer;
using testsupport::SmtpSink;
using testsupport::SmtpSinkOptions;

namespace {

const char* const kAccountPassword = "Konto-Geheim-17";
const char* const kSmtpPassword = "smtp&<Pass>9";
const char* const kTaskPassword = "Task-Secret-42";
const char* const kDirectoryPassword = "ldap-bind-secret";
const char* const kSqlPassword = "sql-Secret-5";
const char* const kFeedPassword = "feed-Secret-8";
const char* const kFeedLink = "https://reader:feed-Secret-8@feeds.example.test/private";
// A link the configuration does not know (from a list edited by hand, say) is masked all the same.
const char* const kOtherFeedLink = "http://someone:unknown-Secret-3@old.example.test/rss";
const char* const kTitle = "Telmora Sorvane 10.0.0.1100";
const char* const kZipName = "Sorvane_Support_2026_03_10.zip";

// The parts of a recorded mail as Python's email module reads them.
struct ReceivedReport {
    std::string subject;
    std::string xMailer;
    std::string body;  // the decoded text part
    std::string attachmentName;
    std::map<std::string, std::string> zipEntries;
};

ReceivedReport TakeApart(const std::string& content)
{
    testsupport::TempDir folder;
    const auto mailPath = folder.Path() / "mail.eml";
    const auto zipPath = folder.Path() / "attachment.zip";
    testsupport::WriteFileText(mailPath, content);
    const std::string script =
        "import sys, email, email.header\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
        "h = lambda s: s.encode('utf-8').hex()\n"
        "print('subject', h(str(email.header.make_header(email.header.decode_header(m['Subject'])))))\n"
        "print('xmailer', h(str(m['X-Mailer'])))\n"
        "for part in m.walk():\n"
        "    if part.is_multipart(): continue\n"
        "    data = part.get_payload(decode=True)\n"
        "    if part.get_filename():\n"
        "        open(sys.argv[2], 'wb').write(data)\n"
        "        print('attachment', h(part.get_filename()))\n"
        "    else:\n"
        "        print('body', data.hex())\n";
    const std::string output =
        testsupport::RunCommand({"/usr/bin/python3", "-c", script, mailPath.string(), zipPath.string()});
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        const size_t blank = line.find(' ');
        fields[line.substr(0, blank)] = testsupport::FromHex(line.substr(blank + 1));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    ReceivedReport report{fields["subject"], fields["xmailer"], fields["body"], fields["attachment"], {}};
    if (std::filesystem::exists(zipPath))
        report.zipEntries = testsupport::ReadZipEntries(zipPath);
    return report;
}

SupportReportRequest TypedRequest()
{
    return {"SR-4711", "Anna Admin <anna@example.test>", "10.03.2026 09:15", "Mails hang.\nSince Monday\r\nagain."};
}

class SupportReportTest : public ::testing::Test {
protected:
    SupportReportTest() : m_clock(platform::MakeLocalTime(2026, 3, 10, 14, 30, 0))
    {
        LogSettings settings;
        settings.dataFolder = m_data.Folder();
        settings.LogLevel = 4;
        m_log.Configure(settings);
        m_config.m_strDataFolder = m_data.Folder();
        auto account = m_config.AddAccount("sales");
        EXPECT_TRUE(account.Ok());
        account.Value()->m_PWD = kAccountPassword;
        m_config.TaskPassword = kTaskPassword;
        m_config.SqlServerPassword = kSqlPassword;
        kvRSSFramework::CFeedSource feed;
        feed.Link = kFeedLink;
        feed.Destination = "news@example.test";
        feed.RefreshRate = 1;
        m_config.m_feeds.push_back(feed);
        m_context.log = &m_log;
        m_context.productTitle = kTitle;
        m_context.clock = &m_clock;
        m_context.timeout = std::chrono::seconds(10);
    }

    // The default server at `host:port`, with a password the sink never asks for.
    void UseDefaultServer(const std::string& host, int port)
    {
        CSMTPConfig server = supporttest::DefaultSmtpServer(host, port);
        server.User = "relay";
        server.Pass = kSmtpPassword;
        m_config.m_smtpServers.push_back(server);
    }

    // A data folder as the program leaves it: the configuration files written by the
    // configuration itself, holding every kind of secret, logs that carry passwords, a backup,
    // and files a report must not take.
    void FillDataFolder()
    {
        ASSERT_TRUE(m_config.WriteMasterXml(CMasterConfig::FileContext{m_log, "/opt/sorvane/"}).Ok());
        ASSERT_TRUE(m_config.SaveRSSXML(CMasterConfig::FileContext{m_log, "/opt/sorvane/"}).Ok());
        m_log.WriteOldLogEntry(LogLevelNormal, LogKindRss, std::string("read ") + kFeedLink + " and " + kOtherFeedLink);
        m_log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, std::string("PASS ") + kAccountPassword);
        m_log.WriteOldLogEntry(LogLevelNormal, LogKindSend,
                               "AUTH " + CUtility::EncodeBase64Text(kSmtpPassword) + " / " + kSmtpPassword);
        m_log.WriteOldLogEntry(LogLevelNormal, LogKindAdmin, std::string("bind with ") + kDirectoryPassword);
        Write("TelmoraSorvane_backup_2026-03-01_10-00-00.xml",
              "<sorvan><Account><pwd>" + CUtility::EncodeBase64Text("old-account-pass") + "</pwd></Account>");
        Write("sales/catalog", "an account file whose name ends in log");
        Write("sales/4711.send", std::string("delivered mail ") + kAccountPassword);
        Write("sales/BadEmails/17.mail", "bad mail");
        Write("Archives/2026_03.zip", "old archive");
    }

    void Write(const std::string& name, const std::string& text)
    {
        const auto path = m_data.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFileText(path, text);
    }

    // The entry names the ZIP must hold: the settings files the configuration wrote and the
    // daily logs (the only files of the Logs folder here).
    std::set<std::string> ExpectedEntries() const
    {
        std::set<std::string> names = {EntryNameOf(m_data.Path() / "TelmoraSorvane.xml"),
                                       EntryNameOf(m_data.Path() / "TelmoraSorvaneRss.xml")};
        for (const auto& entry : std::filesystem::directory_iterator(m_data.Path() / "Logs"))
            names.insert(EntryNameOf(entry.path()));
        return names;
    }

    std::filesystem::path BrokenBackup() const
    {
        return m_data.Path() / "TelmoraSorvane_backup_2026-03-01_10-00-00.xml";
    }

    SupportReportOutcome Send(const SupportReportRequest& request = TypedRequest())
    {
        return support::SendSupportReport(m_config, m_context, request, {kDirectoryPassword});
    }

    // No report ZIP and no masked copy is left in the data folder.
    void ExpectNothingLeftBehind() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_data.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with("Sorvane_Support_")) << "left behind: " << entry.path();
            EXPECT_FALSE(name.starts_with(".~sorvane-tmp.")) << "left behind: " << entry.path();
        }
    }

    std::string LogText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_data.Path() / "Logs"))
            text += testsupport::ReadFileText(entry.path());
        return text;
    }

    testsupport::TempDir m_data;
    platform::FixedClock m_clock;
    CLogging m_log;
    CMasterConfig m_config;
    support::SupportContext m_context;
};

TEST_F(SupportReportTest, ReportReachesTheSupportAddressWithTheProgramsFilesAndNoPassword)
{
    SmtpSink sink;
    UseDefaultServer("localhost", sink.Port());
    FillDataFolder();
    const std::set<std::string> expected = ExpectedEntries();

    const SupportReportOutcome outcome = Send();

    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.message, "Support Report archive was created.\r\nE-Mail was sent to: " +
                                   std::string(support::kSupportAddress));
    EXPECT_EQ(std::set<std::string>(outcome.files.begin(), outcome.files.end()), expected);
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].mailFrom, "anna@example.test");
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{support::kSupportAddress});

    const ReceivedReport report = TakeApart(mails[0].content);
    EXPECT_EQ(report.subject, "Sorvane Support Report");
    EXPECT_EQ(report.xMailer, std::string("Telmora Telmora Sorvane 10 Version: ") + kTitle);
    // The backup of a configuration that did not parse is named with the parser's reason after
    // the description. The line end after the text belongs to the MIME framing of the part.
    const std::string notSent = "\r\n\r\nNot sent:\r\n" + BrokenBackup().string() + " is not well-formed XML: XML Error: ";
    EXPECT_TRUE(report.body.starts_with("\r\nSupportID: SR-4711\r\n\r\nVersion: Telmora Sorvane 10.0.0.1100\r\n\r\n"
                                        "Datum & Zeit des Fehlers: 10.03.2026 09:15\r\n\r\nFehlerbeschreibung:\r\n\r\n"
                                        "Mails hang.\r\nSince Monday\r\nagain." + notSent))
        << report.body;
    EXPECT_NE(report.body.find("Source = Line : 1; Char : "), std::string::npos) << report.body;
    ASSERT_EQ(outcome.notSent.size(), 1u);
    EXPECT_TRUE(outcome.notSent[0].starts_with(BrokenBackup().string() + " is not well-formed XML: ")) << outcome.notSent[0];
    EXPECT_EQ(report.attachmentName, kZipName);
    std::set<std::string> names;
    for (const auto& [name, bytes] : report.zipEntries) {
        names.insert(name);
        for (const std::string secret : {kAccountPassword, kSmtpPassword, kTaskPassword, kDirectoryPassword,
                                         kSqlPassword, kFeedPassword, "unknown-Secret-3"}) {
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << name;
            EXPECT_EQ(bytes.find(CUtility::EncodeBase64Text(secret)), std::string::npos)
                << "Base64 of " << secret << " in " << name;
        }
        EXPECT_EQ(bytes.find("b2xkLWFjY291bnQtcGFzcw"), std::string::npos) << "backup's password in " << name;
    }
    EXPECT_EQ(names, expected);
    // The copies are masked, not emptied: the log lines and the configuration are all there.
    const std::string receiveLog = EntryNameOf(m_data.Path() / "Logs" / CLogging::LogFileName(LogKindReceive,
                                                   platform::FormatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d")));
    ASSERT_TRUE(report.zipEntries.count(receiveLog)) << receiveLog;
    EXPECT_NE(report.zipEntries.at(receiveLog).find("PASS ***"), std::string::npos);
    const std::string mainFile = report.zipEntries.at(EntryNameOf(m_data.Path() / "TelmoraSorvane.xml"));
    EXPECT_NE(mainFile.find("<pwd>***</pwd>"), std::string::npos) << mainFile;
    EXPECT_NE(mainFile.find("Pass=\"***\""), std::string::npos) << mainFile;
    const std::string feeds = report.zipEntries.at(EntryNameOf(m_data.Path() / "TelmoraSorvaneRss.xml"));
    EXPECT_NE(feeds.find("https://reader:***@feeds.example.test/private"), std::string::npos) << feeds;
    // An account's file is no file of the program's, whatever its name ends in.
    EXPECT_EQ(report.zipEntries.count(EntryNameOf(m_data.Path() / "sales/catalog")), 0u);

    ExpectNothingLeftBehind();
    const std::string log = LogText();
    EXPECT_NE(log.find("Support Report archive was created. " + (m_data.Path() / kZipName).string()), std::string::npos);
    EXPECT_NE(log.find("Support Report E-Mail successfully sent to " + std::string(support::kSupportAddress) +
                       " from anna@example.test with server localhost on port " + std::to_string(sink.Port())),
              std::string::npos);
}

// A server that takes smaller mails than the report's limit allows gets the ZIP without its
// oldest logs, and the text names them: the mail fits and goes.
TEST_F(SupportReportTest, ServersSizeLimitLeavesTheOldestLogsOutAndNamesThem)
{
    SmtpSinkOptions options;
    options.dataSizeLimit = 200000;
    SmtpSink sink(options);
    UseDefaultServer("localhost", sink.Port());
    FillDataFolder();
    // Incompressible logs of 60 KiB, older than today's: two of them fit besides the rest.
    const std::vector<std::string> days = {"1999-01-05", "1999-01-04", "1999-01-03", "1999-01-02", "1999-01-01"};
    for (const std::string& day : days)
        Write("Logs/sorvanerss_" + day + ".log", testsupport::IncompressibleBytes(60 * 1024));
    const auto log = [this](const std::string& day) { return m_data.Path() / "Logs" / ("sorvanerss_" + day + ".log"); };

    const SupportReportOutcome outcome = Send();

    ASSERT_TRUE(outcome.sent) << LogText();
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_LE(mails[0].content.size(), 200000u);
    const ReceivedReport report = TakeApart(mails[0].content);
    std::set<std::string> names;
    for (const auto& [name, bytes] : report.zipEntries)
        names.insert(name);
    EXPECT_EQ(std::set<std::string>(outcome.files.begin(), outcome.files.end()), names);
    for (size_t i = 0; i < days.size(); ++i)
        EXPECT_EQ(names.count(EntryNameOf(log(days[i]))), i < 2 ? 1u : 0u) << days[i];
    EXPECT_EQ(names.count(EntryNameOf(m_data.Path() / "TelmoraSorvane.xml")), 1u);
    for (size_t i = 2; i < days.size(); ++i) {
        const std::string line =
            log(days[i]).string() + " does not fit into the 200000 bytes the SMTP server takes for a mail";
        EXPECT_NE(report.body.find("\r\n" + line + "\r\n"), std::string::npos) << report.body;
        EXPECT_NE(std::find(outcome.notSent.begin(), outcome.notSent.end(), line), outcome.notSent.end()) << line;
    }
}

// A server whose limit not even the smallest report fits gets no mail at all: the larger ZIP
// left on disk must not go in its place, nor the report be told sent.
TEST_F(SupportReportTest, ReportThatFitsNoneOfTheServersLimitIsNotSent)
{
    SmtpSinkOptions options;
    options.dataSizeLimit = 2000;
    SmtpSink sink(options);
    UseDefaultServer("localhost", sink.Port());
    FillDataFolder();

    const SupportReportOutcome outcome = Send();

    EXPECT_FALSE(outcome.sent);
    EXPECT_TRUE(outcome.files.empty());
    EXPECT_TRUE(sink.Mails().empty());
    EXPECT_NE(LogText().find("Support Report E-Mail not sent: the report does not fit into the 2000 bytes"), std::string::npos)
        << LogText();
}

// Without a host the report goes to the support domain's mail exchanger, with the default
// server's port.
TEST_F(SupportReportTest, DefaultServerWithoutHostSendsToTheSupportDomainsMailExchanger)
{
    SmtpSink sink;
    testsupport::DnsResponder dns(R"({"mx": {"sorvane-support.example": [[10, "localhost"]]}})");
    m_context.dnsServer = platform::NameServer{"127.0.0.1", dns.Port()};
    UseDefaultServer("", sink.Port());
    FillDataFolder();

    EXPECT_TRUE(Send().sent);
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_NE(LogText().find("with server localhost on port " + std::to_string(sink.Port())), std::string::npos);
}

// Without a default server and without a mail exchanger there is nowhere to send to: the
// report fails with the lookup's own log line and no other.
TEST_F(SupportReportTest, NoServerAndNoMailExchangerFailsWithTheLookupsReason)
{
    testsupport::DnsResponder dns(R"({"nxdomain": ["sorvane-support.example"]})");
    m_context.dnsServer = platform::NameServer{"127.0.0.1", dns.Port()};
    FillDataFolder();

    const SupportReportOutcome outcome = Send();

    EXPECT_FALSE(outcome.sent);
    EXPECT_EQ(outcome.message, platform::LoadString(149, platform::Language::English));
    const std::string log = LogText();
    EXPECT_NE(log.find("Unable to perform a DNS MX lookup for the domain \"sorvane-support.example\""),
              std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;
    ExpectNothingLeftBehind();
}

// Some servers refuse QUIT after the mail was taken; the report was still sent.
TEST_F(SupportReportTest, RefusedQuitAfterTheMailWasAcceptedStillCountsAsSent)
{
    // The replies to DATA, the end of data and QUIT go out together: the client reads them in
    // turn while the peer only collects what it sends.
    ScriptedPeer peer({ScriptedPeer::Send("220 ready\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("250 hello\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"),
                       ScriptedPeer::ReadLine(), ScriptedPeer::Send("250 ok\r\n"), ScriptedPeer::ReadLine(),
                       ScriptedPeer::Send("354 go on\r\n250 2.0.0 queued\r\n500 5.5.1 no QUIT today\r\n"),
                       ScriptedPeer::Hang()});
    UseDefaultServer("127.0.0.1", peer.Port());
    FillDataFolder();

    const SupportReportOutcome outcome = Send();

    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.message.substr(0, outcome.message.find("\r\n")), "Support Report archive was created.");
    EXPECT_FALSE(outcome.files.empty());
    // The peer reads on its own thread; it takes the rest of what was sent in its own time.
    testsupport::WaitUntil([&peer] { return peer.ReceivedLines().back() == "QUIT"; });
    EXPECT_EQ(peer.ReceivedLines().back(), "QUIT");
    EXPECT_NE(LogText().find("Support Report E-Mail was accepted; ending the session failed: 500 5.5.1 no QUIT today"),
              std::string::npos);
    ExpectNothingLeftBehind();
}

struct FailureCase {
    const char* label;
    std::string sender;
    bool serverCloses;   // the server drops the connection instead of greeting
    const char* logged;  // a line the failure leaves in the log; empty: none checked
};

class SupportReportFailureTest : public SupportReportTest, public ::testing::WithParamInterface<FailureCase> {};

// Every failure to send shows string 149, sends nothing and removes the ZIP all the same.
TEST_P(SupportReportFailureTest, FailureShowsTheErrorTextAndLeavesNoZip)
{
    const FailureCase& c = GetParam();
    ScriptedPeer peer({c.serverCloses ? ScriptedPeer::Close() : ScriptedPeer::Hang()});
    UseDefaultServer("127.0.0.1", peer.Port());
    FillDataFolder();
    SupportReportRequest request = TypedRequest();
    request.senderEmail = c.sender;

    const SupportReportOutcome outcome = Send(request);

    EXPECT_FALSE(outcome.sent);
    EXPECT_EQ(outcome.message, platform::LoadString(149, platform::Language::English));
    EXPECT_FALSE(outcome.files.empty()) << "the ZIP was built before sending";
    if (*c.logged != '\0') {
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    }
    ExpectNothingLeftBehind();
}

const FailureCase kFailureCases[] = {
    {"EmptySender", "", false, ""},
    {"ServerDropsTheConnection", "anna@example.test", true, "Failed to connect to email server : "},
};
INSTANTIATE_TEST_SUITE_P(Cases, SupportReportFailureTest, ::testing::ValuesIn(kFailureCases),
                         testsupport::ByLabel());

// An archive that cannot be made is reported with its path, and nothing is sent.
TEST_F(SupportReportTest, ArchiveThatCannotBeMadeIsReportedNotThrown)
{
    SmtpSink sink;
    UseDefaultServer("localhost", sink.Port());
    FillDataFolder();
    // A folder in the ZIP's place can neither be deleted nor opened as an archive.
    Write(std::string(kZipName) + "/keep", "x");

    const SupportReportOutcome outcome = Send();

    const std::string expected = "Support Report archive could not be created.\r\n" + (m_data.Path() / kZipName).string();
    EXPECT_FALSE(outcome.sent);
    EXPECT_EQ(outcome.message, expected);
    EXPECT_TRUE(outcome.files.empty());
    EXPECT_TRUE(sink.Mails().empty());
    EXPECT_NE(LogText().find(util::EscapeLineBreaks(expected)), std::string::npos);  // one log line
}

// A report of the same day builds its ZIP afresh: a left-over ZIP is replaced, not added to.
TEST_F(SupportReportTest, LeftOverZipOfTheSameDayIsReplaced)
{
    SmtpSink sink;
    UseDefaultServer("localhost", sink.Port());
    FillDataFolder();
    const std::set<std::string> expected = ExpectedEntries();
    Write(kZipName, "not a zip at all");

    const SupportReportOutcome outcome = Send();

    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(std::set<std::string>(outcome.files.begin(), outcome.files.end()), expected);
    ExpectNothingLeftBehind();
}

// No secret in any shape of the table reaches the ZIP or the mail's text: the passwords the
// configuration holds by their value, passwords no longer configured by their position in a
// protocol line, a feed's token written with '+' as a server quotes it back. The report is sent
// once; each row is checked on its own.
const char* const kShapeUser = "anna";
const char* const kShapePassword = "Konto&<\"Gr\xC3\xBCn\\+ 17";
const char* const kShapeFeedToken = "PLUS+sign+tok";

std::vector<PlantedSecret> ShapeRows()
{
    std::vector<PlantedSecret> rows = supporttest::ValueShapes(kShapeUser, kShapePassword);
    for (std::vector<PlantedSecret> more : {supporttest::PositionShapes(), supporttest::FeedTokenShapes(kShapeFeedToken)})
        rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// The report of a data folder whose receive log holds every row's line, as the sink got it.
const ReceivedReport& ShapesReport()
{
    static const ReceivedReport report = [] {
        testsupport::TempDir data;
        CLogging log;
        LogSettings settings;
        settings.dataFolder = data.Folder();
        log.Configure(settings);
        SmtpSink sink;
        CMasterConfig config;
        config.m_strDataFolder = data.Folder();
        CAccounts& account = *config.AddAccount("sales").Value();
        account.m_UID = kShapeUser;
        account.m_PWD = kShapePassword;
        config.m_smtpServers.push_back(supporttest::DefaultSmtpServer("localhost", sink.Port()));
        kvRSSFramework::CFeedSource feed;
        feed.Link = std::string("https://feeds.example.test/feed?Token=") + kShapeFeedToken;
        feed.Destination = "news@example.test";
        config.m_feeds.push_back(feed);
        std::filesystem::create_directories(data.Path() / "Logs");
        testsupport::WriteFileText(data.Path() / "Logs" / "sorvanereceive_2026-03-10.log", supporttest::LogLines(ShapeRows()));
        support::SupportContext context;
        context.log = &log;
        context.productTitle = kTitle;
        context.timeout = std::chrono::seconds(10);
        const SupportReportOutcome outcome = support::SendSupportReport(config, context, TypedRequest());
        const auto mails = sink.Mails();
        if (!outcome.sent || mails.size() != 1)
            throw std::runtime_error("the report was not sent: " + outcome.message);
        return TakeApart(mails[0].content);
    }();
    return report;
}

class SupportReportSecretShapeTest : public ::testing::TestWithParam<PlantedSecret> {};

// Each row is judged by its own lines: a shape still in the clear (the AUTH PLAIN message, say)
// may hold another row's shape (the Base64 of the password) as a part.
TEST_P(SupportReportSecretShapeTest, ReachesNeitherTheZipNorTheText)
{
    const ReceivedReport& report = ShapesReport();
    const PlantedSecret& row = GetParam();
    std::vector<std::string> lines;
    for (const auto& [name, bytes] : report.zipEntries)
        for (std::string& line : supporttest::RowLines(bytes, row))
            lines.push_back(std::move(line));
    ASSERT_FALSE(lines.empty()) << "the log with the row's lines went";
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(row.secret), std::string::npos) << line;
    EXPECT_EQ(report.body.find(row.secret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SupportReportSecretShapeTest, ::testing::ValuesIn(ShapeRows()),
                         testsupport::ByLabel());

}  // namespace
