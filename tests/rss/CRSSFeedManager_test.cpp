// The RSS step against real peers: feeds served by Python's http.server (plain and TLS) and
// item mails into the aiosmtpd sink. What the batch run relies on: one mail per new item on
// every run, a marker that moves only past accepted mails, one warning per failing spell, and
// a list file that keeps the new state.
#include "rss/CRSSFeedManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/CAccounts.h"
#include "engine/EngineTestContext.h"
#include "peers/HttpServer.h"
#include "peers/SmtpSink.h"
#include "peers/TestCertificateAuthority.h"
#include "platform/LogLine.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"
#include "util/CUtility.h"

namespace {

using testsupport::CountOf;
using testsupport::HttpServer;
using testsupport::RecordedMail;
using testsupport::SmtpSink;
using namespace kvRSSFramework;

const std::string kReader = "reader@example.test";
// What ends the download from a server that never answers.
constexpr std::chrono::milliseconds kSilentServerBound = std::chrono::seconds(3);

std::string Item(const std::string& title, const std::string& date, const std::string& description = "")
{
    return "<item><title>" + title + "</title><link>https://news.example/" + title + "</link><pubDate>" + date +
           "</pubDate>" + (description.empty() ? "" : "<description>" + description + "</description>") + "</item>";
}

std::string Rss(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>News</title>" + items +
           "</channel></rss>";
}

const std::string kOne = Item("one", "Tue, 03 Mar 2026 10:00:00 GMT", "First &lt;b&gt;text&lt;/b&gt;");
const std::string kTwo = Item("two", "Mon, 02 Mar 2026 10:00:00 GMT");
const std::string kThree = Item("three", "Sun, 01 Mar 2026 10:00:00 GMT");

std::string SubjectOf(const RecordedMail& mail)
{
    const size_t start = mail.content.find("\r\nSubject: ");
    if (start == std::string::npos)
        return {};
    const size_t value = start + 11;
    size_t end = mail.content.find("\r\n", value);
    // A folded subject continues on lines that start with a blank.
    while (end != std::string::npos && end + 2 < mail.content.size() && mail.content[end + 2] == ' ')
        end = mail.content.find("\r\n", end + 2);
    return CUtility::DecodeHeaderText(mail.content.substr(value, end - value));
}

std::vector<std::string> Subjects(const std::vector<RecordedMail>& mails)
{
    std::vector<std::string> subjects;
    for (const RecordedMail& mail : mails)
        subjects.push_back(SubjectOf(mail));
    return subjects;
}

// As decoded, without the two trailing blanks of an item without a subject (the raw
// header is checked once).
std::vector<std::string> ItemSubjects(std::initializer_list<const char*> titles)
{
    std::vector<std::string> subjects;
    for (const char* title : titles)
        subjects.push_back(std::string("RSS : Daily news: ") + title);
    return subjects;
}

class RssRunTest : public ::testing::Test {
protected:
    RssRunTest()
    {
        m_test.m_config.m_strDataFolder = m_data.Folder();
        CAccounts* account = m_test.m_config.AddAccount("Reader").Value();
        account->dest = kReader;
        account->m_nSmtpServer = 0;
        UseSink(m_sink);
    }

    void UseSink(const SmtpSink& sink)
    {
        CSMTPConfig server;
        server.Host = "127.0.0.1";
        server.Port = sink.Port();
        server.Postmaster = "pm@example.test";
        server.AuthMethod = SmtpAuthNone;
        server.Timeout = 20;
        m_test.m_config.m_smtpServers = {server};
    }

    // The reference lasts until the next AddFeed.
    CFeedSource& AddFeed(const std::string& url, const std::string& lastCheck = "")
    {
        CFeedSource feed;
        feed.Description = "Daily news";
        feed.Link = url;
        feed.Destination = kReader;
        feed.LastCheck = lastCheck;
        m_test.m_config.m_feeds.push_back(feed);
        return m_test.m_config.m_feeds.back();
    }

