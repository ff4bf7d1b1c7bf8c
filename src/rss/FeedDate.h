// The dates of feed items as points in time, so that new items can be mailed in the order they
// were published whatever order the feed lists them in. Pure functions; any thread.
//
// ParseFeedDate reads the two forms feeds use: RFC 822 / RFC 5322 dates as RSS 2.0 writes them
// ("Tue, 03 Mar 2026 10:00:00 GMT", weekday optional, two- or four-digit years, seconds
// optional, zones +hhmm, +hh:mm, UT, GMT, Z and the North American names; another name or none
// counts as UTC, as RFC 5322 4.3 reads an unknown zone) and ISO 8601 / RFC 3339 dates
// ("2026-03-03T10:00:00+01:00", "2026-03-03"). A text that holds anything else, or a day that
// does not exist, does not parse.
// ParseHourText reads the hour text "%A %B %d %Y %H" ("Tuesday March 03 2026 10", English
// names, local time) that older versions of the program stored as a feed's LastCheck.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvRSSFramework {

// Seconds since 1970 (UTC); none when the text is no date of those forms.
std::optional<std::int64_t> ParseFeedDate(std::string_view text);
std::optional<std::int64_t> ParseHourText(std::string_view text);

}  // namespace kvRSSFramework
