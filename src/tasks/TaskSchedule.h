// The schedule a trigger stands for, as pure functions of the trigger (and a start time): the
// calendar lines of the systemd timer, the time fields of the cron lines, and the exact run
// times. Any thread.
//
// A calendar line cannot say everything a trigger says: "every N days (or weeks) from the
// begin date", the begin and end dates, and the days after midnight of a window that crosses
// it in a monthly trigger. For these the lines fire on more days than the trigger runs, and the
// batch run started by the timer asks RunTimesFrom whether a run is due (TaskRunDue.h). The
// lines never miss a run time of the trigger.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tasks/TaskTrigger.h"

namespace tasks {

// One line of the schedule: the set members fire (an empty set means every value).
struct ScheduleLine {
    std::vector<int> years, months, days, weekdays;  // weekdays: 0 Sunday ... 6 Saturday
    bool lastWeekOfMonth = false;                    // days counted back from the month's end (1..7)
    std::vector<int> hours, minutes;

    bool operator==(const ScheduleLine&) const = default;
};

// The lines of a trigger that CheckTaskTrigger accepted.
std::vector<ScheduleLine> ScheduleLines(const TaskTrigger& trigger);

// "OnCalendar" values of the timer, one per line ("Mon,Wed *-*-* 08:00/15:00").
std::vector<std::string> TimerCalendar(const TaskTrigger& trigger);
// The five time fields of the cron lines, one per line ("*/5 * * * *"). Cron ORs a day-of-month
// and a day-of-week field, so a line restricting both keeps only the weekdays.
std::vector<std::string> CronSchedule(const TaskTrigger& trigger);

// How late the timer may fire (its AccuracySec): a fifth of the repetition interval, at most a
// minute, so a 1-minute interval still runs every minute while longer ones let the system
// bundle wake-ups.
std::chrono::seconds TimerAccuracy(const TaskTrigger& trigger);

// Up to `count` run times of the trigger at or after `from`, in order: none for a disabled
// trigger, none after the end date. Wall-clock times of the local time zone.
std::vector<platform::TimePoint> RunTimesFrom(const TaskTrigger& trigger, platform::TimePoint from, std::size_t count);

}  // namespace tasks
