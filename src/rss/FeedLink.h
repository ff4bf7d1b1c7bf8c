// How a feed address is shown in log lines and warning mails: a password in its user part
// ("https://user:secret@host/feed") is replaced by "***", since private feeds carry their
// log-in there. Pure function; any thread.
#pragma once

#include <string>

std::string FeedLinkShown(const std::string& link);
