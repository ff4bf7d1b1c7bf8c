#include "platform/Clock.h"
#include "platform/EpochSeconds.h"

#include <gtest/gtest.h>

#include <climits>

#include "testsupport/ParamLabel.h"

using namespace platform;

TEST(ClockTest, AddLocalDaysKeepsTheWallClockAcrossMonthEndAndDst)
{
    // Europe/Berlin (set by the test environment) changes to summer time on 31 March 2013.
    const TimePoint start = MakeLocalTime(2013, 3, 30, 10, 0, 0);
    EXPECT_EQ(FormatLocalTime(AddLocalDays(start, 3), "%d.%m.%Y %H:%M:%S"), "02.04.2013 10:00:00");
}

TEST(ClockTest, FixedClockIsWhatTestsSet)
{
    FixedClock clock(MakeLocalTime(2020, 1, 1));
    clock.Advance(std::chrono::hours(25));
    EXPECT_EQ(FormatLocalTime(clock.Now(), "%Y-%m-%d %H"), "2020-01-02 01");
}

// The time point ends in April 2262: a moment past it must saturate, never wrap round into
// the past (where a scheduled-deleting date would be due at once).
struct FarDateCase {
    const char* label;
    TimePoint (*moment)();
    TimePoint expected;
};

class FarDates : public ::testing::TestWithParam<FarDateCase> {};

TEST_P(FarDates, SaturateAtTheEndOfTime)
{
    EXPECT_EQ(GetParam().moment(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FarDates,
    ::testing::Values(
        FarDateCase{"Year3026", [] { return MakeLocalTime(3026, 3, 1); }, TimePoint::max()},
        FarDateCase{"YearIntMax", [] { return MakeLocalTime(INT_MAX, 12, 31, 23, 59, 59); }, TimePoint::max()},
        FarDateCase{"Year1500", [] { return MakeLocalTime(1500, 1, 1); }, TimePoint::min()},
        FarDateCase{"YearIntMin", [] { return MakeLocalTime(INT_MIN, 1, 1); }, TimePoint::min()},
        FarDateCase{"HundredThousandDays", [] { return AddLocalDays(MakeLocalTime(2026, 12, 12), 100000); },
                    TimePoint::max()},
        FarDateCase{"IntMaxDays", [] { return AddLocalDays(MakeLocalTime(2026, 12, 12), INT_MAX); }, TimePoint::max()},
        FarDateCase{"IntMinDays", [] { return AddLocalDays(MakeLocalTime(2026, 12, 12), INT_MIN); }, TimePoint::min()},
        FarDateCase{"DaysFromTheEndOfTime", [] { return AddLocalDays(TimePoint::max(), 1); }, TimePoint::max()},
        // Fault guarded: seconds read from a record overflowed in the conversion to nanoseconds
        // (100000000000 read back as the year 2216, 9999999999 as 1702).
        FarDateCase{"Seconds1e11", [] { return TimeOfSeconds(100000000000); }, TimePoint::max()},
        FarDateCase{"Seconds9999999999", [] { return TimeOfSeconds(9999999999); }, TimePoint::max()},
        FarDateCase{"SecondsLlongMax", [] { return TimeOfSeconds(LLONG_MAX); }, TimePoint::max()},
        FarDateCase{"SecondsMinus1e11", [] { return TimeOfSeconds(-100000000000); }, TimePoint::min()},
        FarDateCase{"SecondsInRange", [] { return TimeOfSeconds(1700000000); },
                    TimePoint(std::chrono::seconds(1700000000))}),
    testsupport::ByLabel());

TEST(ClockTest, TheLastMomentsInsideTheCalendarStayExact)
{
    EXPECT_EQ(FormatLocalTime(MakeLocalTime(2262, 4, 1, 12, 0, 0), "%d.%m.%Y %H:%M:%S"), "01.04.2262 12:00:00");
    EXPECT_EQ(FormatLocalTime(AddLocalDays(MakeLocalTime(2026, 12, 12, 8, 30, 0), 36500), "%d.%m.%Y %H:%M"),
              "18.11.2126 08:30");
}
