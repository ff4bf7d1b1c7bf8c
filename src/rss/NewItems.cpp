#include "rss/NewItems.h"

#include <algorithm>

#include "util/Text.h"

namespace kvRSSFramework {

std::string ItemKey(const CFeedItem& item)
{
    for (const std::string* value : {&item.pubdate, &item.link, &item.title}) {
        std::string key = util::Trim(*value);
        if (!key.empty())
            return key;
    }
    return {};
}

std::vector<CFeedItem> SelectNewItems(const std::vector<CFeedItem>& items, const std::string& lastCheck)
{
    auto end = items.end();
    if (!lastCheck.empty())
        end = std::find_if(items.begin(), items.end(),
                           [&](const CFeedItem& item) { return util::EqualsNoCase(ItemKey(item), lastCheck); });
    std::vector<CFeedItem> fresh(items.begin(), end);
    std::reverse(fresh.begin(), fresh.end());
    return fresh;
}

std::string MarkerAfterAccepted(const std::vector<CFeedItem>& newItems, size_t accepted, const std::string& marker)
{
    const std::string key = ItemKey(newItems.at(accepted));
    if (key.empty())
        return marker;
    const bool sharedWithNewer = std::any_of(newItems.begin() + static_cast<std::ptrdiff_t>(accepted) + 1,
                                             newItems.end(), [&](const CFeedItem& item) {
                                                 return util::EqualsNoCase(ItemKey(item), key);
                                             });
    return sharedWithNewer ? marker : key;
}

}  // namespace kvRSSFramework
