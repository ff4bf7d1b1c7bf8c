// The keys of a feed's items that were handed to an SMTP server while their answers are not
// recorded yet (CFeedSource::PendingKeys). Pure functions; any thread.
//
// An item's key is marked pending, its count of sends without a recorded answer one higher,
// in the write of the list before the item goes (the write before the feed's first item, else
// the write after the answer to the item before it). Its answer makes the key a key (accepted,
// or refused for good) or puts it back as it was (not taken); a send whose data got no answer
// leaves it pending (the item may have arrived); an item marked and not tried is put back as it
// was. So a pending key found at the next run is an item that went (or was about to go)
// without its answer being recorded: it goes again, unless it counts kMostUnansweredSends,
// then it is held until the admin removes its key. A mark lives as a key does: renewed at
// every reading that holds its item, kept while its item is away from the feed until
// kKeyLifetime after that, then turned into a key (its item counts as mailed), which ages
// as any key. Whatever the disk or the server does, an item goes at most twice, unless it was
// away from its feed for more than twice kKeyLifetime and came back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/CFeedSource.h"
#include "rss/ItemKey.h"

namespace kvRSSFramework {

inline constexpr int kMostUnansweredSends = 2;

// The items of `items` whose pending key counts kMostUnansweredSends sends, taken out of it.
std::vector<KeyedItem> TakeHeldItems(std::vector<KeyedItem>& items, const PendingKeyList& pending);

// How a line tells an item tried `sent` times without a recorded answer, with what may have
// become of it: a run stopped before the data went counted a send too (its mark is written
// before the item goes). "tried twice without its answer being recorded (it may have arrived
// twice, once or not at all)".
std::string TriedWithoutAnswer(int sent);

// Marks `key` pending at `now`, one send more than before; returns what it was (none: it was
// not pending).
std::optional<PendingKey> MarkPending(PendingKeyList& pending, const std::string& key, std::int64_t now);
// Puts the pending key of `key` back as it was before MarkPending.
void PutBack(PendingKeyList& pending, const std::string& key, const std::optional<PendingKey>& before);

// What RefreshMarks did to the marks of items that are not in the document, for the RSS log.
struct AbsentMarks {
    PendingKeyList left;     // their items left the feed at this reading: kept, now marked absent
    PendingKeyList agedOut;  // kKeyLifetime past their `seen`: now keys seen at the reading
};

// After `document` was read at `now`: the marks of its items count as seen `now` and present;
// a mark of an item not in it stays, with its count, until kKeyLifetime after its `seen`, then
// goes into `keys` as seen `now`. A document without items changes nothing, as a feed
// answering an empty list for a while has not lost its items.
AbsentMarks RefreshMarks(PendingKeyList& pending, RememberedKeys& keys, const std::vector<KeyedItem>& document,
                         std::int64_t now);

// Marks written under a key an earlier release gave an item (KeyedItem::formerKeys) move to
// the item's key, with their `sent` and `seen`; where that key has a mark too, the one with
// more sends stays. A former key that several items of `document` had gives its mark to each of
// them. A moved mark goes, unless it is marked under the key an item has now.
void MoveFormerMarks(PendingKeyList& pending, const std::vector<KeyedItem>& document);

}  // namespace kvRSSFramework
