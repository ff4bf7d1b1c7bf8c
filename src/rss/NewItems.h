// Which items of a downloaded feed are new, and how far the feed's marker (LastCheck) may move
// as their mails are accepted. Pure functions; any thread.
//
// The marker is the key of the newest item already mailed: its publication date, or for an
// item without one its link, then its title. Feeds list their newest item first, so the new
// items are those before the first item whose key equals the marker (compared without regard
// to case); an empty marker, or one that matches no item, makes every item new.
//
// New items are mailed oldest first, and the marker moves to an item only once its mail was
// accepted: a failed send leaves that item and every newer one new for the next run. A key
// shared with a newer item still to be mailed does not move the marker yet, since the
// marker would then hide that newer item. The marker is never moved to an empty text.
#pragma once

#include <string>
#include <vector>

#include "config/CFeedSource.h"

namespace kvRSSFramework {

// The item's key; empty when it has no date, link or title.
std::string ItemKey(const CFeedItem& item);

// The new items, oldest first.
std::vector<CFeedItem> SelectNewItems(const std::vector<CFeedItem>& items, const std::string& lastCheck);

// The marker after the mail of newItems[accepted] (oldest-first order) was accepted.
std::string MarkerAfterAccepted(const std::vector<CFeedItem>& newItems, size_t accepted, const std::string& marker);

}  // namespace kvRSSFramework