    // A batch run; the next one comes an hour later, when an hourly feed is due again.
    void Run()
    {
        CRSSFeedManager manager(m_test.m_context, m_httpOptions);
        manager.UpdateFeeds();
        m_test.m_clock.Advance(std::chrono::hours(1));
    }

    std::string RssLog() const { return m_test.LogOf(LogKindRss); }

    testsupport::TempDir m_data;
    testsupport::EngineTestContext m_test;
    SmtpSink m_sink;
    HttpServer m_http;
    // Bounds a busy machine does not reach while the server answers; a test of a server that
    // never answers sets kSilentServerBound as the whole download's.
    net::HttpDownloadOptions m_httpOptions{testsupport::kGenerousWait, testsupport::kGenerousWait, 5, 1024 * 1024, {}};
};

TEST_F(RssRunTest, ThreeNewItemsGiveThreeMailsOldestFirstAndTheNextRunsOnlyWhatIsNew)
{
    m_http.Put("feed.xml", Rss(kOne + kTwo + kThree));
    CFeedSource& feed = AddFeed(m_http.Url("/feed.xml"));

    Run();

    const std::vector<RecordedMail> mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 3u) << RssLog();
    EXPECT_EQ(Subjects(mails), ItemSubjects({"three", "two", "one"}));
    for (const RecordedMail& mail : mails) {
        EXPECT_EQ(mail.mailFrom, "pm@example.test");
        EXPECT_EQ(mail.recipients, std::vector<std::string>{kReader});
        EXPECT_NE(mail.content.find("From: \"RssReader\" <pm@example.test>\r\n"), std::string::npos);
        EXPECT_NE(mail.content.find("multipart/mixed"), std::string::npos);
        EXPECT_NE(mail.content.find("Content-Type: multipart/related"), std::string::npos);
        EXPECT_NE(mail.content.find("Content-Type: text/html"), std::string::npos);
        EXPECT_NE(mail.content.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    }
    EXPECT_NE(mails[0].content.find("\r\nSubject: =?utf-8?Q?RSS=20:=20Daily=20news:=20three=20=20?=\r\n"),
              std::string::npos);
    EXPECT_NE(CUtility::QPDecode(mails[2].content).bytes.find(
                  "<BR> Article Description:<BR><BR> First &lt;b&gt;text&lt;/b&gt; <BR>"
                  "<BR> Complete Article Link: <A href=\"https://news.example/one\">https://news.example/one</A><BR>"
                  "<BR> Article Date: Tue, 03 Mar 2026 10:00:00 GMT <BR>"),
              std::string::npos)
        << mails[2].content;
    EXPECT_EQ(feed.LastCheck, "Tue, 03 Mar 2026 10:00:00 GMT");
    EXPECT_EQ(feed.Status, "");

    // Nothing new: the feed is read again, nothing is mailed.
    Run();
    EXPECT_EQ(m_sink.Mails().size(), 3u);
    EXPECT_EQ(m_http.Requests().size(), 2u);

    // A newer item on top: exactly that one.
    m_http.Put("feed.xml", Rss(Item("zero", "Wed, 04 Mar 2026 10:00:00 GMT") + kOne + kTwo + kThree));
    Run();
    ASSERT_EQ(m_sink.Mails().size(), 4u);
    EXPECT_EQ(SubjectOf(m_sink.Mails()[3]), ItemSubjects({"zero"})[0]);
    EXPECT_EQ(feed.LastCheck, "Wed, 04 Mar 2026 10:00:00 GMT");
    EXPECT_EQ(CountOf(RssLog(), " Update RSS Feed for " + kReader + " : " + m_http.Url("/feed.xml")), 3);
}

TEST_F(RssRunTest, ARefusedItemStopsTheRunAndTheNextRunSendsIt)
{
    testsupport::SmtpSinkOptions options;
    options.refuseDataContaining = "REFUSE-ME";
    SmtpSink refusing(options);
    UseSink(refusing);
    m_http.Put("feed.xml", Rss(kOne + Item("REFUSE-ME", "Mon, 02 Mar 2026 10:00:00 GMT") + kThree));
    CFeedSource& feed = AddFeed(m_http.Url("/feed.xml"));

    Run();

    EXPECT_EQ(Subjects(refusing.Mails()), ItemSubjects({"three"}));
    EXPECT_EQ(feed.LastCheck, "Sun, 01 Mar 2026 10:00:00 GMT");
    EXPECT_NE(RssLog().find("Failed to send the SMTP message, error: 554 5.7.1 content refused"), std::string::npos)
        << RssLog();

    UseSink(m_sink);
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"REFUSE-ME", "one"}));
    EXPECT_EQ(feed.LastCheck, "Tue, 03 Mar 2026 10:00:00 GMT");
}

