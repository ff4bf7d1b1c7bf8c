#include "rss/FeedLink.h"

#include "util/UrlPassword.h"

std::string FeedLinkShown(const std::string& link)
{
    return util::MaskLinkPasswords(link);
}
