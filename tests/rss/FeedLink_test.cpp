#include "rss/FeedLink.h"

#include <gtest/gtest.h>

namespace {

TEST(FeedLinkShown, HidesThePasswordOfTheUserPartAndTokens)
{
    struct Case {
        const char* link;
        const char* shown;
    } cases[] = {
        {"https://user:secret@feeds.example.test/rss", "https://user:***@feeds.example.test/rss"},
        {"http://user:p%40ss@feeds.example.test:8080/a?b=c", "http://user:***@feeds.example.test:8080/a?b=c"},
        // A login without ':' is a token standing for user and password.
        {"https://Tk9secret@feeds.example.test/rss", "https://***@feeds.example.test/rss"},
        {"https://feeds.example.test/rss?feed_token=Tk9&a=b", "https://feeds.example.test/rss?feed_token=***&a=b"},
        {"https://feeds.example.test/rss?mail=a@b.test", "https://feeds.example.test/rss?mail=a@b.test"},
        {"https://feeds.example.test:443/rss", "https://feeds.example.test:443/rss"},
        // libcurl takes a link without its scheme as http, and names one it cannot parse whole.
        {"reader:secret@feeds.example.test/rss", "reader:***@feeds.example.test/rss"},
        {"reader:pw@feeds.example.test/rss?next=http://x", "reader:***@feeds.example.test/rss?next=http://x"},
        {"https://user:p/ss@feeds.example.test/rss", "https://***@feeds.example.test/rss"},
        {"not a link", "not a link"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeedLinkShown(c.link), c.shown) << c.link;
}

}  // namespace
