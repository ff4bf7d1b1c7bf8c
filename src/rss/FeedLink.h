// How a feed address is shown in log lines and warning mails: a password in its user part
// ("https://user:secret@host/feed") is replaced by "***" (util::MaskUrlPasswords, which the
// support report uses as well). Pure function; any thread.
#pragma once

#include <string>

std::string FeedLinkShown(const std::string& link);
