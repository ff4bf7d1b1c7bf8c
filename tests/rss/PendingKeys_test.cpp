// How the pending keys of a feed's items count their sends without a recorded answer: marked
// before an item goes, put back as they were where it was not answered, held at two, and
// dropped when their item left the feed.
#include "rss/PendingKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(PendingKeys, TheKeysOfItemsThatLeftTheFeedGoUnlessTheDocumentHasNoItems)
{
    const std::vector<KeyedItem> document = Document({"stays"});
    const std::vector<KeyedItem> left = Document({"left"});
    PendingKeyList pending{{document[0].key, {kBefore, 1}}, {left[0].key, {kBefore, 2}}};

    EXPECT_TRUE(DropKeysOfLeftItems(pending, {}).empty());
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_EQ(DropKeysOfLeftItems(pending, document), (PendingKeyList{{left[0].key, {kBefore, 2}}}));
    EXPECT_EQ(pending, (PendingKeyList{{document[0].key, {kBefore, 1}}}));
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