TEST_F(RssRunTest, NoAccountForTheDestinationLosesNoItem)
{
    m_http.Put("feed.xml", Rss(kOne + kTwo));
    CFeedSource& feed = AddFeed(m_http.Url("/feed.xml"), "Mon, 02 Mar 2026 10:00:00 GMT");
    m_test.m_config.m_accounts.front()->dest = "somebody-else@example.test";

    Run();

    EXPECT_TRUE(m_sink.Mails().empty());
    EXPECT_NE(m_test.LogOf(LogKindSend).find("invalid default smtp server index: -1 >= 1"), std::string::npos);
    EXPECT_EQ(feed.LastCheck, "Mon, 02 Mar 2026 10:00:00 GMT");

    m_test.m_config.m_accounts.front()->dest = kReader;
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"one"}));
}

// Batch runs every five minutes for a day, their timer drifting by a second or two: a daily
// feed is read at the first and again a day later, an hourly one every hour; one of five
// minutes at every run.
TEST_F(RssRunTest, EachFeedIsReadWhenItsRefreshIntervalHasPassed)
{
    m_http.Put("daily.xml", Rss(kOne));
    m_http.Put("hourly.xml", Rss(kTwo));
    m_http.Put("often.xml", Rss(kThree));
    AddFeed(m_http.Url("/daily.xml")).RefreshRate = RefreshDaily;
    AddFeed(m_http.Url("/hourly.xml")).RefreshRate = RefreshHourly;
    CRSSFeedManager manager(m_test.m_context, m_httpOptions);
    const auto reads = [this](const char* path) {
        return CountOf(RssLog(), "Update RSS Feed for " + kReader + " : " + m_http.Url(path));
    };
    for (int run = 0; run < 24 * 12; ++run) {
        manager.UpdateFeeds();
        m_test.m_clock.Advance(std::chrono::minutes(5) - std::chrono::seconds(run % 3));
    }
    EXPECT_EQ(reads("/daily.xml"), 1);
    EXPECT_EQ(reads("/hourly.xml"), 24);
    EXPECT_EQ(m_sink.Mails().size(), 2u) << "each item once";
    m_test.m_clock.Advance(std::chrono::minutes(5));
    manager.UpdateFeeds();
    EXPECT_EQ(reads("/daily.xml"), 2);

    AddFeed(m_http.Url("/often.xml")).RefreshRate = RefreshEvery5Minutes;
    for (int run = 0; run < 3; ++run) {
        manager.UpdateFeeds();
        m_test.m_clock.Advance(std::chrono::minutes(5) - std::chrono::seconds(2));
    }
    EXPECT_EQ(reads("/often.xml"), 3);
}

