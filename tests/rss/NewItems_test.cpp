// Which items are new, the order they are mailed in, how a feed stored without keys is counted
// once from its LastCheck, and which remembered keys are forgotten. Documents are lists of
// items by title (newest first, as feeds list them, unless a case says otherwise).
#include "rss/NewItems.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/ParamLabel.h"

namespace {

using namespace kvRSSFramework;

constexpr std::int64_t kNow = 1772532000;  // 2026-03-03 10:00:00 UTC
constexpr std::int64_t kDay = 86400;

struct Entry {
    std::string title;
    std::string date;
};

// Items known by their link, which is their title.
std::vector<KeyedItem> Document(const std::vector<Entry>& entries)
{
    std::vector<CFeedItem> items;
    for (const Entry& entry : entries) {
        CFeedItem item;
        item.title = entry.title;
        item.link = "https://news.example/" + entry.title;
        item.pubdate = entry.date;
        items.push_back(item);
    }
    return KeyItems(items);
}

std::vector<std::string> Titles(const std::vector<KeyedItem>& items)
{
    std::vector<std::string> titles;
    for (const KeyedItem& keyed : items)
        titles.push_back(keyed.item.title);
    return titles;
}

// The keys of the items of `document` with these titles, seen at `seen`.
RememberedKeys KeysOf(const std::vector<KeyedItem>& document, const std::vector<std::string>& titles,
                      std::int64_t seen = kNow)
{
    RememberedKeys keys;
    for (const KeyedItem& keyed : document)
        for (const std::string& title : titles)
            if (keyed.item.title == title)
                keys[keyed.key] = seen;
    return keys;
}

const std::string kMar1 = "Sun, 01 Mar 2026 10:00:00 GMT";
const std::string kMar2 = "Mon, 02 Mar 2026 10:00:00 GMT";
const std::string kMar3 = "Tue, 03 Mar 2026 10:00:00 GMT";

struct OrderCase {
    const char* label;
    std::vector<Entry> document;
    std::vector<std::string> remembered;
    std::vector<std::string> mailed;  // in the order they go out
};

class MailOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MailOrder, NewItemsGoOutByDateElseInReverseDocumentOrder)
{
    const OrderCase& c = GetParam();
    const std::vector<KeyedItem> document = Document(c.document);
    EXPECT_EQ(Titles(SelectNewItems(document, KeysOf(document, c.remembered))), c.mailed);
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, MailOrder,
    ::testing::Values(
        OrderCase{"NewestFirstFeed", {{"c", kMar3}, {"b", kMar2}, {"a", kMar1}}, {}, {"a", "b", "c"}},
        OrderCase{"OldestFirstFeed", {{"a", kMar1}, {"b", kMar2}, {"c", kMar3}}, {}, {"a", "b", "c"}},
        OrderCase{"ItemAddedAtTheEndOfAnOldestFirstFeed",
                  {{"a", kMar1}, {"b", kMar2}, {"c", kMar3}},
                  {"a", "b"},
                  {"c"}},
        OrderCase{"NewItemWithTheDateOfTheLastMailed", {{"new", kMar2}, {"b", kMar2}, {"a", kMar1}}, {"b", "a"}, {"new"}},
        OrderCase{"TiesKeepTheLaterInTheDocumentFirst",
                  {{"p", kMar2}, {"q", kMar2}, {"r", kMar1}},
                  {},
                  {"r", "q", "p"}},
        OrderCase{"MixedZonesByTheirInstant",
                  {{"late", "Mon, 02 Mar 2026 09:30:00 -0100"}, {"early", "Mon, 02 Mar 2026 10:00:00 +0000"}},
                  {},
                  {"early", "late"}},
        OrderCase{"OneUndatedItemTakesReverseDocumentOrder",
                  {{"x", kMar1}, {"y", ""}, {"z", kMar3}},
                  {},
                  {"z", "y", "x"}},
        OrderCase{"UnparsableDateCountsAsNone", {{"x", kMar1}, {"y", "someday"}}, {}, {"y", "x"}},
        OrderCase{"OnlyTheNewDecide", {{"x", kMar1}, {"y", "someday"}, {"z", kMar2}}, {"y"}, {"x", "z"}},
        OrderCase{"EverythingRemembered", {{"a", kMar1}, {"b", ""}}, {"a", "b"}, {}}),
    testsupport::ByLabel());

struct MigrationCase {
    const char* label;
    std::vector<Entry> document;
    std::string lastCheck;
    std::vector<std::string> countedAsMailed;
    bool understood = true;
};

