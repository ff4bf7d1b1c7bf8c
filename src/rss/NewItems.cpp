/*
 * Works out which items of one freshly read feed document are new against the feed's remembered
 * keys (item key to the time it was last seen), and maintains that map. MigrateLastCheck builds it
 * once from a stored LastCheck text. AdoptFormerKeys moves times from keys an older reading gave
 * an item to its current key. RefreshKeys renews and trims the map, SelectNewItems orders the
 * unremembered items for mailing, and LastCheckOf derives the text to store.
 */
#include "rss/NewItems.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "rss/FeedDate.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

std::optional<std::int64_t> LastCheckTime(const std::string& lastCheck)
{
    if (auto date = ParseFeedDate(lastCheck))
        return date;
    return ParseHourText(lastCheck);
}

void Remember(RememberedKeys& keys, const KeyedItem& item, std::int64_t now) { keys[item.key] = now; }

// How many items of the document have each key, as their key or a former key.
std::map<std::string, int> HoldersOfKeys(const std::vector<KeyedItem>& document)
{
    std::map<std::string, int> holders;
    for (const KeyedItem& keyed : document) {
        ++holders[keyed.key];
        for (const std::string& former : keyed.formerKeys)
            ++holders[former];
    }
    return holders;
}

}  // namespace

Migration MigrateLastCheck(const std::vector<KeyedItem>& document, const std::string& lastCheck, std::int64_t now)
{
    Migration migration;
    // An empty LastCheck returns no keys with understood still true, so every item stays new.
    if (lastCheck.empty())
        return migration;
    const auto marked = std::find_if(document.begin(), document.end(), [&](const KeyedItem& keyed) {
        return util::EqualsNoCase(MarkerOf(keyed.item), lastCheck);
    });
    // The marked item and every item below it count as mailed: matching the third of five items
    // remembers items three to five and leaves one and two new.
    if (marked != document.end()) {
        for (auto item = marked; item != document.end(); ++item)
            Remember(migration.keys, *item, now);
        return migration;
    }
    const auto since = LastCheckTime(lastCheck);
    // Neither a marker nor a readable time: nothing is remembered and understood turns false.
    if (!since) {
        migration.understood = false;
        return migration;
    }
    // An item without a date that parses was there when LastCheck was set, as far as anyone can tell.
    for (const KeyedItem& keyed : document)
        if (const auto date = ParseFeedDate(keyed.item.pubdate); !date || *date <= *since)
            Remember(migration.keys, keyed, now);
    return migration;
}

std::set<std::string> AdoptFormerKeys(RememberedKeys& keys, const std::vector<KeyedItem>& document)
{
    const std::map<std::string, int> holders = HoldersOfKeys(document);
    std::set<std::string> shared;
    std::set<std::string> adopted;
    for (const KeyedItem& keyed : document) {
        if (keys.count(keyed.key) != 0)
            continue;
        std::optional<std::int64_t> seen;
        for (const std::string& former : keyed.formerKeys) {
            const auto remembered = keys.find(former);
            if (remembered == keys.end())
                continue;
            // A former key held more than once in the document cannot tell its holders apart, so
            // the item is reported as shared unless another of its former keys counts.
            if (holders.at(former) > 1) {
                shared.insert(keyed.key);
            } else {
                // The newest counting time wins: former keys seen at 100 and 300 give the key 300.
                seen = std::max(seen.value_or(remembered->second), remembered->second);
                adopted.insert(former);
            }
        }
        if (seen) {
            keys[keyed.key] = *seen;
            shared.erase(keyed.key);
        }
    }
    for (const std::string& former : adopted)
        keys.erase(former);
    return shared;
}

void RefreshKeys(RememberedKeys& keys, const std::vector<KeyedItem>& document, std::int64_t now)
{
    if (document.empty())
        return;
    std::set<std::string> inDocument;
    for (const KeyedItem& keyed : document) {
        inDocument.insert(keyed.key);
        if (const auto remembered = keys.find(keyed.key); remembered != keys.end())
            remembered->second = now;
    }
    const std::int64_t lifetime = kKeyLifetime.count();
    std::vector<std::pair<std::int64_t, std::string>> forgettable;  // (seen, key)
    // Keys of the document stay whatever their age. Other keys more than kKeyLifetime old go at
    // once, and the rest become candidates for the size limit.
    for (auto entry = keys.begin(); entry != keys.end();) {
        if (inDocument.count(entry->first) != 0) {
            ++entry;
        } else if (now - entry->second > lifetime) {
            entry = keys.erase(entry);
        } else {
            forgettable.emplace_back(entry->second, entry->first);
            ++entry;
        }
    }
    // Sorting (seen, key) puts the longest-unseen candidates first, with ties broken by key text.
    // With 2005 keys and ten candidates, the five oldest go. Keys of the document are never
    // candidates, so the map can stay above kMostKeys.
    std::sort(forgettable.begin(), forgettable.end());
    for (const auto& [seen, key] : forgettable) {
        if (keys.size() <= kMostKeys)
            break;
        keys.erase(key);
    }
}

std::vector<KeyedItem> SelectNewItems(const std::vector<KeyedItem>& document, const RememberedKeys& keys)
{
    std::vector<KeyedItem> fresh;
    for (auto keyed = document.rbegin(); keyed != document.rend(); ++keyed)
        if (keys.count(keyed->key) == 0)
            fresh.push_back(*keyed);
    std::vector<std::int64_t> dates;
    for (const KeyedItem& keyed : fresh) {
        const auto date = ParseFeedDate(keyed.item.pubdate);
        // One date that does not parse drops date order for the whole batch, leaving reverse
        // document order.
        if (!date)
            return fresh;
        dates.push_back(*date);
    }
    std::vector<std::size_t> order(fresh.size());
    for (std::size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    // stable_sort keeps reverse document order among equal dates: [A 5, B 5, C 3] reversed is [C,
    // B, A] and stays so.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return dates[a] < dates[b]; });
    std::vector<KeyedItem> byDate;
    for (const std::size_t index : order)
        byDate.push_back(std::move(fresh[index]));
    return byDate;
}

std::string LastCheckOf(const std::vector<KeyedItem>& document, const RememberedKeys& keys, const std::string& current)
{
    for (const KeyedItem& keyed : document)
        if (keys.count(keyed.key) != 0)
            if (std::string marker = MarkerOf(keyed.item); !marker.empty())
                return marker;
    return current;
}

}  // namespace kvRSSFramework
