#include "platform/Clock.h"

#include <gtest/gtest.h>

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
