#include "rss/ItemKey.h"

#include <algorithm>
#include <set>

#include "util/Sha256.h"
#include "util/Text.h"

namespace kvRSSFramework {

std::string ItemKey(const CFeedItem& item)
{
    if (const std::string guid = util::Trim(item.guid); !guid.empty())
        return util::Sha256Hex("guid:" + guid);
    if (const std::string about = util::Trim(item.about); !about.empty())
        return util::Sha256Hex("about:" + about);
    // Runs of white space as one blank: the same text reformatted by the feed's generator keeps
    // its key. A folded text holds no line break, so the line breaks keep the three texts apart.
    return util::Sha256Hex("text:" + util::FoldWhiteSpace(item.link) + "\n" + util::FoldWhiteSpace(item.title) +
                           "\n" + util::FoldWhiteSpace(item.description));
}

std::string MarkerOf(const CFeedItem& item)
{
    for (const std::string* value : {&item.pubdate, &item.link, &item.title}) {
        std::string marker = util::Trim(*value);
        if (!marker.empty())
            return marker;
    }
    return {};
}

std::vector<KeyedItem> KeyItems(const std::vector<DocumentItem>& items)
{
    std::vector<KeyedItem> keyed;
    std::set<std::string> seen;
    for (const DocumentItem& read : items) {
        std::string key = ItemKey(read.item);
        if (!seen.insert(key).second)
            continue;
        std::vector<std::string> formerKeys;
        for (const std::optional<CFeedItem>* former : {&read.byWrittenNames, &read.byRootNamespaces})
            if (*former)
                if (std::string formerKey = ItemKey(**former);
                    formerKey != key && std::find(formerKeys.begin(), formerKeys.end(), formerKey) == formerKeys.end())
                    formerKeys.push_back(std::move(formerKey));
        keyed.push_back({read.item, std::move(key), std::move(formerKeys)});
    }
    return keyed;
}

std::vector<KeyedItem> KeyItems(const std::vector<CFeedItem>& items)
{
    std::vector<DocumentItem> read;
    for (const CFeedItem& item : items)
        read.push_back({item, std::nullopt, std::nullopt});
    return KeyItems(read);
}

}  // namespace kvRSSFramework
