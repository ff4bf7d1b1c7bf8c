// Passwords in links: the password of a link's login ("https://user:secret@host/feed": private
// feeds carry their log-in there), a login without ':' whole ("https://TOKEN@host/feed": a
// token in place of user and password) and the value of a query parameter named "password",
// "pwd", "pass", "token", "key", "apikey", "api_key", "access_token", "secret", "feed_token" or
// "private_token" (any case). One reading of a link finds them, for a link standing in a text
// (MaskUrlPasswords: every log line and failure line goes through it, util::MaskPasswordValues)
// and for one whole link as the configuration holds it (MaskLinkPasswords, LinkPasswords).
//
// The reading follows the download library (util::LinkReader), so the host shown is the one the
// library reaches, also with an '@' in the path. The password is the login's part after its
// first ':'. A link the library refuses is never fetched and has nothing true to show: "***"
// stands for everything between its scheme and its last '@', whatever its login holds. A
// secret parameter is a name behind a '?' or '&' (also "&amp;" of XML text) in the link's
// query, or behind a login the library does not take; its value is masked whole, to the next
// '&', the fragment or the link's end. Otherwise only the passwords are replaced by "***": the
// user name before a ':', host, path and the other parameters stay. Time linear in the text's
// length. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace util {

// `text` with the passwords of every link in it ("scheme://...") replaced by "***". A link
// standing in a text ends at white space, a double quote, an angle bracket or a ':' before a
// blank (an apostrophe may be part of a user name); a login that cannot end there (a blank in
// its password) is read on to its '@' within the line.
std::string MaskUrlPasswords(std::string_view text);

// One whole link, read to its end: the download library also takes a link without its scheme
// ("user:secret@host/feed" as http). `link` with its passwords replaced by "***", and those
// passwords as they stand there (percent-encoded as the link has them), the login's before the
// query's, empty ones left out; of a refused link's login, the part after its first ':'.
std::string MaskLinkPasswords(std::string_view link);
std::vector<std::string> LinkPasswords(std::string_view link);

// `text` with every '%' followed by two hexadecimal digits replaced by the byte they give, as
// the download library decodes a login or a query value; any other '%' stays.
std::string PercentDecoded(std::string_view text);

}  // namespace util