// The download of a feed whose server never answers ends at the bound (here 3 s, in the batch
// run 30 s) with a log line, and the next feed is read in the same run.
TEST_F(RssRunTest, AFeedThatNeverAnswersCostsAtMostItsBound)
{
    m_httpOptions.totalTimeout = kSilentServerBound;
    const net::HttpDownloadOptions bounds = CRSSFeedManager::FeedDownloadOptions();
    EXPECT_LE(bounds.connectTimeout, std::chrono::seconds(10));
    EXPECT_LE(bounds.totalTimeout, std::chrono::seconds(30));
    EXPECT_EQ(CRSSFeedManager(m_test.m_context).Http().Options().totalTimeout, bounds.totalTimeout);

    m_http.Put("feed.xml", Rss(kOne));
    CFeedSource& silent = AddFeed(m_http.Url("/hang"));
    silent.RefreshRate = RefreshDaily;
    AddFeed(m_http.Url("/feed.xml"));
    Run();

    EXPECT_NE(RssLog().find("rss exception on " + m_http.Url("/hang") + ": "), std::string::npos) << RssLog();
    EXPECT_NE(RssLog().find("timed out after"), std::string::npos) << RssLog();
    EXPECT_EQ(Subjects(m_sink.Mails()), (std::vector<std::string>{"Invalid Rss Link", ItemSubjects({"one"})[0]}));
    EXPECT_FALSE(m_test.m_config.m_feeds[0].LastDownload.has_value()) << "a failed download is tried again";
}

struct FailureCase {
    const char* label;
    std::string path;        // on the test server
    std::string logLine;     // expected in the RSS log
    std::chrono::milliseconds bound = testsupport::kGenerousWait;  // of each download
};

class FailingFeed : public RssRunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingFeed, WarnsOnceWhenItStartsToFailAndKeepsItsMarker)
{
    const FailureCase& c = GetParam();
    m_httpOptions.totalTimeout = c.bound;
    m_http.Put("secret.xml", Rss(kOne));
    CFeedSource& feed = AddFeed(m_http.Url(c.path), "Mon, 02 Mar 2026 10:00:00 GMT");

    Run();
    Run();