class LastCheckMigration : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(LastCheckMigration, CountsTheItemsTheOldMarkerHadMailed)
{
    const MigrationCase& c = GetParam();
    const std::vector<KeyedItem> document = Document(c.document);
    const Migration migration = MigrateLastCheck(document, c.lastCheck, kNow);
    EXPECT_EQ(migration.keys, KeysOf(document, c.countedAsMailed));
    EXPECT_EQ(migration.understood, c.understood);
}

const std::vector<Entry> kFourItems{{"four", kMar3}, {"three", kMar2}, {"two", kMar1}, {"one", "Sat, 28 Feb 2026 10:00:00 GMT"}};

INSTANTIATE_TEST_SUITE_P(
    StoredFeeds, LastCheckMigration,
    ::testing::Values(
        MigrationCase{"EmptyLastCheckMakesEveryItemNew", kFourItems, "", {}},
        MigrationCase{"EqualToAnItemsDateWithoutRegardToCase", kFourItems, "mon, 02 mar 2026 10:00:00 gmt",
                      {"three", "two", "one"}},
        MigrationCase{"EqualToTheFirstItemMakesNothingNew", kFourItems, kMar3, {"four", "three", "two", "one"}},
        MigrationCase{"TheFirstMatchDecides", {{"b", kMar2}, {"a", kMar2}, {"z", kMar1}}, kMar2, {"b", "a", "z"}},
        MigrationCase{"EqualToTheLinkOfAnUndatedItem",
                      {{"new", ""}, {"old", ""}, {"older", kMar1}},
                      "https://news.example/old",
                      {"old", "older"}},
        MigrationCase{"ADateOfAnItemThatLeftMakesTheLaterNew",
                      kFourItems,
                      "Sun, 01 Mar 2026 12:00:00 GMT",
                      {"two", "one"}},
        MigrationCase{"UndatedItemsCountAsMailedBesideADate",
                      {{"new", kMar3}, {"undated", ""}, {"old", kMar1}},
                      "2026-03-02T00:00:00Z",
                      {"undated", "old"}},
        MigrationCase{"TheOldHourText", kFourItems, "Sunday March 01 2026 23", {"two", "one"}},
        MigrationCase{"NeitherItemNorTimeMakesEveryItemNew", kFourItems, "something else", {}, false}),
    testsupport::ByLabel());

TEST(RefreshKeys, KeysOfTheDocumentAreSeenNowAndNeverForgotten)
{
    const std::vector<KeyedItem> document = Document({{"kept", ""}, {"new", ""}});
    RememberedKeys keys = KeysOf(document, {"kept"}, kNow - 400 * kDay);
    const std::vector<KeyedItem> gone = Document({{"left", ""}});
    keys[gone[0].key] = kNow - 30 * kDay;

    RefreshKeys(keys, document, kNow);

    RememberedKeys expected = KeysOf(document, {"kept"}, kNow);
    expected[gone[0].key] = kNow - 30 * kDay;  // 30 days exactly: not yet
    EXPECT_EQ(keys, expected);

    RefreshKeys(keys, document, kNow + 1);
    EXPECT_EQ(keys, KeysOf(document, {"kept"}, kNow + 1)) << "30 days and a second: forgotten";
}

TEST(RefreshKeys, AnEmptyDocumentForgetsNothing)
{
    RememberedKeys keys = KeysOf(Document({{"a", ""}}), {"a"}, kNow - 100 * kDay);
    const RememberedKeys before = keys;
    RefreshKeys(keys, {}, kNow);
    EXPECT_EQ(keys, before);
}

// Past the cap the keys seen longest ago go first; a key of the document stays even beyond it.
TEST(RefreshKeys, KeepsAtMostTheCapDroppingThoseSeenLongestAgo)
{
    std::vector<Entry> entries;
    for (std::size_t n = 0; n < kMostKeys + 5; ++n)
        entries.push_back({"item" + std::to_string(n), ""});
    const std::vector<KeyedItem> old = Document(entries);
    RememberedKeys keys;
    for (std::size_t n = 0; n < old.size(); ++n)
        keys[old[n].key] = kNow - static_cast<std::int64_t>(n);  // item0 seen last, the highest longest ago
    const std::vector<KeyedItem> document = Document({{"item" + std::to_string(kMostKeys + 4), ""}, {"fresh", ""}});

    RefreshKeys(keys, document, kNow);

    EXPECT_EQ(keys.size(), kMostKeys);
    EXPECT_EQ(keys.count(document[0].key), 1u) << "in the document: kept though seen longest ago";
    EXPECT_EQ(keys.count(old[kMostKeys + 3].key), 0u);
    EXPECT_EQ(keys.count(old[kMostKeys - 1].key), 0u);
    EXPECT_EQ(keys.count(old[kMostKeys - 2].key), 1u);

    // A document larger than the cap keeps every key of it.
    RememberedKeys all;
    for (const KeyedItem& keyed : old)
        all[keyed.key] = kNow - 1;
    RefreshKeys(all, old, kNow);
    EXPECT_EQ(all.size(), old.size());
}

