// How a feed address is shown in log lines and warning mails: a password in its user part
// ("https://user:secret@host/feed", also without the scheme) is replaced by "***"
// (util::MaskLinkPassword). Pure function; any thread.
#pragma once

#include <string>

std::string FeedLinkShown(const std::string& link);