    const std::vector<RecordedMail> mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 1u) << RssLog();
    EXPECT_EQ(SubjectOf(mails[0]), "Invalid Rss Link");
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{kReader});
    EXPECT_NE(CUtility::QPDecode(mails[0].content).bytes.find("Your Rss Link : " + feed.Link), std::string::npos);
    EXPECT_EQ(feed.Status, "Invalid Link");
    EXPECT_EQ(feed.LastCheck, "Mon, 02 Mar 2026 10:00:00 GMT");
    EXPECT_EQ(CountOf(RssLog(), c.logLine), 2) << RssLog();

    // Recovered: the status clears, so the next failure warns again.
    feed.Link = m_http.Url("/secret.xml");
    Run();
    EXPECT_EQ(feed.Status, "");
    EXPECT_EQ(Subjects(m_sink.Mails()).back(), ItemSubjects({"one"})[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, FailingFeed,
    ::testing::Values(FailureCase{"NotFound", "/status/404", "RSS Failed to download HTTP status 404 returned: Not Found"},
                      FailureCase{"NotModified", "/status/304", "RSS Failed to download HTTP status 304 returned: Not Modified"},
                      FailureCase{"ServerNeverAnswers", "/hang", "rss exception on ", kSilentServerBound},
                      FailureCase{"RedirectToFile", "/redirect?to=file:///etc/hostname", "rss exception on "},
                      FailureCase{"RedirectLoop", "/loop", "rss exception on "},
                      FailureCase{"EndlessBody", "/endless", "body larger than 1048576 bytes"}),
    testsupport::ByLabel());

TEST_F(RssRunTest, ABodyThatIsNotXmlIsLoggedAndMailsNothing)
{
    m_http.Put("page.html", "<html><body>Moved<br></body></html>");
    CFeedSource& feed = AddFeed(m_http.Url("/page.html"));

    Run();

    EXPECT_TRUE(m_sink.Mails().empty());
    EXPECT_NE(RssLog().find("RSS feed " + feed.Link + " not read: not an XML document"), std::string::npos) << RssLog();
    EXPECT_EQ(feed.LastCheck, "");
    EXPECT_EQ(feed.Status, "");
}

// The user name and password of a link go to the server as its login, decoded as the link
// encodes them, though the link passes to the HTTP client without them. They go with the first
// request: a private feed that answers a request without them with 403 or 404 never asks for
// them.
TEST_F(RssRunTest, ALoginInTheLinkReachesTheServerDecodedWithTheFirstRequest)
{
    m_http.Put("feed.xml", Rss(kOne));
    const struct {
        const char* label;
        const char* path;
    } servers[] = {
        {"asks with 401", "/basic/reader/p%40ss%3Aw/feed.xml"},
        {"answers 404 without the login", "/basic/reader/p%40ss%3Aw/feed.xml?refuse=404"},
        {"answers 403 without the login", "/basic/reader/p%40ss%3Aw/feed.xml?refuse=403"},
    };
    for (const auto& server : servers) {
        SCOPED_TRACE(server.label);
        m_test.m_config.m_feeds.clear();
        const std::string link = m_http.Url(server.path);
        CFeedSource& feed = AddFeed("http://reader:p%40ss%3Aw@" + link.substr(std::string("http://").size()));
        const std::size_t mailsBefore = m_sink.Mails().size();

        Run();

        const std::vector<RecordedMail> mails = m_sink.Mails();
        ASSERT_EQ(mails.size(), mailsBefore + 1) << RssLog();
        EXPECT_EQ(SubjectOf(mails.back()), ItemSubjects({"one"})[0]);
        EXPECT_EQ(feed.Status, "");
    }
}

TEST_F(RssRunTest, HttpsFeedIsReadOnlyWithATrustedCertificate)
{
    const auto& authority = testsupport::TestCertificateAuthority::Shared();
    testsupport::TrustScope trust(authority.CaFile());
    HttpServer trusted(&authority.Localhost());
    HttpServer selfSigned(&authority.SelfSigned());
    trusted.Put("feed.xml", Rss(kOne));
    selfSigned.Put("feed.xml", Rss(kTwo));
    AddFeed(trusted.Url("/feed.xml"));
    AddFeed(selfSigned.Url("/feed.xml"));

    Run();

    const std::vector<std::string> subjects = Subjects(m_sink.Mails());
    EXPECT_EQ(subjects, (std::vector<std::string>{ItemSubjects({"one"})[0], "Invalid Rss Link"})) << RssLog();
    EXPECT_EQ(m_test.m_config.m_feeds[0].Status, "");
    EXPECT_EQ(m_test.m_config.m_feeds[1].Status, "Invalid Link");
    EXPECT_TRUE(selfSigned.Requests().empty());
}

TEST_F(RssRunTest, TheListFileKeepsTheNewState)
{
    m_http.Put("feed.xml", Rss(kOne + kTwo));
    AddFeed(m_http.Url("/feed.xml"));
    AddFeed(m_http.Url("/status/500"));
    const CMasterConfig::FileContext files{m_test.m_logs.Log(), "", m_test.m_clock};

    Run();
    ASSERT_TRUE(m_test.m_config.SaveRSSXML(files).Ok());

    CMasterConfig again;
    again.m_strDataFolder = m_data.Folder();
    again.ReadRSSXML("", files);
    ASSERT_EQ(again.m_feeds.size(), 2u);
    EXPECT_EQ(again.m_feeds[0].LastCheck, "Tue, 03 Mar 2026 10:00:00 GMT");
    EXPECT_EQ(again.m_feeds[0].Status, "");
    EXPECT_TRUE(again.m_feeds[0].LastDownload.has_value());
    EXPECT_EQ(again.m_feeds[0].LastDownload, m_test.m_config.m_feeds[0].LastDownload);
    EXPECT_FALSE(again.m_feeds[1].LastDownload.has_value());
    EXPECT_EQ(again.m_feeds[1].LastCheck, "");
    EXPECT_EQ(again.m_feeds[1].Status, "Invalid Link");
}

}  // namespace
