// Feed documents without a network: the walk of RSS 2.0 and RDF documents into the channel
// fields and the items, with what names an item (its guid, its rdf:about).
#include "rss/FeedDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ParamLabel.h"

namespace {

using namespace kvRSSFramework;

std::string Rss(const std::string& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel</title>"
           "<link>https://news.example/</link><description>d</description>" +
           items + "</channel></rss>";
}

std::vector<CFeedItem> Parse(const std::string& document, CFeedSource& channel)
{
    auto items = ParseFeedDocument(document, channel);
    EXPECT_TRUE(items.Ok()) << items.Error().text;
    return items.Ok() ? items.Value() : std::vector<CFeedItem>{};
}

std::vector<std::string> Titles(const std::vector<CFeedItem>& items)
{
    std::vector<std::string> titles;
    for (const CFeedItem& item : items)
        titles.push_back(item.title);
    return titles;
}

TEST(ParseFeedDocument, ChannelImageAndItemFieldsOfRss2)
{
    const std::string document =
        "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
        "<title>Channel title</title><copyright>(c) Maker</copyright><language>de</language>"
        "<webMaster>web@example.test</webMaster><lastBuildDate>Mon, 02 Mar 2026</lastBuildDate>"
        "<ttl>60</ttl><generator>gen 1</generator>"
        "<image><title>Logo</title><url>https://img.example/l.png</url><link>https://img.example/</link>"
        "<width>88</width><height>31</height><description>the logo</description></image>"
        "<item><title>Item title</title><author>first@example.test</author><dc:creator>Creator</dc:creator>"
        "<category>c1</category><description>text &amp; more</description><subject>subj</subject>"
        "<link>https://a.example/1</link><pubDate>Mon, 02 Mar 2026 10:00:00 GMT</pubDate><ttl>5</ttl>"
        "<guid isPermaLink=\"false\"> tag:a.example,2026:1 </guid></item>"
        "<item><dc:creator>Creator</dc:creator><author>later@example.test</author><title>t2</title></item>"
        "</channel></rss>";
    CFeedSource channel;
    const std::vector<CFeedItem> items = Parse(document, channel);

    EXPECT_EQ(channel.title, "Channel title");  // an item's title never replaces it
    EXPECT_EQ(channel.copyright, "(c) Maker");
    EXPECT_EQ(channel.feedlanguage, "de");
    EXPECT_EQ(channel.webmaster, "web@example.test");
    EXPECT_EQ(channel.lastbuilddate, "Mon, 02 Mar 2026");
    EXPECT_EQ(channel.ttl, "5");  // a ttl inside an item replaces the channel's
    EXPECT_EQ(channel.generator, "gen 1");
    EXPECT_EQ(channel.imagetitle, "Logo");
    EXPECT_EQ(channel.imageurl, "https://img.example/l.png");
    EXPECT_EQ(channel.imagelink, "https://img.example/");
    EXPECT_EQ(channel.imagewidth, "88");
    EXPECT_EQ(channel.imageheight, "31");
    EXPECT_EQ(channel.imagedescription, "the logo");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Item title");
    EXPECT_EQ(items[0].author, "Creator");  // dc:creator after author wins
    EXPECT_EQ(items[1].author, "later@example.test");
    EXPECT_EQ(items[0].category, "c1");
    EXPECT_EQ(items[0].description, "text & more");
    EXPECT_EQ(items[0].subject, "subj");
    EXPECT_EQ(items[0].link, "https://a.example/1");
    EXPECT_EQ(items[0].pubdate, "Mon, 02 Mar 2026 10:00:00 GMT");
    EXPECT_EQ(items[0].guid, " tag:a.example,2026:1 ");
    EXPECT_EQ(items[1].guid, "");
    EXPECT_EQ(items[0].about, "");
}

TEST(ParseFeedDocument, RdfItemsBesideTheChannelAreRead)
{
    const std::string document =
        "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<channel rdf:about=\"https://r.example/\"><title>RDF channel</title><link>https://r.example/</link></channel>"
        "<item rdf:about=\"https://r.example/1\"><title>first</title><link>https://r.example/1</link>"
        "<dc:creator>Ann</dc:creator><dc:date>2026-03-02</dc:date></item>"
        "<item rdf:about=\"https://r.example/2\"><title>second</title><link>https://r.example/2</link></item>"
        "</rdf:RDF>";
    CFeedSource channel;
    const std::vector<CFeedItem> items = Parse(document, channel);
    EXPECT_EQ(channel.title, "RDF channel");
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(items[0].author, "Ann");
    EXPECT_EQ(items[0].about, "https://r.example/1");
    EXPECT_EQ(items[1].about, "https://r.example/2");
}

TEST(ParseFeedDocument, CdataAndMarkupInsideTextAreKeptAsText)
{
    CFeedSource channel;
    const std::vector<CFeedItem> items =
        Parse(Rss("<item><title><![CDATA[<b>bold</b> & co]]></title><description>a<x>b</x>c</description></item>"),
              channel);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "<b>bold</b> & co");
    EXPECT_EQ(items[0].description, "abc");
}

struct RefusedCase {
    const char* label;
    std::string document;
};

class NotAFeed : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(NotAFeed, IsAFailureThatLeavesTheChannelAlone)
{
    CFeedSource channel;
    channel.title = "kept";
    const auto items = ParseFeedDocument(GetParam().document, channel);
    ASSERT_FALSE(items.Ok());
    EXPECT_NE(items.Error().text.find("not an XML document"), std::string::npos) << items.Error().text;
    EXPECT_EQ(channel.title, "kept");
}

INSTANTIATE_TEST_SUITE_P(Documents, NotAFeed,
                         ::testing::Values(RefusedCase{"Html", "<html><body><p>moved<br></body></html>"},
                                           RefusedCase{"Empty", ""},
                                           RefusedCase{"CutOff", "<rss><channel><item><title>x</ti"}),
                         testsupport::ByLabel());

// The parser reads nothing from outside: an external entity naming a local file stays
// unread, and a document's own entities do not grow the texts.
TEST(ParseFeedDocument, EntitiesAreNeverExpandedFromOutsideOrExponentially)
{
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        "<rss><channel><item><title>x&secret;y</title></item></channel></rss>";
    CFeedSource channel;
    auto items = ParseFeedDocument(external, channel);
    if (items.Ok()) {
        ASSERT_EQ(items.Value().size(), 1u);
        EXPECT_EQ(items.Value()[0].title.find("root:"), std::string::npos);
    }

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        std::string refs;
        for (int j = 0; j < 10; ++j)
            refs += "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + refs + "\">";
    }
    laughs += "]><rss><channel><item><title>&l9;</title></item></channel></rss>";
    auto bomb = ParseFeedDocument(laughs, channel);
    if (bomb.Ok()) {
        ASSERT_EQ(bomb.Value().size(), 1u);
        EXPECT_LT(bomb.Value()[0].title.size(), 1000u);
    }
}

}  // namespace
