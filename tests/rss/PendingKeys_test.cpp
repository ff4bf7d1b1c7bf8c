// How the pending keys of a feed's items count their sends without a recorded answer: marked
// before an item goes, put back as they were where it was not answered, held at two, and kept
// while their item is away from the feed until they age into keys.
#include "rss/PendingKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rss/NewItems.h"

namespace {

using namespace kvRSSFramework;

constexpr std::int64_t kBefore = 1772500000;
constexpr std::int64_t kNow = 1772532000;

std::vector<KeyedItem> Document(const std::vector<std::string>& titles)
{
    std::vector<CFeedItem> items;
    for (const std::string& title : titles) {
        CFeedItem item;
        item.title = title;
        items.push_back(item);
    }
    return KeyItems(items);
}

std::vector<std::string> Titles(const std::vector<KeyedItem>& items)
{
    std::vector<std::string> titles;
    for (const KeyedItem& item : items)
        titles.push_back(item.item.title);
    return titles;
}

TEST(PendingKeys, MarkingCountsOneSendMoreAndPuttingBackRestoresWhatWasThere)
{
    const std::string fresh(64, 'a');
    const std::string again(64, 'b');
    PendingKeyList pending{{again, {kBefore, 1}}};

    const std::optional<PendingKey> freshBefore = MarkPending(pending, fresh, kNow);
    const std::optional<PendingKey> againBefore = MarkPending(pending, again, kNow);

    EXPECT_EQ(freshBefore, std::nullopt);
    EXPECT_EQ(againBefore, (PendingKey{kBefore, 1}));
    EXPECT_EQ(pending, (PendingKeyList{{fresh, {kNow, 1}}, {again, {kNow, 2}}}));
    PutBack(pending, fresh, freshBefore);
    PutBack(pending, again, againBefore);
    EXPECT_EQ(pending, (PendingKeyList{{again, {kBefore, 1}}}));
}

TEST(PendingKeys, AnItemSentTwiceWithoutARecordedAnswerIsHeld)
{
    std::vector<KeyedItem> items = Document({"never", "once", "twice", "more"});
    const PendingKeyList pending{{items[1].key, {kBefore, 1}}, {items[2].key, {kBefore, 2}}, {items[3].key, {kBefore, 5}}};

    const std::vector<KeyedItem> held = TakeHeldItems(items, pending);

    EXPECT_EQ(Titles(held), (std::vector<std::string>{"twice", "more"}));
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"never", "once"}));
}

// Fault guarded: the mark of an item that left the feed for one reading was dropped, so an
// item held after two sends without a recorded answer was new again when it came back and went
// a third time. A mark lives as a key does: renewed while its item is in the feed, kept 30
// days from then while it is not (its leaving told once), then a key seen at that reading.
TEST(RefreshMarks, KeepsTheMarkOfAnAbsentItemForItsLifetimeThenMakesItAKey)
{
    constexpr std::int64_t kLifetime = kKeyLifetime.count();
    const std::vector<KeyedItem> items = Document({"present", "leaving", "away", "lastDay", "expired", "returned"});
    const auto key = [&items](std::size_t index) { return items[index].key; };
    PendingKeyList pending{
        {key(0), {kBefore, 1}},
        {key(1), {kBefore, 2}},
        {key(2), {kNow - 10, 2, true}},
        {key(3), {kNow - kLifetime, 1, true}},
        {key(4), {kNow - kLifetime - 1, 2, true}},
        {key(5), {kBefore, 2, true}},
    };
    RememberedKeys keys{{std::string(64, 'f'), kBefore}};

    const AbsentMarks absent = RefreshMarks(pending, keys, {items[0], items[5]}, kNow);

    EXPECT_EQ(absent.left, (PendingKeyList{{key(1), {kBefore, 2, true}}})) << "told once, at the reading it left";
    EXPECT_EQ(absent.agedOut, (PendingKeyList{{key(4), {kNow - kLifetime - 1, 2, true}}}));
    EXPECT_EQ(pending, (PendingKeyList{
                           {key(0), {kNow, 1}},
                           {key(1), {kBefore, 2, true}},
                           {key(2), {kNow - 10, 2, true}},
                           {key(3), {kNow - kLifetime, 1, true}},
                           {key(5), {kNow, 2}},
                       }));
    EXPECT_EQ(keys, (RememberedKeys{{std::string(64, 'f'), kBefore}, {key(4), kNow}}));
}

// A feed answering an empty list for a while has not lost its items: nothing is renewed, aged
// or told.
TEST(RefreshMarks, ADocumentWithoutItemsChangesNothing)
{
    const std::vector<KeyedItem> items = Document({"expired"});
    PendingKeyList pending{{items[0].key, {kNow - kKeyLifetime.count() - 1, 2}}};
    const PendingKeyList before = pending;
    RememberedKeys keys;

    const AbsentMarks absent = RefreshMarks(pending, keys, {}, kNow);

    EXPECT_TRUE(absent.left.empty());
    EXPECT_TRUE(absent.agedOut.empty());
    EXPECT_EQ(pending, before);
    EXPECT_TRUE(keys.empty());
}

// An item whose key changed since an earlier release keeps its mark: marked under the former
// key, it would count as not pending and go a third time, or be held for nothing.
TEST(PendingKeys, MarksUnderAFormerKeyMoveToTheKeyOfEachItemThatHadIt)
{
    const auto withFormer = [](const std::string& title, const std::string& formerTitle) {
        CFeedItem item;
        item.title = title;
        CFeedItem former = item;
        former.title = formerTitle;
        return KeyItems(std::vector<DocumentItem>{{item, std::nullopt, former}}).at(0);
    };
    const KeyedItem moved = withFormer("moved", "moved before");
    const KeyedItem both = withFormer("both", "both before");           // marked under either key
    const KeyedItem digest1 = withFormer("digest 1", "digest");         // one former key for two
    const KeyedItem digest2 = withFormer("digest 2", "digest");
    const KeyedItem plain = Document({"plain"})[0];
    PendingKeyList pending{{moved.formerKeys[0], {kBefore, 1}},
                           {both.formerKeys[0], {kBefore, 2}},
                           {both.key, {kNow, 1}},
                           {digest1.formerKeys[0], {kBefore, 1}},
                           {digest2.key, {kNow, 2}},
                           {plain.key, {kNow, 1}}};

    MoveFormerMarks(pending, {moved, both, digest1, digest2, plain});

    EXPECT_EQ(pending, (PendingKeyList{{moved.key, {kBefore, 1}},
                                       {both.key, {kBefore, 2}},
                                       {digest1.key, {kBefore, 1}},
                                       {digest2.key, {kNow, 2}},
                                       {plain.key, {kNow, 1}}}));
}

}  // namespace
