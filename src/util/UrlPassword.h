// Passwords in links: the password of a link's login ("https://user:secret@host/feed": private
// feeds carry their log-in there) and the value of a query parameter named "password", "pwd"
// or "pass" (any case). One reading of a link finds them, for a link standing in a text
// (MaskUrlPasswords: every log line and failure line goes through it, util::MaskPasswordValues)
// and for one whole link as the configuration holds it (MaskLinkPasswords, LinkPasswords).
//
// The reading follows the download library where it takes the link: the authority ends at the
// first '/', '?' or '#' behind the scheme, the login at the authority's last '@', and the
// password is the login's part after its first ':'. So the host shown is the one the library
// reaches, also with an '@' in the path. A login whose password holds a '/', '?' or '#' leaves
// an authority whose text after the ':' is no port; the library refuses such a link and reaches
// no host, and its login is read on to the link's last '@', so it is masked whatever it holds.
// So is a password that begins with digits or nothing ("u:2024/Summer@host"), which the library
// takes for a port: where the name before it is no host name (no dot, not "localhost").
// A password parameter is a name behind a '?' or '&' (also "&amp;" of XML text). Only the
// passwords are replaced by "***": user name, host, path and the other parameters stay. Pure
// functions; any thread.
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

// The passwords of the links in `text`, as they stand there (percent-encoded as the link has
// them), the login's before the query's; empty ones left out.
std::vector<std::string> UrlPasswords(std::string_view text);

// One whole link, read to its end: the download library also takes a link without its scheme
// ("user:secret@host/feed" as http). `link` with its passwords replaced by "***", and those
// passwords as they stand there.
std::string MaskLinkPasswords(std::string_view link);
std::vector<std::string> LinkPasswords(std::string_view link);

}  // namespace util
