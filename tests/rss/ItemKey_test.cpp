// What makes an item the same item at every reading: the keys are stored in the feed list, so
// their form may never change, and two items may share one only when they are one item.
#include "rss/ItemKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kvRSSFramework;

CFeedItem Item(std::string link, std::string title, std::string description = "", std::string pubdate = "")
{
    CFeedItem item;
    item.link = std::move(link);
    item.title = std::move(title);
    item.description = std::move(description);
    item.pubdate = std::move(pubdate);
    return item;
}

CFeedItem WithGuid(CFeedItem item, std::string guid)
{
    item.guid = std::move(guid);
    return item;
}

CFeedItem WithAbout(CFeedItem item, std::string about)
{
    item.about = std::move(about);
    return item;
}

// The stored form: SHA-256 of "<kind>:<text>" in lower-case hexadecimal.
TEST(ItemKey, IsTheDigestOfKindAndTextInTheStoredForm)
{
    const struct {
        const char* label;
        CFeedItem item;
        const char* key;
    } cases[] = {
        {"GuidTrimmedWinsOverEverythingElse",
         WithAbout(WithGuid(Item("https://x.example/", "t", "d", "Tue, 03 Mar 2026 10:00:00 GMT"),
                            "\n  tag:news.example,2026:1 \t"),
                   "https://r.example/1"),
         "f3a9492b58785e6e307a70607f7d00039666fea03d61d8ae9e5f900568b2aa76"},
        {"RdfAboutWithoutGuid", WithAbout(Item("https://x.example/", "t"), "https://r.example/1"),
         "95d0365390ef753be6269af065f30966cebf4dcde6a0e2ad809dcffc88d65995"},
        {"LinkTitleAndDescriptionWithoutEither", Item("https://news.example/a", "A title", "Some text"),
         "b14d2b0265ab608c4c850ea3b71b4f82e503e769425e6eb6dff95dc456d3e32c"},
        {"BlankGuidCountsAsNone", WithGuid(Item("https://news.example/a", "A title", "Some text"), "  "),
         "b14d2b0265ab608c4c850ea3b71b4f82e503e769425e6eb6dff95dc456d3e32c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemKey(c.item), c.key) << c.label;
}

struct PairCase {
    const char* label;
    CFeedItem first;
    CFeedItem second;
    bool sameItem;
};

TEST(ItemKey, SameItemOnlyWhereItsNameOrWholeTextIsTheSame)
{
    const CFeedItem plain = Item("https://news.example/a", "A title", "Some text", "Tue, 03 Mar 2026 10:00:00 GMT");
    const PairCase cases[] = {
        {"DateIsNeverPartOfTheKey", plain, Item(plain.link, plain.title, plain.description, "Wed, 04 Mar 2026"), true},
        {"WhiteSpaceRunsAreFolded", plain, Item(" https://news.example/a\n", "A\n  title", "Some\t\ttext  "), true},
        {"SharedLinkOtherTitle", plain, Item(plain.link, "Another title", plain.description), false},
        {"SharedTitleOtherLink", plain, Item("https://news.example/b", plain.title, plain.description), false},
        {"DescriptionOnlyItemsApart", Item("", "", "first text"), Item("", "", "second text"), false},
        {"TextChangedWithoutGuidIsNew", plain, Item(plain.link, plain.title, "Some text, corrected"), false},
        {"SameGuidWhateverTheText", WithGuid(plain, "g-1"), WithGuid(Item("https://other.example/", "New title"), "g-1"),
         true},
        {"GuidComparedExactly", WithGuid(plain, "g-1"), WithGuid(plain, "G-1"), false},
        {"GuidChangedIsNew", WithGuid(plain, "g-1"), WithGuid(plain, "g-2"), false},
        // The kinds stay apart: a guid that spells another item's about is another item.
        {"GuidAndAboutOfOneTextApart", WithGuid(plain, "https://r.example/1"), WithAbout(plain, "https://r.example/1"),
         false},
    };
    for (const PairCase& c : cases)
        EXPECT_EQ(ItemKey(c.first) == ItemKey(c.second), c.sameItem) << c.label;
}

TEST(KeyItems, KeepsTheFirstOfItemsSharingAKeyInDocumentOrder)
{
    const CFeedItem a = WithGuid(Item("https://news.example/a", "first a"), "a");
    const CFeedItem aAgain = WithGuid(Item("https://news.example/a", "second a"), "a");
    const CFeedItem b = Item("https://news.example/b", "b");
    const std::vector<KeyedItem> keyed = KeyItems({a, b, aAgain, b});
    ASSERT_EQ(keyed.size(), 2u);
    EXPECT_EQ(keyed[0].item.title, "first a");
    EXPECT_EQ(keyed[0].key, ItemKey(a));
    EXPECT_EQ(keyed[1].item.title, "b");
}

TEST(MarkerOf, IsThePublicationDateElseTheLinkElseTheTitle)
{
    EXPECT_EQ(MarkerOf(Item("https://l.example/", "t", "d", " Tue, 03 Mar 2026 ")), "Tue, 03 Mar 2026");
    EXPECT_EQ(MarkerOf(Item(" https://l.example/ ", "t")), "https://l.example/");
    EXPECT_EQ(MarkerOf(Item("", "the title")), "the title");
    EXPECT_EQ(MarkerOf(Item("", "", "description only")), "");
}

}  // namespace
