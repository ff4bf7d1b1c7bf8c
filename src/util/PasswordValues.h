// Passwords where a text carries them as values of their own kind: in a link's login or query
// ("https://user:secret@host/feed?pwd=x", util::MaskUrlPasswords) and in the password field of a
// connection text ("password='secret'", "PWD={secret}"). MaskPasswordValues is the routine the
// texts that leave the process go through (log lines, the failure lines on standard error, warning
// mails, the console's status pane, a support report), so such a password is hidden whoever wrote the
// text. It finds passwords by where they stand, never by their letters: the text around them
// stays as it is, however short a password is. Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace util {

// `text` with the passwords of every link and the value of every password field replaced by
// "***". A password field is the word "password" or "pwd" (any case, not the end of a longer
// word) followed by '=' and its value: in single quotes with backslash escapes (MariaDB), in
// braces with '}' doubled (ODBC), in double quotes, or bare up to a blank or ';' (a query
// parameter's also up to '&', '#' or a ':' before a blank). A bare "pwd"
// value counts only beside a ';' of a connection text, so an environment's working folder
// ("PWD=/var/lib/sorvane") stays. The quotes or braces stay.
std::string MaskPasswordValues(std::string_view text);

}  // namespace util
