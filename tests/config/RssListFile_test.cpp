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

TEST_F(RssListFileTest, RoundTripAndEmptyList)
{
    auto config = NewConfig();
    kvRSSFramework::CFeedSource feed;
    feed.Description = "Ärger & <Freude>";
    feed.Link = "https://example.com/?a=1&b=2";
    feed.RefreshRate = kvRSSFramework::RefreshDaily;
    feed.Destination = "x@example.com";
    config->m_feeds.push_back(feed);
    ASSERT_TRUE(config->SaveRSSXML(Context()).Ok());

    auto again = NewConfig();
    again->ReadRSSXML("", Context());
    ASSERT_EQ(again->m_feeds.size(), 1u);
    EXPECT_EQ(again->m_feeds[0].Description, feed.Description);
    EXPECT_EQ(again->m_feeds[0].Link, feed.Link);
    EXPECT_EQ(again->m_feeds[0].RefreshRate, kvRSSFramework::RefreshDaily);

    again->m_feeds.clear();
    ASSERT_TRUE(again->SaveRSSXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<RSSFeeds/>");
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
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<RSSFeeds/>");
}
