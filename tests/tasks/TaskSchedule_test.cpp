/*
 * Checks how a task trigger becomes a schedule: the systemd calendar lines, the cron lines and the
 * run times RunTimesFrom computes, each row of kCases fixing all three for one kind of trigger.
 * The expected runs are then compared with what systemd-analyze calendar reports for the same
 * lines from the same base time. DecideScheduledRun, the check a batch run makes once the timer
 * fires, must accept each run even when it starts 100 seconds late. Where a calendar fires more
 * often than the trigger runs, as for every third day, that due check keeps the extra firings from
 * running. Further tests pin the due window, end-date, once and disabled handling, and wall-clock
 * runs across daylight saving.
 */
#include "tasks/TaskSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <set>

#include "tasks/TaskRunDue.h"
#include "tasks/TaskTestSupport.h"
#include "testsupport/ParamLabel.h"

namespace {

using namespace taskstest;
using tasks::CronSchedule;
using tasks::RunTimesFrom;
using tasks::TimerCalendar;

// Every row is asked for its runs from Wednesday 2027-01-13 01:10:30 local time (systemd
// gives the firings after its base time, the trigger its runs at or after it).
TimePoint From() { return At(2027, 1, 13, 1, 10) + std::chrono::seconds{30}; }

// calendar and cron hold the lines in the order TimerCalendar and CronSchedule give them, since
// each is compared as a whole vector.
struct ScheduleCase {
    const char* label;
    TaskTrigger trigger;
    std::vector<std::string> calendar;
    std::vector<std::string> cron;
    std::vector<std::string> firstRuns;  // up to three, "%Y-%m-%d %H:%M"
    bool calendarExact;                  // the timer fires exactly at the runs, no due check needed
};

TaskTrigger WindowAcrossMidnight() { return Daily(22, 0, 240, 30); }

TaskTrigger Weekly()
{
    // Daily sets DaysInterval to 1; clearing it leaves the day choice to the weekly fields. Bit
    // 0x1 is Sunday, as the cron day numbers 1,3,5 of the weekly row show.
    TaskTrigger t = Daily(8, 15);
    t.TriggerType = TaskTriggerType::Weekly;
    t.DaysInterval = 0;
    t.WeeksInterval = 1;
    t.rgfDaysOfTheWeek = 0x2 | 0x8 | 0x20;  // Monday, Wednesday, Friday
    return t;
}

TaskTrigger WeeklyIntoSunday()
{
    // 23:00 for 120 minutes every 60 gives runs at 23:00 and 00:00 (01:00, the window end, is not
    // a run), so the Saturday window reaches into Sunday and needs its own Sunday line.
    TaskTrigger t = Daily(23, 0, 120, 60);
    t.TriggerType = TaskTriggerType::Weekly;
    t.DaysInterval = 0;
    t.WeeksInterval = 1;
    t.rgfDaysOfTheWeek = 0x40;  // Saturday
    return t;
}

TaskTrigger Monthly()
{
    // 06:00 for 120 minutes every 60 gives runs at 06:00 and 07:00 on each chosen date.
    TaskTrigger t = Daily(6, 0, 120, 60);
    t.TriggerType = TaskTriggerType::MonthlyDate;
    t.DaysInterval = 0;
    t.rgfDays = 0x1 | 0x4000;                    // the 1st and the 15th
    t.rgfMonths = 0x1 | 0x8 | 0x40 | 0x200;      // January, April, July, October
    return t;
}

TaskTrigger LastFridayOfMonth()
{
    TaskTrigger t = Daily(18, 0);
    t.TriggerType = TaskTriggerType::MonthlyDow;
    t.DaysInterval = 0;
    // The calendar "Fri *-*~07/1" names only Fridays within the last seven days of a month, while
    // the cron line "0 18 * * 5" fires on every Friday.
    t.wWhichWeek = tasks::kLastWeek;
    t.rgfDaysOfTheWeek = 0x20;
    // 0xFFF sets all twelve month bits.
    t.rgfMonths = 0xFFF;
    return t;
}

TaskTrigger EveryThirdDay()
{
    TaskTrigger t = Daily(12, 0);
    // Runs count from the begin date: from 2027-01-11 every three days gives the 14th, 17th and
    // 20th after From(). Its calendar line fires daily, so the row is not calendarExact.
    t.wBeginDay = 11;
    t.DaysInterval = 3;
    return t;
}

TaskTrigger PastEndDate()
{
    // The default trigger from 2026-12-01 09:00 keeps its every-5-minute calendar, but with the
    // end date 2026-12-31 no run falls at or after From(), so the row expects none.
    TaskTrigger t = tasks::DefaultTaskTrigger(At(2026, 12, 1, 9, 0));
    t.rgFlags = tasks::kTriggerHasEndDate;
    t.wEndYear = 2026;
    t.wEndMonth = 12;
    t.wEndDay = 31;
    return t;
}

// For interval_90_minutes, runs from 00:00 fall at 00:00, 01:30, 03:00, 04:30, a three-hour
// pattern in two phases, hence two calendar and two cron lines. For window_across_midnight, 01:30
// is a run because the window opened the evening before.
const ScheduleCase kCases[] = {
    {"default_every_5_minutes", tasks::DefaultTaskTrigger(At(2027, 1, 1, 9, 0)), {"*-*-* *:00/5:00"}, {"*/5 * * * *"},
     {"2027-01-13 01:15", "2027-01-13 01:20", "2027-01-13 01:25"}, true},
    {"window_across_midnight", WindowAcrossMidnight(), {"*-*-* 22,23:00,30:00", "*-*-* 00,01:00,30:00"},
     {"0,30 22,23 * * *", "0,30 0,1 * * *"}, {"2027-01-13 01:30", "2027-01-13 22:00", "2027-01-13 22:30"}, true},
    {"interval_90_minutes", Daily(0, 0, 1440, 90), {"*-*-* 00/3:00:00", "*-*-* 01/3:30:00"},
     {"0 */3 * * *", "30 1-23/3 * * *"}, {"2027-01-13 01:30", "2027-01-13 03:00", "2027-01-13 04:30"}, true},
    {"weekly_on_chosen_days", Weekly(), {"Mon,Wed,Fri *-*-* 08:15:00"}, {"15 8 * * 1,3,5"},
     {"2027-01-13 08:15", "2027-01-15 08:15", "2027-01-18 08:15"}, true},
    {"weekly_window_into_sunday", WeeklyIntoSunday(), {"Sat *-*-* 23:00:00", "Sun *-*-* 00:00:00"},
     {"0 23 * * 6", "0 0 * * 0"}, {"2027-01-16 23:00", "2027-01-17 00:00", "2027-01-23 23:00"}, true},
    {"monthly_by_date", Monthly(), {"*-01,04,07,10-01,15 06,07:00:00"}, {"0 6,7 1,15 1,4,7,10 *"},
     {"2027-01-15 06:00", "2027-01-15 07:00", "2027-04-01 06:00"}, true},
    {"monthly_last_friday", LastFridayOfMonth(), {"Fri *-*~07/1 18:00:00"}, {"0 18 * * 5"},
     {"2027-01-29 18:00", "2027-02-26 18:00", "2027-03-26 18:00"}, true},
    {"every_3_days_from_begin", EveryThirdDay(), {"*-*-* 12:00:00"}, {"0 12 * * *"},
     {"2027-01-14 12:00", "2027-01-17 12:00", "2027-01-20 12:00"}, false},
    {"past_end_date", PastEndDate(), {"*-*-* *:00/5:00"}, {"*/5 * * * *"}, {}, false},
};

class TriggerSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(TriggerSchedule, GivesCalendarCronLinesAndRunTimes)
{
    const ScheduleCase& c = GetParam();
    // An invalid row fails here rather than in the schedule comparisons.
    ASSERT_TRUE(tasks::CheckTaskTrigger(c.trigger).Ok());
    EXPECT_EQ(TimerCalendar(c.trigger), c.calendar);
    EXPECT_EQ(CronSchedule(c.trigger), c.cron);
    std::vector<std::string> runs;
    // At most three runs; past_end_date gives none.
    for (const TimePoint when : RunTimesFrom(c.trigger, From(), 3))
        runs.push_back(FormatTime(when));
    EXPECT_EQ(runs, c.firstRuns);
}

// The next elapses systemd computes for each calendar line from the same start, merged.
std::set<std::string> SystemdElapses(const std::vector<std::string>& calendar, int iterations)
{
    std::set<std::string> elapses;
    for (const std::string& line : calendar) {
        // The base time is given to the second, so systemd starts from 01:10:30, the same instant
        // RunTimesFrom starts from.
        const tasks::CommandOutput out = SystemdAnalyze(
            {"calendar", "--base-time=" + platform::FormatLocalTime(From(), "%Y-%m-%d %H:%M:%S"),
             "--iterations=" + std::to_string(iterations), line});
        EXPECT_EQ(out.exitCode, 0) << line << ": " << out.output;
        // Checks that systemd printed its normalized form of the line, i.e. it understood the
        // calendar.
        EXPECT_NE(out.output.find("Normalized form"), std::string::npos) << out.output;
        // "    Next elapse: Wed 2027-01-13 01:15:00 CET" and "       Iter. #2: Wed 2027-01-13 01:20:00 CET"
        std::istringstream lines(out.output);
        // Skipping six characters past ": " drops the blank and the weekday: ": Wed 2027-01-13
        // 01:15:00 CET" yields "2027-01-13 01:15", 16 characters in FormatTime's format, which
        // sorts like the time, so the set is in time order.
        for (std::string text; std::getline(lines, text);)
            if (text.find("Next elapse: ") != std::string::npos || text.find("Iter. #") != std::string::npos)
                elapses.insert(text.substr(text.find(": ") + 6, 16));
    }
    return elapses;
}

TEST_P(TriggerSchedule, SystemdFiresAtEveryRunTime)
{
    const ScheduleCase& c = GetParam();
    const std::set<std::string> elapses = SystemdElapses(TimerCalendar(c.trigger), 40);
    ASSERT_FALSE(elapses.empty());
    for (const std::string& run : c.firstRuns)
        EXPECT_TRUE(elapses.count(run)) << run << " is not a firing of the timer";
    // Only exact calendars must have their earliest merged firings equal to the runs; the daily
    // calendar of every third day also fires on days without a run. The resize keeps as many of
    // the earliest firings as there are runs.
    if (c.calendarExact) {
        std::vector<std::string> firstFirings(elapses.begin(), elapses.end());
        firstFirings.resize(std::min(firstFirings.size(), c.firstRuns.size()));
        EXPECT_EQ(firstFirings, c.firstRuns);
    }
}

// The batch run a firing starts goes ahead at each run time, also when it starts late.
TEST_P(TriggerSchedule, DueCheckAcceptsEachRun)
{
    const ScheduleCase& c = GetParam();
    for (const TimePoint when : RunTimesFrom(c.trigger, From(), 3))
        EXPECT_TRUE(tasks::DecideScheduledRun(c.trigger, when + std::chrono::seconds{100}).due) << FormatTime(when);
}

// Each row becomes one instance of each of the three parameterized tests.
INSTANTIATE_TEST_SUITE_P(Triggers, TriggerSchedule, ::testing::ValuesIn(kCases), testsupport::ByLabel());

// The timer of "every 3 days" fires daily; the batch run must only go ahead on the trigger's
// days, and a trigger past its end date ends the task.
TEST(DueCheck, RunsOnlyOnTriggerDaysAndFinishesAfterEndDate)
{
    const TaskTrigger every3 = EveryThirdDay();
    // From the begin date 2027-01-11 every three days: the 14th is a run day, the 15th is not, and
    // the 10th is before the begin date; none of them ends the task.
    EXPECT_EQ(tasks::DecideScheduledRun(every3, At(2027, 1, 14, 12, 0)), (tasks::TaskRunDecision{true, false}));
    EXPECT_EQ(tasks::DecideScheduledRun(every3, At(2027, 1, 15, 12, 0)), (tasks::TaskRunDecision{false, false}));
    EXPECT_EQ(tasks::DecideScheduledRun(every3, At(2027, 1, 10, 12, 0)), (tasks::TaskRunDecision{false, false}))
        << "before the begin date";
    // Past the end date the second member is set: nothing runs and the task ends.
    EXPECT_EQ(tasks::DecideScheduledRun(PastEndDate(), From()), (tasks::TaskRunDecision{false, true}));

    TaskTrigger once = Daily(9, 30);
    once.TriggerType = TaskTriggerType::Once;
    // A once trigger on its begin date at 09:30, asked at 09:31, runs and, its only run being
    // done, also ends the task.
    EXPECT_EQ(tasks::DecideScheduledRun(once, At(2027, 1, 1, 9, 31)), (tasks::TaskRunDecision{true, true}))
        << "the single run is the last one";

    TaskTrigger disabled = tasks::DefaultTaskTrigger(From());
    disabled.rgFlags = tasks::kTriggerDisabled;
    EXPECT_EQ(tasks::DecideScheduledRun(disabled, From()), (tasks::TaskRunDecision{false, false}))
        << "a disabled trigger never runs and does not delete the task";
}

TEST(DueCheck, WindowFollowsTheTimerAccuracy)
{
    const TaskTrigger daily = Daily(10, 0);
    // The 10:00 run is accepted five minutes late, but not seven minutes late, nor two minutes
    // early.
    EXPECT_TRUE(tasks::DecideScheduledRun(daily, At(2027, 1, 13, 10, 5)).due);
    EXPECT_FALSE(tasks::DecideScheduledRun(daily, At(2027, 1, 13, 10, 7)).due);
    EXPECT_FALSE(tasks::DecideScheduledRun(daily, At(2027, 1, 13, 9, 58)).due);
    // A trigger repeating every minute gets an accuracy of 12 seconds, a once-a-day trigger 60
    // seconds.
    EXPECT_EQ(tasks::TimerAccuracy(Daily(0, 0, 1440, 1)), std::chrono::seconds{12});
    EXPECT_EQ(tasks::TimerAccuracy(daily), std::chrono::seconds{60});
}

// Wall-clock runs: across the spring change the 02:xx runs do not exist and none is doubled.
TEST(RunTimes, KeepWallClockAcrossDaylightSaving)
{
    std::vector<std::string> runs;
    // Hourly over the whole day from 01:00 on 2027-03-28; the expected list assumes the local zone
    // jumps from 02:00 to 03:00 that night, so the run after 01:00 is 03:00, neither a shifted
    // 02:00 run nor a second 03:00.
    for (const TimePoint when : RunTimesFrom(Daily(0, 0, 1440, 60), At(2027, 3, 28, 1, 0), 3))
        runs.push_back(FormatTime(when));
    EXPECT_EQ(runs, (std::vector<std::string>{"2027-03-28 01:00", "2027-03-28 03:00", "2027-03-28 04:00"}));
}

}  // namespace
