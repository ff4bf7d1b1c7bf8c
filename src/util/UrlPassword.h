// Passwords in the user part of URLs ("https://user:secret@host/feed"): private feeds carry
// their log-in there. MaskUrlPasswords is the one routine that hides them, in the log lines
// that name a feed and in every text of a support report alike. Pure functions; any thread.
#pragma once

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

}  // namespace util
