// The mail of one feed item: an HTML mail in UTF-8 from "RssReader" at the server's
// postmaster address to the feed's destination (the address its Destination names), subject "RSS : <feed>: <title>  <subject>",
// built as multipart/mixed holding multipart/related holding text/html.
// Every text of the feed is HTML-escaped in the body, and the article link is shown only when
// it is an http or https address, so a feed cannot put script or markup into the mail.
// Pure functions over values; any thread.
#pragma once

#include <string>
#include <string_view>

#include "config/CFeedSource.h"
#include "mime/CSMTPMessage.h"
#include "platform/Clock.h"

namespace kvRSSFramework {

std::string HtmlEscape(std::string_view text);
// True for an absolute http:// or https:// address (scheme in any case).
bool IsWebLink(std::string_view link);

std::string FeedItemSubject(const std::string& feedDescription, const CFeedItem& item);
std::string FeedItemHtml(const CFeedItem& item);

CSMTPMessage ComposeFeedItemMail(const std::string& feedDescription, const CFeedItem& item,
                                 const std::string& postmaster, const CSMTPAddress& destination,
                                 const platform::IClock& clock);

}  // namespace kvRSSFramework
