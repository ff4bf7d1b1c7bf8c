// kvRSSFramework::CFeedSource: one configured RSS feed, the channel data of its last download
// and its run status. A copyable value: copies share one refresh schedule, held by a
// shared_ptr so it is freed once, when the last copy goes. One thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/CTaskItem.h"

namespace kvRSSFramework {

enum FeedRefreshRate { RefreshDaily = 1, RefreshEvery5Minutes = 2, RefreshHourly = 3 };

// The RSS list stores the rate as text: "1" and "2" are themselves, anything else is hourly.
int RefreshRateFromText(const std::string& text);
// The time between two downloads of a feed of that rate; a rate not yet chosen (0) is hourly,
// as the list reader takes it.
std::chrono::seconds RefreshInterval(int rate);
// The console's text of a rate (strings 344, 475, 478); "" for an unset rate.
std::string RefreshRateDisplayText(int rate);

// The keys of the items a feed has mailed, refused for good or counted as mailed (64 lower-case
// hexadecimal digits each), with the time each was last seen in the feed (seconds since 1970).
using RememberedKeys = std::map<std::string, std::int64_t>;

// The key of an item handed to an SMTP server whose answer is not recorded yet (RSS list:
// "<Pending seen="<seconds>" sent="<n>">key</Pending>" inside ItemKeys, with absent="1" while
// its item is not in the feed): the item counts as not mailed. `sent` counts its sends that got
// no recorded answer, `seen` is when its item was last seen in the feed (or it was marked, if
// later), as a key's; `absent` says that a reading found the item gone and told so, so the
// readings after it say nothing more until the item comes back.
struct PendingKey {
    std::int64_t seen = 0;
    int sent = 0;
    bool absent = false;

    bool operator==(const PendingKey&) const = default;
};
using PendingKeyList = std::map<std::string, PendingKey>;

class CFeedSource;
// What a feed run changes of a feed and stores: ItemKeys, PendingKeys, LastCheck, LastDownload
// and Status.
void CopyRunState(const CFeedSource& from, CFeedSource& to);

class CFeedSource {
public:
    virtual ~CFeedSource() = default;

    std::string copyright;
    std::string Description;
    std::string generator;
    std::string feedlanguage;
    std::string lastbuilddate;
    std::string Link;
    std::string title;
    std::string ttl;
    std::string webmaster;
    std::string imagedescription;
    std::string imageheight;
    std::string imagewidth;
    std::string imagelink;
    std::string imagetitle;
    std::string imageurl;
    std::string Destination;
    std::string LastCheck;
    std::string CurrentCheck;
    std::string Status;
    int StateChanged = 0;
    int RefreshRate = 0;
    // Seconds since 1970 of the last download that got the document (RSS list key
    // "LastDownload"); none before the first. The feed is downloaded again once its refresh
    // interval has passed since then.
    std::optional<std::int64_t> LastDownload;
    // The items already dealt with (RSS list element "ItemKeys"); none for a feed stored before
    // the program kept keys, whose next run counts its items from LastCheck once.
    std::optional<RememberedKeys> ItemKeys;
    // The items whose answer is not recorded yet (kept inside the list's ItemKeys element); none
    // on a feed without ItemKeys.
    PendingKeyList PendingKeys;
    // The RefreshRate text as the RSS list held it ("7" reads as rate 3 but is kept here);
    // empty for a feed without one. The list is written with the rate, not with this text.
    std::string RefreshRateText;
    std::shared_ptr<CTaskItem> Schedule;  // none for a feed made in the console
};

// One item of a downloaded feed.
class CFeedItem {
public:
    virtual ~CFeedItem() = default;

    std::string guid;   // RSS 2.0 guid, as the document writes it
    std::string about;  // RSS 1.0 rdf:about of the item element
    std::string author;
    std::string category;
    std::string description;
    std::string link;
    std::string pubdate;
    std::string subject;
    std::string title;
};

}  // namespace kvRSSFramework
