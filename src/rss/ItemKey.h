// What makes a feed item the same item at every reading of its feed, whatever its place, its
// date or the items around it. Pure functions; any thread.
//
// An item's key is its guid (RSS 2.0, whatever its isPermaLink says) or its rdf:about (RSS
// 1.0), trimmed and taken exactly; an item with neither is known by its link, title and
// description together (each with its runs of white space folded to one blank), so items that
// share a link or a title stay apart. A date is never part of a key. The key is the SHA-256 of
// "<kind>:<text>" in hexadecimal, 64 characters however long the text.
// An item whose guid changes, or whose text changes where it has no guid, is a new item.
#pragma once

#include <string>
#include <vector>

#include "config/CFeedSource.h"
#include "rss/FeedDocument.h"

namespace kvRSSFramework {

std::string ItemKey(const CFeedItem& item);

// The marker stored as a feed's LastCheck: the item's publication date, else its link, else
// its title (trimmed); empty when it has none of them.
std::string MarkerOf(const CFeedItem& item);

struct KeyedItem {
    CFeedItem item;
    std::string key;
    // The keys of the item as earlier releases read it (DocumentItem), where they differ from
    // `key`, each once: lists those releases wrote hold them (NewItems.h).
    std::vector<std::string> formerKeys;
};

// The items of one document with their keys, in document order; an item whose key an earlier
// one has is the same item and left out.
std::vector<KeyedItem> KeyItems(const std::vector<DocumentItem>& items);
std::vector<KeyedItem> KeyItems(const std::vector<CFeedItem>& items);

}  // namespace kvRSSFramework
