#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"

class RssListFileTest : public testsupport::ConfigFileTest {
protected:
    std::string FilePath() const { return data.Folder() + "TelmoraSorvaneRss.xml"; }
};

TEST_F(RssListFileTest, AttributeAndChildElementFormsAreRead)
{
    testsupport::WriteFileText(FilePath(),
                               "<RSSFeeds>"
                               "<RSSLinks Description=\"News\" Link=\"  https://example.com/feed  \" RefreshRate=\"2\""
                               " LastCheck=\"l\" CurrentCheck=\"c\" Destination=\"news@example.com\"/>"
                               "<RSSLinks Description=\"no link\"/>"
                               "<RSSLinks><Description>Blog</Description><Link>https://example.org/rss</Link>"
                               "<RefreshRate>7</RefreshRate><Destination>blog@example.org</Destination></RSSLinks>"
                               "<RSSLinks Link=\"https://example.net/\"/>"
                               "</RSSFeeds>");
    auto config = NewConfig();
    config->m_feeds.emplace_back();
    EXPECT_EQ(config->ReadRSSXML("", Context()), 0);
    ASSERT_EQ(config->m_feeds.size(), 3u);
    const auto& news = config->m_feeds[0];
    EXPECT_EQ(news.Link, "https://example.com/feed");
    EXPECT_EQ(news.RefreshRate, kvRSSFramework::RefreshEvery5Minutes);
    EXPECT_EQ(news.LastCheck, "l");
    EXPECT_EQ(news.Destination, "news@example.com");
    ASSERT_NE(news.Schedule, nullptr);
    EXPECT_EQ(news.Schedule->m_bBusy, 0);
    EXPECT_EQ(config->m_feeds[1].Description, "Blog");
    EXPECT_EQ(config->m_feeds[1].RefreshRate, kvRSSFramework::RefreshHourly);
    EXPECT_EQ(news.RefreshRateText, "2");
    EXPECT_EQ(config->m_feeds[1].RefreshRateText, "7");  // kept as read, though it counts as 3
    EXPECT_EQ(config->m_feeds[2].Schedule, nullptr);  // no rate, no schedule
    EXPECT_EQ(config->m_feeds[2].RefreshRateText, "");
}

// The fixture's clock stands at 2 January 2026, 03:04:05: a 5-minute feed that starts at 00:01
// runs next at 03:06, an hourly one that starts at 02:00 at 03:58; a feed without a rate has no
// schedule and keeps its text.
TEST_F(RssListFileTest, ReaderRecalculatesCurrentCheckFromTheSchedule)
{
    testsupport::WriteFileText(FilePath(),
                               "<RSSFeeds>"
                               "<RSSLinks Link=\"a\" RefreshRate=\"2\" CurrentCheck=\"\"/>"
                               "<RSSLinks><Link>b</Link><RefreshRate>3</RefreshRate>"
                               "<CurrentCheck>30:2:0</CurrentCheck></RSSLinks>"
                               "<RSSLinks Link=\"c\" CurrentCheck=\"30:2:0\"/>"
                               "</RSSFeeds>");
    auto config = NewConfig();
    config->ReadRSSXML("", Context());
    ASSERT_EQ(config->m_feeds.size(), 3u);
    EXPECT_EQ(config->m_feeds[0].CurrentCheck, "2:3:6");
    EXPECT_EQ(config->m_feeds[0].Schedule->IntervalKind, 1);
    EXPECT_EQ(config->m_feeds[1].CurrentCheck, "2:3:58");
    EXPECT_EQ(config->m_feeds[1].Schedule->Name, "RSS Link");
    EXPECT_EQ(config->m_feeds[2].CurrentCheck, "30:2:0");
    EXPECT_EQ(config->m_feeds[2].Schedule, nullptr);
}

