#include "rss/FeedLink.h"

std::string FeedLinkShown(const std::string& link)
{
    const size_t scheme = link.find("://");
    if (scheme == std::string::npos)
        return link;
    const size_t authorityStart = scheme + 3;
    const size_t authorityEnd = link.find_first_of("/?#", authorityStart);
    const size_t at = link.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart)
        return link;
    const size_t colon = link.find(':', authorityStart);
    if (colon == std::string::npos || colon > at)
        return link;
    return link.substr(0, colon + 1) + "***" + link.substr(at);
}
