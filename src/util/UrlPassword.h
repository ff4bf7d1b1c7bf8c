// Passwords in the user part of URLs ("https://user:secret@host/feed"): private feeds carry
// their log-in there. MaskUrlPasswords finds and hides them anywhere in a text (every log line
// and failure line goes through it, util::MaskPasswordValues); MaskLinkPassword and LinkPassword
// read one whole link, as the configuration holds it, more widely. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// `text` with the password of every URL in it replaced by "***"; the user name, the host and
// everything else stay. A URL is "scheme://" followed by its authority, which ends at '/', '?',
// '#', white space, a double quote or an angle bracket (an apostrophe may be part of a user name); its password lies between the first ':' and
// the last '@' of the authority.
std::string MaskUrlPasswords(std::string_view text);

// The passwords of the URLs in `text`, as they stand there (percent-encoded as the URL has them).
std::vector<std::string> UrlPasswords(std::string_view text);

// One whole link: libcurl also takes a link without its scheme ("user:secret@host/feed" as
// http) and, failing to parse it, still names a link whose password holds a '/', so the login
// is everything before the last '@' ahead of the query or fragment, the password the part of it
// after its first ':'. `link` with that password replaced by "***", and the password as it
// stands there (none without a ':' and an '@').
std::string MaskLinkPassword(std::string_view link);
std::optional<std::string> LinkPassword(std::string_view link);

}  // namespace util