TEST_F(RssListFileTest, RoundTripAndEmptyList)
{
    auto config = NewConfig();
    kvRSSFramework::CFeedSource feed;
    feed.Description = "Ärger & <Freude>";
    feed.Link = "https://example.com/?a=1&b=2";
    feed.RefreshRate = kvRSSFramework::RefreshDaily;
    feed.Destination = "x@example.com";
    feed.LastCheck = "Mon, 05 Jan 2026 10:00:00 GMT";
    feed.CurrentCheck = "2:3:6";
    feed.LastDownload = 1767225600;
    feed.Status = "Invalid Link";
    config->m_feeds.push_back(feed);
    ASSERT_TRUE(config->SaveRSSXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(FilePath()),
              "<RSSFeeds>\n"
              "  <RSSLinks>\n"
              "    <Description>Ärger &amp; &lt;Freude&gt;</Description>\n"
              "    <Link>https://example.com/?a=1&amp;b=2</Link>\n"
              "    <RefreshRate>1</RefreshRate>\n"
              "    <LastCheck>Mon, 05 Jan 2026 10:00:00 GMT</LastCheck>\n"
              "    <CurrentCheck>2:3:6</CurrentCheck>\n"
              "    <Destination>x@example.com</Destination>\n"
              "    <LastDownload>1767225600</LastDownload>\n"
              "    <Status>Invalid Link</Status>\n"
              "  </RSSLinks>\n"
              "</RSSFeeds>\n");

    auto again = NewConfig();
    again->ReadRSSXML("", Context());
    ASSERT_EQ(again->m_feeds.size(), 1u);
    EXPECT_EQ(again->m_feeds[0].Description, feed.Description);
    EXPECT_EQ(again->m_feeds[0].Link, feed.Link);
    EXPECT_EQ(again->m_feeds[0].RefreshRate, kvRSSFramework::RefreshDaily);
    EXPECT_EQ(again->m_feeds[0].LastCheck, feed.LastCheck);
    EXPECT_EQ(again->m_feeds[0].Destination, feed.Destination);
    EXPECT_EQ(again->m_feeds[0].LastDownload, feed.LastDownload);
    EXPECT_EQ(again->m_feeds[0].Status, feed.Status);
    // Daily: 00:01 + 5-minute steps, the first after 03:04:05.
    EXPECT_EQ(again->m_feeds[0].CurrentCheck, "2:3:6");

    again->m_feeds.clear();
    ASSERT_TRUE(again->SaveRSSXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<RSSFeeds />\n");
    config->ReadRSSXML("", Context());
    EXPECT_TRUE(config->m_feeds.empty());
}

TEST_F(RssListFileTest, MissingOrBrokenFileLeavesTheFeeds)
{
    auto config = NewConfig();
    config->m_feeds.emplace_back();
    config->ReadRSSXML("", Context());
    EXPECT_EQ(config->m_feeds.size(), 1u);
    testsupport::WriteFileText(FilePath(), "<RSSFeeds><RSSLinks Link=\"x\">");
    config->ReadRSSXML("", Context());
    EXPECT_EQ(config->m_feeds.size(), 1u);
}

TEST_F(RssListFileTest, FailedSaveIsReportedAndKeepsTheFile)
{
    testsupport::WriteFileText(FilePath(), "<RSSFeeds />");
    auto config = NewConfig();
    config->m_feeds.resize(3);
    {
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(config->SaveRSSXML(Context()).Ok());
    }
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<RSSFeeds />");
}

TEST_F(RssListFileTest, UnparsableFileIsKeptAsBackupBeforeItIsReplaced)
{
    const std::string broken = "<RSSFeeds><RSSLinks Link=\"https://example.com/feed\">";
    testsupport::WriteFileText(FilePath(), broken);
    auto config = NewConfig();
    config->ReadRSSXML("", Context());
    ASSERT_TRUE(config->m_feeds.empty());
    ASSERT_TRUE(config->SaveRSSXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(data.Path() / "TelmoraSorvaneRss_backup_2026-01-02_03-04-05.xml"), broken);
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<RSSFeeds />\n");
}
