/*
 * Keeps a feed's pending marks: per item key, when its item was last seen, how many sends went
 * without a recorded answer, and whether it is away from the feed. MarkPending and PutBack
 * surround one send, and TakeHeldItems withholds items at the send limit. RefreshMarks renews,
 * ages out and reports marks after a reading, and MoveFormerMarks carries marks over from keys an
 * older reading gave an item.
 */
#include "rss/PendingKeys.h"

#include <algorithm>
#include <set>

#include "rss/NewItems.h"

namespace kvRSSFramework {

std::vector<KeyedItem> TakeHeldItems(std::vector<KeyedItem>& items, const PendingKeyList& pending)
{
    std::vector<KeyedItem> held;
    const auto isHeld = [&pending](const KeyedItem& item) {
        const auto found = pending.find(item.key);
        // Held means kMostUnansweredSends or more; with the limit at 2, an item tried twice
        // without an answer is taken out, and both lists keep their relative order.
        return found != pending.end() && found->second.sent >= kMostUnansweredSends;
    };
    std::copy_if(items.begin(), items.end(), std::back_inserter(held), isHeld);
    items.erase(std::remove_if(items.begin(), items.end(), isHeld), items.end());
    return held;
}

std::string TriedWithoutAnswer(int sent)
{
    const std::string times = sent == 1 ? "once" : sent == 2 ? "twice" : std::to_string(sent) + " times";
    const std::string arrived = sent == 1 ? "once or not at all"
                                : sent == 2 ? "twice, once or not at all"
                                            : "up to " + times + ", or not at all";
    return "tried " + times + " without its answer being recorded (it may have arrived " + arrived + ")";
}

std::optional<PendingKey> MarkPending(PendingKeyList& pending, const std::string& key, std::int64_t now)
{
    const auto found = pending.find(key);
    const std::optional<PendingKey> before =
        found == pending.end() ? std::nullopt : std::optional<PendingKey>(found->second);
    // A mark with 1 send becomes 2; an unmarked key starts at 1.
    pending[key] = {now, (before ? before->sent : 0) + 1};
    return before;
}

void PutBack(PendingKeyList& pending, const std::string& key, const std::optional<PendingKey>& before)
{
    if (before)
        pending[key] = *before;
    else
        pending.erase(key);
}

AbsentMarks RefreshMarks(PendingKeyList& pending, RememberedKeys& keys, const std::vector<KeyedItem>& document,
                         std::int64_t now)
{
    AbsentMarks absent;
    if (document.empty())
        return absent;
    std::set<std::string> inDocument;
    for (const KeyedItem& item : document)
        inDocument.insert(item.key);
    // The lifetime counts from the last reading that held the item, since seen is not renewed
    // while it is away. Past it, the mark becomes a key seen now and leaves the list.
    for (auto entry = pending.begin(); entry != pending.end();) {
        PendingKey& mark = entry->second;
        if (inDocument.count(entry->first) != 0) {
            mark.seen = now;
            mark.absent = false;
        } else if (now - mark.seen > kKeyLifetime.count()) {
            absent.agedOut.insert(*entry);
            keys[entry->first] = now;
            entry = pending.erase(entry);
            continue;
        } else if (!mark.absent) {
            // The absent flag makes left report an item once, at the first reading that misses it,
            // not at every reading after.
            mark.absent = true;
            absent.left.insert(*entry);
        }
        ++entry;
    }
    return absent;
}

void MoveFormerMarks(PendingKeyList& pending, const std::vector<KeyedItem>& document)
{
    std::set<std::string> moved;
    for (const KeyedItem& item : document)
        for (const std::string& former : item.formerKeys) {
            const auto mark = pending.find(former);
            if (mark == pending.end())
                continue;
            const auto [current, placed] = pending.emplace(item.key, mark->second);
            // On a tie the mark already under the key stays; inserting into a std::map leaves the
            // iterator mark valid.
            if (!placed && current->second.sent < mark->second.sent)
                current->second = mark->second;
            moved.insert(former);
        }
    // A former key that is also some item's current key keeps its mark.
    for (const KeyedItem& item : document)
        moved.erase(item.key);
    for (const std::string& former : moved)
        pending.erase(former);
}

}  // namespace kvRSSFramework
