// Which items of a downloaded feed are new, in which order they are mailed, and how a feed's
// remembered keys (CFeedSource::ItemKeys) are kept. Pure functions over the keyed items of one
// document (KeyItems, document order); any thread.
//
// An item is new when its key is not remembered, whatever its place, its date or the items
// that left the feed. A feed stored before keys were kept counts its items once from its
// LastCheck (MigrateLastCheck). Keys of items that have left the feed are forgotten after 30
// days, and a feed keeps at most 2000 (those seen longest ago go first); a key of the document
// just read is never forgotten, and a document without items forgets nothing, since a feed
// that answers with an empty list for a while must not have its old items mailed again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "config/CFeedSource.h"
#include "rss/ItemKey.h"

namespace kvRSSFramework {

inline constexpr std::chrono::seconds kKeyLifetime = std::chrono::hours(24 * 30);
inline constexpr std::size_t kMostKeys = 2000;

struct Migration {
    RememberedKeys keys;    // the items counted as mailed, seen at `now`
    bool understood = true; // false: LastCheck matched no item and is no time, so every item is new
};

// The keys of a feed stored without them, from its LastCheck: empty, every item is new; equal
// to an item's marker (MarkerOf, without regard to case), the items above the first such item
// are new and the rest counted as mailed; else, when it reads as a time (a feed date or the
// old hour text), the items dated after it are new and the rest counted as mailed; else every
// item is new.
Migration MigrateLastCheck(const std::vector<KeyedItem>& document, const std::string& lastCheck, std::int64_t now);

// Lists written by earlier releases hold the keys their readings gave an item
// (KeyedItem::formerKeys). A former key counts only where exactly one item of the document has
// it, as its key or a former key: an item whose key is not remembered but whose counting former
// key is counts as known, and its key takes that former key's place (with its time). Items
// that share a remembered former key stay new, as that release read them alike and mailed at
// most one of them: their keys are returned, as each may have been mailed once before.
std::set<std::string> AdoptFormerKeys(RememberedKeys& keys, const std::vector<KeyedItem>& document);

// After a document was read: the remembered keys of its items count as seen `now`, and keys
// are forgotten as the header says.
void RefreshKeys(RememberedKeys& keys, const std::vector<KeyedItem>& document, std::int64_t now);

// The new items in the order they are mailed: by date where every one has a date that parses
// (the oldest first; of two with one date, the one later in the document first), else in
// reverse document order (feeds list their newest item first).
std::vector<KeyedItem> SelectNewItems(const std::vector<KeyedItem>& document, const RememberedKeys& keys);

// The feed's LastCheck: the marker of the topmost item whose key is remembered and that has a
// marker; `current` when there is none.
std::string LastCheckOf(const std::vector<KeyedItem>& document, const RememberedKeys& keys, const std::string& current);

}  // namespace kvRSSFramework
