// How a feed address is shown in log lines, failure lines and warning mails: the password of
// its login ("https://user:secret@host/feed", also without the scheme), whatever characters it
// holds, a login without ':' ("https://TOKEN@host/feed") whole, and the value of a password or
// token parameter of its query are replaced by "***"; a link the download library refuses shows
// "***" for everything between its scheme and its last '@' (util::MaskLinkPasswords). Pure
// function; any thread.
#pragma once

#include <string>

std::string FeedLinkShown(const std::string& link);
