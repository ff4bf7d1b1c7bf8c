// The dates feeds write, as points in time: the order new items are mailed in rests on them.
#include "rss/FeedDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Clock.h"

namespace {

using kvRSSFramework::ParseFeedDate;
using kvRSSFramework::ParseHourText;

// 2026-03-03 10:00:00 UTC.
constexpr std::int64_t kTenUtc = 1772532000;

// One table row: a label that names the row when a check fails, the text a feed wrote, and the
// expected seconds since the epoch, or nullopt where the text must be refused.
struct DateCase {
    const char* label;
    const char* text;
    std::optional<std::int64_t> seconds;
};

TEST(ParseFeedDate, ReadsRfc822AndIso8601DatesAndRefusesTheRest)
{
    // Each accepted row lands on kTenUtc, so each zone row checks its offset: "11:30 +0130" takes
    // 90 minutes off, and "05:00 -05:00" adds five hours. A date with no time reads as midnight
    // UTC, which is ten hours before kTenUtc.
    const DateCase cases[] = {
        {"Rss2WithGmt", "Tue, 03 Mar 2026 10:00:00 GMT", kTenUtc},
        {"NumericZoneEast", "Tue, 03 Mar 2026 11:30:00 +0130", kTenUtc},
        {"NumericZoneWithColon", "Tue, 03 Mar 2026 05:00:00 -05:00", kTenUtc},
        {"NorthAmericanZone", "Tue, 03 Mar 2026 02:00:00 PST", kTenUtc},
        {"DaylightZone", "Tue, 03 Mar 2026 06:00:00 EDT", kTenUtc},
        {"UnknownZoneNameIsUtc", "Tue, 03 Mar 2026 10:00:00 CET", kTenUtc},
        {"NoZoneIsUtc", "Tue, 03 Mar 2026 10:00:00", kTenUtc},
        {"NoWeekdayNoSeconds", "3 Mar 2026 10:00 UT", kTenUtc},
        {"TwoDigitYear", "03 Mar 26 10:00:00 Z", kTenUtc},
        {"LongMonthAndWeekdayAnyCase", "tuesday, 03 MARCH 2026 10:00:00 gmt", kTenUtc},
        {"Iso8601Utc", "2026-03-03T10:00:00Z", kTenUtc},
        {"Iso8601Offset", "2026-03-03T12:00:00+02:00", kTenUtc},
        {"Iso8601Fraction", "2026-03-03T10:00:00.250Z", kTenUtc},
        {"Iso8601NoSeconds", "2026-03-03 10:00+00:00", kTenUtc},
        {"Iso8601DateOnly", "  2026-03-03  ", kTenUtc - 10 * 3600},
        {"LeapDay", "29 Feb 2024 00:00:00 GMT", 1709164800},
        {"NoLeapDay", "29 Feb 2026 00:00:00 GMT", std::nullopt},
        {"DayOutOfMonth", "31 Apr 2026 10:00:00 GMT", std::nullopt},
        {"HourOutOfDay", "03 Mar 2026 24:00:00 GMT", std::nullopt},
        {"MonthUnknown", "03 Foo 2026 10:00:00 GMT", std::nullopt},
        {"ZoneGarbage", "03 Mar 2026 10:00:00 +1", std::nullopt},
        {"TrailingWords", "03 Mar 2026 10:00:00 GMT and more", std::nullopt},
        {"Iso8601BadSeparator", "2026-03-03X10:00:00Z", std::nullopt},
        {"Iso8601BadMonth", "2026-13-03T10:00:00Z", std::nullopt},
        {"Empty", "", std::nullopt},
        {"Words", "yesterday", std::nullopt},
    };
    // EXPECT_EQ compares two optionals, so a refused text must give nullopt and not some fallback
    // value. The streamed label tells which row failed.
    for (const DateCase& c : cases)
        EXPECT_EQ(ParseFeedDate(c.text), c.seconds) << c.label;
}

// The hour text older versions stored as LastCheck, in local time.
TEST(ParseHourText, ReadsTheOldHourTextInLocalTime)
{
    // Expected values are built with platform::MakeLocalTime for the same fields, so the checks
    // hold in whatever local zone the test machine uses.
    const auto seconds = [](int year, int month, int day, int hour) {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   platform::MakeLocalTime(year, month, day, hour).time_since_epoch())
            .count();
    };
    EXPECT_EQ(ParseHourText("Tuesday March 03 2026 10"), seconds(2026, 3, 3, 10));
    EXPECT_EQ(ParseHourText("Sunday February 01 2026 0"), seconds(2026, 2, 1, 0));
    // The refused hour texts are one without its hour, a day 32, weekday and month names outside
    // the accepted set, and a date in the feed's RFC 822 form.
    EXPECT_EQ(ParseHourText("Tuesday March 03 2026"), std::nullopt);
    EXPECT_EQ(ParseHourText("Tuesday March 32 2026 10"), std::nullopt);
    EXPECT_EQ(ParseHourText("Dienstag März 03 2026 10"), std::nullopt);
    EXPECT_EQ(ParseHourText("Tue, 03 Mar 2026 10:00:00 GMT"), std::nullopt);
}

}  // namespace
