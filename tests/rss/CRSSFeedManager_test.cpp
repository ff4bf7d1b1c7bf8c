// The RSS step against real peers: feeds served by Python's http.server (plain and TLS) and
// item mails into the aiosmtpd sink. What the batch run relies on: each item mailed once,
// whatever the shape of its feed and however it changes between runs; one warning per failing
// spell; a list file that keeps each feed's state as the run goes.
#include "rss/CRSSFeedManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RssRunFixture.h"
#include "peers/TestCertificateAuthority.h"
#include "peers/PeerProcess.h"
#include "platform/Hex.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/PassThroughFileIo.h"
#include "rss/PendingKeys.h"

namespace {

using testsupport::CountOf;
using testsupport::HttpServer;
using namespace kvRSSFramework;
using namespace rsstest;

// What ends the download from a server that never answers.
constexpr std::chrono::milliseconds kSilentServerBound = std::chrono::seconds(3);

const std::string kOne = Item("one", "Tue, 03 Mar 2026 10:00:00 GMT", "<description>First &lt;b&gt;text&lt;/b&gt;</description>");
const std::string kTwo = Item("two", "Mon, 02 Mar 2026 10:00:00 GMT");
const std::string kThree = Item("three", "Sun, 01 Mar 2026 10:00:00 GMT");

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
    CRSSFeedManager manager(m_context, m_httpOptions);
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
    EXPECT_EQ(CRSSFeedManager(m_context).Http().Options().totalTimeout, bounds.totalTimeout);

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

struct NotRssCase {
    const char* label;
    std::string content;
    std::string whatCame;  // ends the run's line and the warning
};

class NotAnRssAnswer : public RssRunTest, public ::testing::WithParamInterface<NotRssCase> {};

// Fault guarded: an answer that is no RSS document (an Atom feed, an XHTML page) was read as a
// feed without items, and one that is no XML moved LastDownload: the feed mailed nothing for
// good and nothing said so. Now it is a failed reading: one line naming the link once and what
// came, one warning, the feed's keys and LastDownload untouched, read again at the next run.
TEST_P(NotAnRssAnswer, FailsAsADownloadDoesAndLeavesTheFeedAsItWas)
{
    const NotRssCase& c = GetParam();
    m_http.Put("feed.xml", Rss(kOne + kTwo));
    CFeedSource& feed = AddFeed(m_http.Url("/feed.xml"));
    Run();
    const CFeedSource before = StoredFeeds().at(0);
    ASSERT_TRUE(before.ItemKeys.has_value());
    m_http.Put("feed.xml", c.content);

    Run();
    Run();

    const std::string line = "RSS feed " + feed.Link + ": " + c.whatCame + "\n";
    EXPECT_EQ(Failures(), line + line);
    EXPECT_EQ(CountOf(RssLog(), c.whatCame), 2) << RssLog();
    const std::vector<RecordedMail> mails = m_sink.Mails();
    ASSERT_EQ(Subjects(mails), (std::vector<std::string>{ItemSubjects({"two"})[0], ItemSubjects({"one"})[0],
                                                          "Invalid Rss Link"}));
    EXPECT_NE(BodyOf(mails[2]).find("Your Rss Link : " + feed.Link +
                                    " \t was not downloaded succesfull. Check if still exist.\r\n" + c.whatCame +
                                    "\r\n RSS was tried to download"),
              std::string::npos)
        << BodyOf(mails[2]);
    const CFeedSource stored = StoredFeeds().at(0);
    EXPECT_EQ(stored.Status, "Invalid Link");
    EXPECT_EQ(stored.LastDownload, before.LastDownload);
    EXPECT_EQ(stored.ItemKeys, before.ItemKeys);
    EXPECT_EQ(stored.LastCheck, before.LastCheck);

    m_http.Put("feed.xml", Rss(Item("three", "Wed, 04 Mar 2026 10:00:00 GMT") + kOne + kTwo));
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()).back(), ItemSubjects({"three"})[0]);
    EXPECT_EQ(StoredFeeds().at(0).Status, "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NotAnRssAnswer,
    ::testing::Values(
        NotRssCase{"Atom",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                   "<title>A</title><entry><title>e</title><id>urn:e</id></entry></feed>",
                   "root element 'feed', not an RSS document"},
        NotRssCase{"Xhtml",
                   "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Moved</p></body>"
                   "</html>",
                   "root element 'html', not an RSS document"},
        NotRssCase{"Html", "<!DOCTYPE html>\n<html><body>Moved<br></body></html>",
                   "not an XML document: Premature end of data in tag html line 2 (line 2)"},
        NotRssCase{"Empty", "", "not an XML document: the answer is empty"},
        // Fault guarded: a document whose items were all of another namespace read as one
        // without items, with exit code 0.
        NotRssCase{"ItemsOfAnotherNamespace",
                   Rss("<x:item xmlns:x=\"http://x.example/ns\"><title>a</title></x:item>"
                       "<x:item xmlns:x=\"http://x.example/ns\"><title>b</title></x:item>"
                       "<x:item xmlns:x=\"http://x.example/ns\"><title>c</title></x:item>"),
                   "3 elements 'x:item' in namespace http://x.example/ns, none read as an RSS item"},
        NotRssCase{"ItemsOfAnUndeclaredPrefix", Rss("<x:item><title>a</title></x:item>"),
                   "1 element 'x:item' in no namespace (its prefix is not declared), none read as an RSS item"}),
    testsupport::ByLabel());

