#include "rss/PendingKeys.h"

#include <algorithm>
#include <set>

namespace kvRSSFramework {

std::vector<KeyedItem> TakeHeldItems(std::vector<KeyedItem>& items, const PendingKeyList& pending)
{
    std::vector<KeyedItem> held;
    const auto isHeld = [&pending](const KeyedItem& item) {
        const auto found = pending.find(item.key);
        return found != pending.end() && found->second.sent >= kMostUnansweredSends;
    };
    std::copy_if(items.begin(), items.end(), std::back_inserter(held), isHeld);
    items.erase(std::remove_if(items.begin(), items.end(), isHeld), items.end());
    return held;
}

std::optional<PendingKey> MarkPending(PendingKeyList& pending, const std::string& key, std::int64_t now)
{
    const auto found = pending.find(key);
    const std::optional<PendingKey> before =
        found == pending.end() ? std::nullopt : std::optional<PendingKey>(found->second);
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

PendingKeyList DropKeysOfLeftItems(PendingKeyList& pending, const std::vector<KeyedItem>& document)
{
    PendingKeyList dropped;
    if (document.empty())
        return dropped;
    std::set<std::string> inDocument;
    for (const KeyedItem& item : document)
        inDocument.insert(item.key);
    for (auto entry = pending.begin(); entry != pending.end();) {
        if (inDocument.count(entry->first) == 0) {
            dropped.insert(*entry);
            entry = pending.erase(entry);
        } else {
            ++entry;
        }
    }
    return dropped;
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
            if (!placed && current->second.sent < mark->second.sent)
                current->second = mark->second;
            moved.insert(former);
        }
    for (const KeyedItem& item : document)
        moved.erase(item.key);
    for (const std::string& former : moved)
        pending.erase(former);
}

}  // namespace kvRSSFramework
