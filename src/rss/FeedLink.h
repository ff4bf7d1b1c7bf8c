// How a feed address is shown in log lines, failure lines and warning mails: the password of
// its login ("https://user:secret@host/feed", also without the scheme), whatever characters it
// holds, a login without ':' ("https://TOKEN@host/feed") whole, and the value of a password or
// token parameter of its query are replaced by "***"; a link the download library refuses shows
// "***" for everything between its scheme and its last '@' (util::MaskLinkPasswords).
//
// FeedLinkSecretTexts: those secrets in every form a server or a library may quote them back
// in a text the RSS step shows (a reason phrase, an error text, a parser's message): as the
// link writes them, percent-decoded, and the Basic credentials the download sent for its login
// (Base64 of "user:password", with and without its '=' padding); FeedLinkSecrets knows them,
// for KnownSecrets::Mask. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "util/KnownSecrets.h"

std::string FeedLinkShown(const std::string& link);
// How every line of the RSS step about one feed begins: "RSS feed <link as shown>: ".
std::string FeedLineStart(const std::string& link);

std::vector<std::string> FeedLinkSecretTexts(const std::string& link);
util::KnownSecrets FeedLinkSecrets(const std::string& link);