// A body the server compressed is read as decoded, and the cap on the body counts the decoded
// bytes: a small compressed body that grows past it fails the reading.
TEST_F(RssRunTest, ACompressedBodyIsReadDecodedAndCappedAsDecoded)
{
    m_http.Put("feed.xml", Rss(kOne));
    m_http.Put("other.xml", Rss(kTwo));
    m_http.Put("huge.xml", Rss(kThree + "<!--" + std::string(m_httpOptions.maxBodyBytes, ' ') + "-->"));
    AddFeed(m_http.Url("/encoded/gzip/feed.xml"));
    AddFeed(m_http.Url("/encoded/deflate/other.xml"));
    AddFeed(m_http.Url("/encoded/gzip/huge.xml"));

    Run();

    EXPECT_EQ(Subjects(m_sink.Mails()), (std::vector<std::string>{ItemSubjects({"one"})[0], ItemSubjects({"two"})[0],
                                                                   "Invalid Rss Link"}));
    // The run's line names the link once.
    EXPECT_EQ(Failures(), "RSS feed " + m_http.Url("/encoded/gzip/huge.xml") + ": body larger than 1048576 bytes\n");
}

// Fault guarded: a server's 401 quoting the login it got (plainly or as its Basic credentials)
// and a link whose credential is a token (a login without ':', a token parameter) showed them on
// standard error, in the RSS log and in the warning mail; a redirect's target showed too.
TEST_F(RssRunTest, NoCredentialOfTheLinkShowsInAnyLine)
{
    const std::string base = m_http.Url("/").substr(std::string("http://").size());
    const std::string closed = std::to_string(testsupport::ClosedTcpPort());
    // Every character of the target percent-encoded, so the link itself does not show it.
    std::string hiddenTarget;
    for (const char c : "http://127.0.0.1:" + closed + "/private-target")
        hiddenTarget += "%" + platform::HexEncode(std::string(1, c));
    for (const std::string& link :
         {"http://bob:Qx7vLp2wZr@" + base + "quoting-401", "http://Tk9LoginToken@" + base + "quoting-401",
          "http://" + base + "quoting-401?a=1&feed_token=Tk9QueryToken",
          m_http.Url("/redirect?to=" + hiddenTarget)}) {
        AddFeed(link, "", kReader + std::to_string(m_test.m_config.m_feeds.size()));
    }

    Run();

    std::vector<std::string> secrets = {"Qx7vLp2wZr", "Tk9LoginToken", "Tk9QueryToken", closed, "private-target"};
    for (const char* login : {"bob:Qx7vLp2wZr", "Tk9LoginToken:"}) {
        std::string basic = CUtility::EncodeBase64Text(login);
        secrets.push_back(basic);
        secrets.push_back(basic.substr(0, basic.find('=')));
    }
    std::vector<std::string> texts = {Failures(), RssLog()};
    for (const RecordedMail& mail : m_sink.Mails())
        texts.push_back(BodyOf(mail));
    ASSERT_EQ(texts.size(), 6u) << Failures();
    for (const std::string& text : texts)
        for (const std::string& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
    EXPECT_NE(Failures().find("RSS feed http://bob:***@" + base + "quoting-401: RSS Failed to download HTTP status 401 "
                              "returned: Unauthorized for bob:***, got Basic ***, ***, query ''\n"),
              std::string::npos)
        << Failures();
    EXPECT_NE(Failures().find("RSS feed http://***@" + base + "quoting-401: RSS Failed to download HTTP status 401 "
                              "returned: Unauthorized for ***:, got Basic ***, ***, query ''\n"),
              std::string::npos)
        << Failures();
    EXPECT_NE(Failures().find("query 'a=1&feed_token=***'\n"), std::string::npos) << Failures();
    EXPECT_NE(Failures().find("Couldn't connect to server (after a redirect)\n"), std::string::npos) << Failures();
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

// --- feed shapes: each item once, whatever the feed does between runs ---

const std::string kMar1 = "Sun, 01 Mar 2026 10:00:00 GMT";
const std::string kMar2 = "Mon, 02 Mar 2026 10:00:00 GMT";
const std::string kMar3 = "Tue, 03 Mar 2026 10:00:00 GMT";
const std::string kMar4 = "Wed, 04 Mar 2026 10:00:00 GMT";

std::string Guid(const std::string& guid) { return "<guid isPermaLink=\"false\">" + guid + "</guid>"; }

// An item with a description only (valid RSS 2.0): no title, link, date or guid.
std::string DescriptionOnly(const std::string& text) { return "<item><description>" + text + "</description></item>"; }

std::string Rdf(const std::string& items, const std::string& rss10Namespace = "http://purl.org/rss/1.0/")
{
    return "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns=\"" + rss10Namespace + "\"><channel rdf:about=\"https://r.example/\"><title>R</title></channel>" +
           items + "</rdf:RDF>";
}

// An RSS 2.0 document whose channel element declares the userland RSS 2.0 namespace.
std::string RssInUserlandNamespace(const std::string& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel xmlns=\"http://backend.userland.com/rss2\">"
           "<title>News</title>" + items + "</channel></rss>";
}

// An item without guid whose description is XHTML.
std::string XhtmlItem(const std::string& title, const std::string& text)
{
    return "<item><title>" + title + "</title><link>https://news.example/" + title +
           "</link><description xmlns=\"http://www.w3.org/1999/xhtml\"><p>" + text + "</p></description></item>";
}

std::string RdfItem(const std::string& about, const std::string& title)
{
    return "<item rdf:about=\"" + about + "\"><title>" + title + "</title><link>" + about + "</link></item>";
}

struct FeedRun {
    std::string document;
    std::vector<std::string> mailed;  // a word of each mail, in the order they go out
};

struct ShapeCase {
    const char* label;
    std::vector<FeedRun> runs;
};

class FeedShape : public RssRunTest, public ::testing::WithParamInterface<ShapeCase> {};

// Each run serves the case's document; the words are found in the decoded mails (the title in
// the subject, a description in the body).
TEST_P(FeedShape, MailsEachItemOnceInItsOrder)
{
    AddFeed(m_http.Url("/feed.xml")).RefreshRate = RefreshHourly;
    std::size_t before = 0;
    for (std::size_t run = 0; run < GetParam().runs.size(); ++run) {
        const FeedRun& step = GetParam().runs[run];
        SCOPED_TRACE("run " + std::to_string(run + 1));
        m_http.Put("feed.xml", step.document);
        Run();
        const std::vector<RecordedMail> mails = m_sink.Mails();
        ASSERT_EQ(mails.size(), before + step.mailed.size()) << RssLog();
        for (std::size_t n = 0; n < step.mailed.size(); ++n)
            EXPECT_NE(BodyOf(mails[before + n]).find(step.mailed[n]), std::string::npos)
                << "mail " << n << " is not " << step.mailed[n] << ":\n" << SubjectOf(mails[before + n]);
        before = mails.size();
    }
    EXPECT_EQ(Failures(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedShape,
    ::testing::Values(
        ShapeCase{"NewestFirst",
                  {{Rss(Item("charlie", kMar3) + Item("bravo", kMar2) + Item("alpha", kMar1)), {"alpha", "bravo", "charlie"}},
                   {Rss(Item("delta", kMar4) + Item("charlie", kMar3) + Item("bravo", kMar2) + Item("alpha", kMar1)),
                    {"delta"}}}},
        // Fault guarded: a feed listing its items oldest first never mailed an item added later.
        ShapeCase{"OldestFirstGetsTheItemAddedLater",
                  {{Rss(Item("alpha", kMar1) + Item("bravo", kMar2) + Item("charlie", kMar3)), {"alpha", "bravo", "charlie"}},
                   {Rss(Item("alpha", kMar1) + Item("bravo", kMar2) + Item("charlie", kMar3) + Item("delta", kMar4)),
                    {"delta"}}}},
        // Fault guarded: a new item with the pubDate of the last item mailed was never mailed.
        ShapeCase{"NewItemWithTheDateOfTheLastMailed",
                  {{Rss(Item("bravo", kMar2) + Item("alpha", kMar1)), {"alpha", "bravo"}},
                   {Rss(Item("charlie", kMar2) + Item("bravo", kMar2) + Item("alpha", kMar1)), {"charlie"}}}},
        // Fault guarded: items with a description only were mailed again at every check.
        ShapeCase{"DescriptionOnlyItemsOnce",
                  {{Rss(DescriptionOnly("first-text") + DescriptionOnly("second-text")), {"second-text", "first-text"}},
                   {Rss(DescriptionOnly("first-text") + DescriptionOnly("second-text")), {}},
                   {Rss(DescriptionOnly("third-text") + DescriptionOnly("first-text") + DescriptionOnly("second-text")),
                    {"third-text"}}}},
        // Fault guarded: when the newest mailed item left the feed, every older item went again.
        ShapeCase{"NewestMailedItemLeaves",
                  {{Rss(Item("charlie", kMar3) + Item("bravo", kMar2) + Item("alpha", kMar1)), {"alpha", "bravo", "charlie"}},
                   {Rss(Item("bravo", kMar2) + Item("alpha", kMar1)), {}},
                   {Rss(Item("delta", kMar4) + Item("bravo", kMar2) + Item("alpha", kMar1)), {"delta"}}}},
        ShapeCase{"EmptyDocumentForgetsNothing",
                  {{Rss(Item("bravo", kMar2) + Item("alpha", kMar1)), {"alpha", "bravo"}},
                   {Rss(""), {}},
                   {Rss(Item("bravo", kMar2) + Item("alpha", kMar1)), {}}}},
        ShapeCase{"DuplicatesInOneDocumentOnce",
                  {{Rss(Item("alpha", kMar1, Guid("g-a")) + Item("bravo", kMar2) + Item("alpha-again", kMar1, Guid("g-a"))),
                    {"alpha", "bravo"}}}},
        ShapeCase{"GuidKeepsAnItemWhoseTextChanges",
                  {{Rss(Item("alpha", kMar1, Guid("g-a"))), {"alpha"}},
                   {Rss(Item("alpha-corrected", kMar2, Guid("g-a"))), {}},
                   {Rss(Item("alpha-corrected", kMar2, Guid("g-a2"))), {"alpha-corrected"}}}},
        ShapeCase{"ItemsSharingALinkStayApart",
                  {{Rss("<item><title>alpha</title><link>https://news.example/same</link></item>"
                        "<item><title>bravo</title><link>https://news.example/same</link></item>"),
                    {"bravo", "alpha"}}}},
        ShapeCase{"UndatedItemMailsInReverseDocumentOrder",
                  {{Rss(Item("alpha", "") + Item("bravo", "not a date") + Item("charlie", kMar1)),
                    {"charlie", "bravo", "alpha"}}}},
        ShapeCase{"RdfItemsByTheirAbout",
                  {{Rdf(RdfItem("https://r.example/1", "alpha") + RdfItem("https://r.example/2", "bravo")), {"bravo", "alpha"}},
                   {Rdf(RdfItem("https://r.example/1", "alpha-renamed") + RdfItem("https://r.example/2", "bravo")), {}}}},
        // Fault guarded: documents whose elements are written without a prefix in a namespace
        // of their own were read without items or without their text, with exit code 0.
        ShapeCase{"ChannelInTheUserlandNamespace",
                  {{RssInUserlandNamespace(Item("alpha", kMar1) + Item("bravo", kMar2)), {"alpha", "bravo"}},
                   {RssInUserlandNamespace(Item("charlie", kMar3) + Item("alpha", kMar1) + Item("bravo", kMar2)),
                    {"charlie"}}}},
        ShapeCase{"Rss10WithoutItsFinalSlash",
                  {{Rdf(RdfItem("https://r.example/1", "alpha"), "http://purl.org/rss/1.0"), {"alpha"}},
                   {Rdf(RdfItem("https://r.example/2", "bravo") + RdfItem("https://r.example/1", "alpha"),
                        "http://purl.org/rss/1.0"),
                    {"bravo"}}}},
        ShapeCase{"XhtmlDescriptions",
                  {{Rss(XhtmlItem("bravo", "bravo-text") + XhtmlItem("alpha", "alpha-text")), {"alpha-text", "bravo-text"}},
                   {Rss(XhtmlItem("bravo", "bravo-text") + XhtmlItem("alpha", "alpha-text")), {}}}}),
    testsupport::ByLabel());

// --- a list stored before keys were kept ---

struct StoredCase {
    const char* label;
    std::string lastCheck;
    std::vector<std::string> mailed;
    bool saysSo = false;  // a line says that every item counts as new
};

class StoredWithoutKeys : public RssRunTest, public ::testing::WithParamInterface<StoredCase> {};

// The first run counts the items its LastCheck had mailed and stores the keys, even none, so the
// count happens once: the next run of the same document mails nothing.
TEST_P(StoredWithoutKeys, CountsFromLastCheckOnceAndStoresTheKeys)
{
    const StoredCase& c = GetParam();
    m_http.Put("feed.xml", Rss(Item("charlie", kMar3) + Item("bravo", kMar2) + Item("alpha", kMar1)));
    testsupport::WriteFileText(m_data.Folder() + "TelmoraSorvaneRss.xml",
                               "<RSSFeeds><RSSLinks><Description>Daily news</Description><Link>" + m_http.Url("/feed.xml") +
                                   "</Link><RefreshRate>2</RefreshRate><LastCheck>" + c.lastCheck +
                                   "</LastCheck><Destination>" + kReader + "</Destination></RSSLinks></RSSFeeds>");
    m_test.m_config.ReadRSSXML("", Files());
    ASSERT_EQ(m_test.m_config.m_feeds.size(), 1u);

    CRSSFeedManager(m_context, m_httpOptions).UpdateFeeds();

    EXPECT_EQ(Subjects(m_sink.Mails()), c.mailed);
    EXPECT_EQ(RssLog().find("matches no item and is no date: every item of it counts as new") != std::string::npos,
              c.saysSo)
        << RssLog();
    const std::vector<CFeedSource> stored = StoredFeeds();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored[0].ItemKeys.has_value());
    EXPECT_EQ(stored[0].ItemKeys->size(), 3u);
    EXPECT_EQ(stored[0].LastCheck, kMar3);

    m_test.m_clock.Advance(std::chrono::hours(1));
    m_test.m_config.ReadRSSXML("", Files());
    CRSSFeedManager(m_context, m_httpOptions).UpdateFeeds();
    EXPECT_EQ(m_sink.Mails().size(), c.mailed.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, StoredWithoutKeys,
    ::testing::Values(StoredCase{"EmptyLastCheck", "", ItemSubjects({"alpha", "bravo", "charlie"})},
                      StoredCase{"LastCheckOfTheSecondItem", kMar2, ItemSubjects({"charlie"})},
                      StoredCase{"LastCheckOfTheFirstItem", kMar3, {}},
                      StoredCase{"DateOfAnItemThatLeft", "Sun, 01 Mar 2026 18:00:00 GMT", ItemSubjects({"bravo", "charlie"})},
                      StoredCase{"UnknownText", "yesterday's news", ItemSubjects({"alpha", "bravo", "charlie"}), true}),
    testsupport::ByLabel());

// --- the list as the run goes ---

struct StopCase {
    const char* label;
    // Done to the list or to its writes after the console saved it and before the run.
    std::function<void(const std::string& listPath, const std::string& otherLink, testsupport::FaultyFileIo&)> meanwhile;
    std::vector<std::string> requests;  // the feeds read, in order
    std::vector<std::string> mailed;
    std::string line;                   // after "RSS feed <first feed's link>: "
};

class StoppedFeed : public RssRunTest, public ::testing::WithParamInterface<StopCase> {};

// Fault guarded: a feed whose entry the admin removed by hand during the run stopped every
// feed after it; a write that fails still stops the step, and then no item goes at all.
TEST_P(StoppedFeed, AnEntryGoneStopsOnlyItsFeedAndAFailedWriteTheStep)
{
    const StopCase& c = GetParam();
    m_http.Put("feed.xml", Rss(kOne + kTwo + kThree));
    m_http.Put("other.xml", Rss(Item("four", "")));
    AddFeed(m_http.Url("/feed.xml"));
    AddFeed(m_http.Url("/other.xml"));
    const std::string list = m_data.Folder() + "TelmoraSorvaneRss.xml";
    c.meanwhile(list, m_http.Url("/other.xml"), m_io);
    const std::string before = testsupport::ReadFileText(list);

    CRSSFeedManager(m_context, m_httpOptions).UpdateFeeds();

    EXPECT_EQ(m_http.Requests(), c.requests);
    EXPECT_EQ(Subjects(m_sink.Mails()), c.mailed) << RssLog();
    EXPECT_EQ(Failures().rfind("RSS feed " + m_http.Url("/feed.xml") + ": " + c.line, 0), 0u) << Failures();
    EXPECT_EQ(CountOf(Failures(), "\n"), 1) << Failures();
    if (c.mailed.empty()) {
        EXPECT_EQ(testsupport::ReadFileText(list), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, StoppedFeed,
    ::testing::Values(
        StopCase{"EntryRemovedByHand",
                 [](const std::string& list, const std::string& other, testsupport::FaultyFileIo&) {
                     testsupport::WriteFileText(list, "<RSSFeeds><RSSLinks><Link>" + other + "</Link><Destination>" +
                                                          kReader + "</Destination></RSSLinks></RSSFeeds>");
                 },
                 {"/feed.xml", "/other.xml"},
                 ItemSubjects({"four"}),
                 "its entry in "},
        StopCase{"DestinationChangedByHand",
                 [](const std::string& list, const std::string&, testsupport::FaultyFileIo&) {
                     std::string text = testsupport::ReadFileText(list);
                     text.replace(text.find(kReader), kReader.size(), "other@example.test");
                     testsupport::WriteFileText(list, text);
                 },
                 {"/feed.xml", "/other.xml"},
                 ItemSubjects({"four"}),
                 "its entry in "},
        StopCase{"WriteFails",
                 [](const std::string&, const std::string&, testsupport::FaultyFileIo& io) {
                     io.FailAt(testsupport::FaultyFileIo::kWrite, ENOSPC, 0);
                 },
                 {"/feed.xml"},
                 {},
                 "its state was not saved, so the RSS step stops: "}),
    testsupport::ByLabel());

// A disk that takes no file larger than the last one renamed into place (the list's new copy
// is written beside the old one before the rename): a write past that size fails with ENOSPC.
class NoRoomToGrow final : public testsupport::PassThroughFileIo {
public:
    explicit NoRoomToGrow(std::size_t room) : m_room(room) {}

    ssize_t Write(int fd, const void* data, std::size_t size) const override
    {
        std::size_t& written = m_written[fd];
        if (written + size > m_room) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t done = PassThroughFileIo::Write(fd, data, size);
        if (done > 0)
            written += static_cast<std::size_t>(done);
        return done;
    }
    int Close(int fd) const override
    {
        m_closed = m_written[fd];
        m_written.erase(fd);
        return PassThroughFileIo::Close(fd);
    }
    int RenameReplacing(int fromFd, const char* from, int toFd, const char* to) const override
    {
        const int renamed = PassThroughFileIo::RenameReplacing(fromFd, from, toFd, to);
        if (renamed == 0)
            m_room = m_closed;
        return renamed;
    }

private:
    mutable std::size_t m_room;
    mutable std::size_t m_closed = 0;
    mutable std::map<int, std::size_t> m_written;
};

struct DiskCase {
    const char* label;
    // Makes the writes of one faulty run fail as the case's disk does; `list` is the file's path.
    std::function<std::unique_ptr<platform::IFileIo>(testsupport::FaultyFileIo& io, const std::string& list)> disk;
};

class FaultyDisk : public RssRunTest, public ::testing::WithParamInterface<DiskCase> {};

// Fault guarded: where the list could not be written after an item went, every run mailed that
// item again (288 copies a day on a 5-minute timer). Over four runs on a faulty disk, with a
// new item at each, and two runs on a sound one: no item goes more than twice, an item that
// goes again is told, only one sent twice is held (and named with what to do), and every item
// goes.
TEST_P(FaultyDisk, NoItemGoesMoreThanTwiceAndASecondCopyIsTold)
{
    const std::string list = m_data.Folder() + "TelmoraSorvaneRss.xml";
    const std::string link = m_http.Url("/feed.xml");
    CFeedSource& feed = AddFeed(link);
    // Keys of items that left the feed long ago: the first reading forgets them, so its first
    // write makes the list smaller.
    feed.ItemKeys = RememberedKeys{};
    for (const char c : std::string("0123456789"))
        (*feed.ItemKeys)[std::string(64, c)] = 1;
    WriteRunState(0);
    std::string items = kTwo + kThree;
    const std::vector<std::string> added = {Item("four", "Wed, 04 Mar 2026 10:00:00 GMT"),
                                            Item("five", "Thu, 05 Mar 2026 10:00:00 GMT"),
                                            Item("six", "Fri, 06 Mar 2026 10:00:00 GMT"),
                                            Item("seven", "Sat, 07 Mar 2026 10:00:00 GMT")};
    for (const std::string& item : added) {
        items = item + items;
        m_http.Put("feed.xml", Rss(items));
        m_io.Clear();
        // Each run reads the list as the last one left it.
        m_test.m_config.ReadRSSXML("", Files());
        const std::unique_ptr<platform::IFileIo> disk = GetParam().disk(m_io, list);
        EngineContext faulty{m_test.m_config, m_test.m_reporting, m_test.m_logs.Log(), m_test.m_clock,
                             m_data.Folder(), "/nonexistent/", "testhost", "Batch", disk ? *disk : m_io};
        CRSSFeedManager(faulty, m_httpOptions).UpdateFeeds();
        m_test.m_clock.Advance(std::chrono::hours(1));
    }
    EXPECT_NE(Failures().find("RSS feed " + link + ": its state was not saved, so the RSS step stops: "),
              std::string::npos)
        << Failures();
    m_io.Clear();
    for (int run = 0; run < 2; ++run) {
        m_test.m_config.ReadRSSXML("", Files());
        Run();
    }

    std::map<std::string, int> copies;
    for (const std::string& subject : Subjects(m_sink.Mails()))
        ++copies[subject];
    for (const char* title : {"two", "three", "four", "five", "six", "seven"}) {
        SCOPED_TRACE(title);
        const int sent = copies[ItemSubjects({title})[0]];
        const bool held = Failures().find("item '" + std::string(title) + "' to " + kReader +
                                          " was tried twice without its answer being recorded (it may have arrived "
                                          "twice, once or not at all), so it is not sent again; to send it again, "
                                          "remove the <Pending> element of ") != std::string::npos;
        EXPECT_LE(sent, 2);
        EXPECT_GE(sent, 1);
        if (held) {
            EXPECT_EQ(sent, 2) << "only an item sent twice is held";
        }
        if (sent == 2) {
            EXPECT_NE(RssLog().find("item '" + std::string(title) + "' goes again, as the answer to its earlier send "
                                    "was not recorded: it may arrive twice"),
                      std::string::npos)
                << RssLog();
        }
    }
    const std::vector<CFeedSource> stored = StoredFeeds();
    ASSERT_EQ(stored.size(), 1u);
    for (const auto& [key, pending] : stored[0].PendingKeys)
        EXPECT_EQ(pending.sent, kMostUnansweredSends) << "only held items stay pending";
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FaultyDisk,
    ::testing::Values(
        // The write before the items goes through, the one after the first reply does not: the
        // state of a nearly full disk at every run.
        DiskCase{"FullAfterTheFirstReply",
                 [](testsupport::FaultyFileIo& io, const std::string&) {
                     io.FailFrom(testsupport::FaultyFileIo::kWrite, ENOSPC, 2);
                     return std::unique_ptr<platform::IFileIo>();
                 }},
        DiskCase{"NoRoomForALargerFile",
                 [](testsupport::FaultyFileIo&, const std::string& list) {
                     return std::unique_ptr<platform::IFileIo>(
                         std::make_unique<NoRoomToGrow>(std::filesystem::file_size(list)));
                 }}),
    testsupport::ByLabel());

// A list written with pending keys (by a run that could not record the answers): an item sent
// once without a recorded answer goes again and is told, in the RSS log and as a notice; one
// sent twice is held, named at every reading with what to do, and goes once its pending key is
// removed; the pending key of an item that left the feed is kept, with one line saying until
// when.
TEST_F(RssRunTest, PendingKeysFoundAtARun)
{
    m_http.Put("feed.xml", Rss(Item("one", "Tue, 03 Mar 2026 10:00:00 GMT") + kTwo + kThree));
    const std::string link = m_http.Url("/feed.xml");
    CFeedSource& feed = AddFeed(link);
    const std::vector<KeyedItem> keyed = KeyItems({ItemOf("one", "Tue, 03 Mar 2026 10:00:00 GMT"),
                                                   ItemOf("two", "Mon, 02 Mar 2026 10:00:00 GMT"),
                                                   ItemOf("three", "Sun, 01 Mar 2026 10:00:00 GMT"),
                                                   ItemOf("gone", "Sat, 28 Feb 2026 10:00:00 GMT")});
    const std::int64_t now = SecondsOf(m_test.m_clock.Now());
    const std::int64_t dayAgo = now - 24 * 3600;
    feed.ItemKeys = RememberedKeys{{keyed[2].key, dayAgo}};
    feed.PendingKeys = {{keyed[1].key, {dayAgo, 1}}, {keyed[0].key, {dayAgo, 2}}, {keyed[3].key, {dayAgo, 1}}};
    WriteRunState(0);
    const std::string held = "RSS feed " + link + ": item 'one' to " + kReader +
                             " was tried twice without its answer being recorded (it may have arrived twice, once or "
                             "not at all), so it is not sent again; to send it again, remove the <Pending> element of " +
                             keyed[0].key + " from the feed's ItemKeys in " + m_data.Folder() + "TelmoraSorvaneRss.xml\n";
    const std::string goesAgain = "RSS feed " + link + ": item 'two' goes again, as the answer to its earlier send was "
                                  "not recorded: it may arrive twice";
    const std::string keptLine = "RSS feed " + link + ": the item of pending key " + keyed[3].key +
                                 ", tried once without its answer being recorded (it may have arrived once or not at "
                                 "all), has left the feed; its mark is kept until " +
                                 platform::FormatLocalTime(m_test.m_clock.Now() + std::chrono::hours(29 * 24),
                                                           "%Y-%m-%d %H:%M:%S") +
                                 ": if it comes back by then, it goes again once, else it counts as mailed";

    Run();

    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"two"}));
    EXPECT_NE(RssLog().find(goesAgain), std::string::npos) << RssLog();
    EXPECT_EQ(m_test.m_logs.Notices(), std::vector<std::string>{goesAgain});
    EXPECT_EQ(CountOf(RssLog(), keptLine), 1) << RssLog();
    EXPECT_EQ(Failures(), held);
    std::vector<CFeedSource> stored = StoredFeeds();
    EXPECT_EQ(stored.at(0).PendingKeys,
              (PendingKeyList{{keyed[0].key, {now, 2}}, {keyed[3].key, {dayAgo, 1, true}}}));
    EXPECT_EQ(stored[0].ItemKeys->count(keyed[1].key), 1u);
    EXPECT_TRUE(stored[0].LastDownload.has_value()) << "a held item waits for the admin, not for the next run";

    m_test.m_clock.Advance(std::chrono::hours(1));
    m_test.m_config.ReadRSSXML("", Files());
    Run();
    EXPECT_EQ(Failures(), held + held);
    EXPECT_EQ(m_sink.MailCount(), 1u);
    EXPECT_EQ(CountOf(RssLog(), keptLine), 1) << "said once, at the reading it left";
    EXPECT_EQ(m_test.m_logs.Notices().size(), 1u);

    // The admin removes the pending key, as the line says.
    std::string text = testsupport::ReadFileText(m_data.Folder() + "TelmoraSorvaneRss.xml");
    const std::size_t at = text.rfind("<Pending", text.find(keyed[0].key));
    text.erase(at, text.find("</Pending>", at) + std::string("</Pending>").size() - at);
    testsupport::WriteFileText(m_data.Folder() + "TelmoraSorvaneRss.xml", text);
    m_test.m_config.ReadRSSXML("", Files());
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), ItemSubjects({"two", "one"}));
    EXPECT_EQ(StoredFeeds().at(0).PendingKeys, (PendingKeyList{{keyed[3].key, {dayAgo, 1, true}}}));
}

// Fault guarded: a feed whose list could not be written warned at every run, as the status that
// holds back the warnings was never stored. The warning goes only after the feed's state was
// written in the run.
TEST_F(RssRunTest, AFailingFeedWhoseListCannotBeWrittenSendsNoWarning)
{
    CFeedSource& feed = AddFeed(m_http.Url("/status/404"));
    m_io.FailAt(testsupport::FaultyFileIo::kWrite, ENOSPC, 0);

    Run();
    Run();
    EXPECT_EQ(m_sink.MailCount(), 0u);
    EXPECT_EQ(CountOf(Failures(), "its state was not saved, so the RSS step stops: "), 2) << Failures();

    m_io.Clear();
    Run();
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), std::vector<std::string>{"Invalid Rss Link"});
    EXPECT_EQ(feed.Status, "Invalid Link");
    EXPECT_EQ(StoredFeeds().at(0).Status, "Invalid Link");
}

