// The refresh schedule the RSS list reader builds for a feed, against a fixed "now" of
// 10 March 2026, 14:37:20 local time.
#include "config/CTaskItem.h"

#include <gtest/gtest.h>

#include "config/CFeedSource.h"
#include "testsupport/ParamLabel.h"

namespace {

using platform::MakeLocalTime;

// Converts a time point to whole seconds since the epoch, the unit of the schedule's Interval,
// StartTime, EndTime and NextRun.
int64_t Seconds(platform::TimePoint when)
{
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

struct ScheduleCase {
    const char* label;
    int rate;
    std::string currentCheck;
    platform::TimePoint now;
    std::string nextRun;  // CurrentCheck written back
};

// Every case except the end-of-day one runs against this fixed local time of 14:37:20, so the
// expected runs never depend on when the tests run.
const platform::TimePoint kNow = MakeLocalTime(2026, 3, 10, 14, 37, 20);

class FeedSchedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(FeedSchedule, NextRunIsTheFirstStepAfterNow)
{
    const ScheduleCase& c = GetParam();
    // The schedule starts at the hour and minute of CurrentCheck, or at 00:01 if that text is
    // empty or unreadable. It steps by the rate's interval, and the first step whose minute is not
    // before now's is written back as day:hour:minute without padding. For example, "1:23:50"
    // hourly gives "10:23:50".
    const auto schedule = MakeFeedSchedule(c.rate, c.currentCheck, c.now);
    EXPECT_EQ(CurrentCheckOf(*schedule), c.nextRun);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FeedSchedule,
    testing::Values(
        // 00:01 + 5-minute steps: 14:36 is not after now, 14:41 is.
        ScheduleCase{"DailyWithoutCurrentCheck", kvRSSFramework::RefreshDaily, "", kNow, "10:14:41"},
        // 14:32, 14:37: the current minute is taken although its second has passed.
        ScheduleCase{"FiveMinutesHitsThisMinute", kvRSSFramework::RefreshEvery5Minutes, "3:14:32", kNow, "10:14:37"},
        // 08:00 + 59-minute steps: ... 13:54, 14:53.
        ScheduleCase{"HourlyStepsOf59Minutes", kvRSSFramework::RefreshHourly, "9:8:0", kNow, "10:14:53"},
        ScheduleCase{"RateNotChosenIsHourly", 0, "9:8:0", kNow, "10:14:53"},
        ScheduleCase{"StartLaterTodayIsTheNextRun", kvRSSFramework::RefreshHourly, "1:23:50", kNow, "10:23:50"},
        ScheduleCase{"AfterTheLastStepOfTheDayTomorrow", kvRSSFramework::RefreshEvery5Minutes, "",
                     MakeLocalTime(2026, 3, 10, 23, 58, 30), "11:0:1"},
        ScheduleCase{"UnreadableCurrentCheckStartsAt0001", kvRSSFramework::RefreshDaily, "14:99:1", kNow, "10:14:41"},
        ScheduleCase{"TextInsteadOfTime", kvRSSFramework::RefreshDaily, "c", kNow, "10:14:41"}),
    testsupport::ByLabel());

TEST(FeedScheduleFields, KindStepWindowAndName)
{
    const auto daily = MakeFeedSchedule(kvRSSFramework::RefreshDaily, "1:6:30", kNow);
    EXPECT_EQ(daily->Name, "RSS Link");
    EXPECT_EQ(daily->IntervalKind, 0);
    // The step is held as the seconds of a time of day on a fixed reference day, 0:05 for daily
    // and 0:59 for hourly. StartTime and EndTime are today's 6:30 and 23:59, and 6:30 plus
    // five-minute steps first reaches 14:40.
    EXPECT_EQ(daily->Interval, Seconds(MakeLocalTime(1976, 6, 5, 0, 5)));
    EXPECT_EQ(daily->StartTime, Seconds(MakeLocalTime(2026, 3, 10, 6, 30)));
    EXPECT_EQ(daily->EndTime, Seconds(MakeLocalTime(2026, 3, 10, 23, 59)));
    EXPECT_EQ(daily->NextRun, Seconds(MakeLocalTime(2026, 3, 10, 14, 40)));
    const auto hourly = MakeFeedSchedule(kvRSSFramework::RefreshHourly, "", kNow);
    EXPECT_EQ(hourly->IntervalKind, 1);
    EXPECT_EQ(hourly->Interval, Seconds(MakeLocalTime(1976, 6, 5, 0, 59)));
    EXPECT_EQ(hourly->StartTime, Seconds(MakeLocalTime(2026, 3, 10, 0, 1)));
    // Every five minutes shares IntervalKind 1 with hourly, while daily has 0.
    EXPECT_EQ(MakeFeedSchedule(kvRSSFramework::RefreshEvery5Minutes, "", kNow)->IntervalKind, 1);
}

}  // namespace