// An item keyed as the document reads it and as the earlier releases read it: by written
// names with entity references left out (`writtenTitle`), by the root's namespaces
// (`rootTitle`); an empty title: that release read no item there.
KeyedItem WithFormerKeys(const std::string& title, const std::string& writtenTitle, const std::string& rootTitle = "")
{
    CFeedItem item;
    item.title = title;
    const auto former = [&item](const std::string& formerTitle) {
        CFeedItem read = item;
        read.title = formerTitle;
        return formerTitle.empty() ? std::nullopt : std::optional<CFeedItem>(read);
    };
    return KeyItems(std::vector<DocumentItem>{{item, former(writtenTitle), former(rootTitle)}}).at(0);
}

CFeedItem Titled(const std::string& title)
{
    CFeedItem item;
    item.title = title;
    return item;
}

// Fault guarded: the items whose key a new reading changed (HTML entities, XHTML descriptions)
// went again once to every feed whose list an earlier release had written; and items that
// release had read alike, of which it mailed one, counted as mailed all. A former key counts
// where exactly one item of the document has it; items that share it go, and are returned.
TEST(AdoptFormerKeys, AFormerKeyOfOneItemIsItsKeyAndOneThatItemsShareKnowsNone)
{
    const KeyedItem cafe = WithFormerKeys("caf\xC3\xA9", "caf");
    const KeyedItem cafeAgain = WithFormerKeys("caf\xC3\xA8", "caf");  // one former key for both
    const KeyedItem creme = WithFormerKeys("cr\xC3\xA8me", "crme", "cr\xC3\xA8me <p>");
    const KeyedItem digest = WithFormerKeys("digest 1", "digest 1", "digest");  // known by its second
    const KeyedItem fresh = WithFormerKeys("br\xC3\xBBl\xC3\xA9" "e", "brle");
    ASSERT_EQ(cafe.formerKeys.size(), 1u);
    ASSERT_EQ(creme.formerKeys.size(), 2u);
    ASSERT_EQ(digest.formerKeys.size(), 1u) << "a former key equal to the key is none";
    const std::vector<KeyedItem> document = {cafe, cafeAgain, creme, digest, fresh};
    RememberedKeys keys = {{cafe.formerKeys[0], kNow - 2 * kDay},
                           {creme.formerKeys[0], kNow - 3 * kDay},
                           {creme.formerKeys[1], kNow - kDay},
                           {digest.formerKeys[0], kNow - 4 * kDay},
                           {"other", kNow - 5 * kDay}};

    const std::set<std::string> shared = AdoptFormerKeys(keys, document);

    EXPECT_EQ(keys, (RememberedKeys{{cafe.formerKeys[0], kNow - 2 * kDay},
                                    {creme.key, kNow - kDay},
                                    {digest.key, kNow - 4 * kDay},
                                    {"other", kNow - 5 * kDay}}));
    EXPECT_EQ(shared, (std::set<std::string>{cafe.key, cafeAgain.key}));
    EXPECT_EQ(Titles(SelectNewItems(document, keys)),
              (std::vector<std::string>{"br\xC3\xBBl\xC3\xA9" "e", "caf\xC3\xA8", "caf\xC3\xA9"}));

    // A former key that an item has as its key now is that item's; the other item shares it.
    const KeyedItem plainCaf = KeyItems(std::vector<CFeedItem>{Titled("caf")}).at(0);
    ASSERT_EQ(plainCaf.key, cafe.formerKeys[0]);
    RememberedKeys mine = {{plainCaf.key, kNow}};
    EXPECT_EQ(AdoptFormerKeys(mine, {cafe, plainCaf}), std::set<std::string>{cafe.key});
    EXPECT_EQ(mine, (RememberedKeys{{plainCaf.key, kNow}}));

    // Once it is the only item that has it, it counts.
    EXPECT_TRUE(AdoptFormerKeys(mine, {cafe}).empty());
    EXPECT_EQ(mine, (RememberedKeys{{cafe.key, kNow}}));
}

TEST(LastCheckOf, IsTheMarkerOfTheTopmostRememberedItem)
{
    const std::vector<KeyedItem> document = Document({{"new", kMar3}, {"undated", ""}, {"old", kMar1}});
    EXPECT_EQ(LastCheckOf(document, KeysOf(document, {"old", "undated"}), "before"), "https://news.example/undated");
    EXPECT_EQ(LastCheckOf(document, KeysOf(document, {"old"}), "before"), kMar1);
    EXPECT_EQ(LastCheckOf(document, {}, "before"), "before");
}

}  // namespace