// Fault guarded (a feed turning to failing warns once): the status that holds back the next
// warnings was set though no server took the warning, so the admin never heard of the feed.
TEST_F(RssRunTest, AFailingFeedIsMarkedWarnedOnlyOnceItsWarningWent)
{
    m_test.m_config.m_smtpServers = {ServerAt(testsupport::ClosedTcpPort(), "down")};
    CFeedSource& feed = AddFeed(m_http.Url("/status/404"));

    Run();
    EXPECT_EQ(feed.Status, "");
    EXPECT_EQ(StoredFeeds().at(0).Status, "");

    UseSink(m_sink);
    Run();
    Run();
    EXPECT_EQ(Subjects(m_sink.Mails()), std::vector<std::string>{"Invalid Rss Link"});
    EXPECT_EQ(StoredFeeds().at(0).Status, "Invalid Link");
    EXPECT_EQ(CountOf(Failures(), "RSS Failed to download HTTP status 404"), 3) << Failures();
}

// The run writes each feed's state into the list itself; nothing else saves it.
TEST_F(RssRunTest, TheListFileKeepsTheNewState)
{
    m_http.Put("feed.xml", Rss(kOne + kTwo));
    AddFeed(m_http.Url("/feed.xml"));
    AddFeed(m_http.Url("/status/500"));

    Run();

    const std::vector<CFeedSource> stored = StoredFeeds();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].LastCheck, "Tue, 03 Mar 2026 10:00:00 GMT");
    EXPECT_EQ(stored[0].Status, "");
    EXPECT_TRUE(stored[0].LastDownload.has_value());
    EXPECT_EQ(stored[0].LastDownload, m_test.m_config.m_feeds[0].LastDownload);
    ASSERT_TRUE(stored[0].ItemKeys.has_value());
    EXPECT_EQ(stored[0].ItemKeys->size(), 2u);
    EXPECT_EQ(stored[0].ItemKeys, m_test.m_config.m_feeds[0].ItemKeys);
    EXPECT_FALSE(stored[1].LastDownload.has_value());
    EXPECT_EQ(stored[1].LastCheck, "");
    EXPECT_EQ(stored[1].Status, "Invalid Link");
    EXPECT_FALSE(stored[1].ItemKeys.has_value()) << "no document read: nothing to count from yet";
}

}  // namespace
