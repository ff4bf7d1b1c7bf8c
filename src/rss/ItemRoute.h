// RouteOfItems: the SMTP server entries that may take the item mails of a feed, in the order
// they are tried. A destination an account receives goes through that account's server only,
// the one its own mails go through (its stored entry, or the first default entry where the
// stored one is not in the list). Any other destination goes through the entries marked
// DefaultServer, in list order. Pure function over the configuration; main thread.
#pragma once

#include <string>
#include <vector>

#include "config/CMasterConfig.h"

namespace kvRSSFramework {

struct ItemRoute {
    std::vector<int> servers;  // indices into the configuration's server list
    std::string none;          // why there is none, when `servers` is empty
};

ItemRoute RouteOfItems(const CMasterConfig& config, const std::string& destination);

}  // namespace kvRSSFramework
