// How a feed address is shown in log lines, failure lines and warning mails: the password of
// its login ("https://user:secret@host/feed", also without the scheme), whatever characters it
// holds, a login without ':' ("https://TOKEN@host/feed") whole, and the value of a password or
// token parameter of its query are replaced by "***"; a link the download library refuses shows
// "***" for everything between its scheme and its last '@' (util::MaskLinkPasswords).
//
// FeedLinkSecrets: those secrets, for masking a text the RSS step shows (a reason phrase, an
// error text, a parser's message), in every shape of the table of secret shapes
// (util/SecretShapes.h): each as the link writes it (so also percent- and form-decoded), the
// login's password as the download sends it (decoded), and with the login's user name the
// Basic credentials the download sent for it. Pure functions; any thread.
#pragma once

#include <string>

#include "util/KnownSecrets.h"

std::string FeedLinkShown(const std::string& link);
// How every line of the RSS step about one feed begins: "RSS feed <link as shown>: ".
std::string FeedLineStart(const std::string& link);

util::KnownSecrets FeedLinkSecrets(const std::string& link);
