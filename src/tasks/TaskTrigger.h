// TaskTrigger: the one trigger of the scheduled task, with the members of the scheduler's
// trigger record: begin and end date, start time, repetition within the day (duration and
// interval in minutes), flags, the trigger type and its type-specific part. A copyable value;
// any thread.
//
// CheckTaskTrigger refuses a record with a value outside its range before anything is written,
// so a broken record (a negative duration, an interval of 0, a member left at 0xFFFF by a date
// that could not be converted) never reaches the unit files. The key=value form is how the
// trigger is stored beside the schedule it generates, so it can be read back exactly.
#pragma once

#include <string>

#include "platform/Clock.h"
#include "platform/Result.h"

namespace tasks {

enum class TaskTriggerType {
    Once = 0,         // the begin date only
    Daily = 1,        // every DaysInterval days from the begin date
    Weekly = 2,       // every WeeksInterval weeks on the days of rgfDaysOfTheWeek
    MonthlyDate = 3,  // the days of rgfDays in the months of rgfMonths
    MonthlyDow = 4,   // week wWhichWeek's days of rgfDaysOfTheWeek in the months of rgfMonths
};

// rgFlags
constexpr int kTriggerHasEndDate = 1;
constexpr int kTriggerKillAtDurationEnd = 2;  // kept in the record; runs are one-shot and short
constexpr int kTriggerDisabled = 4;
// rgfDaysOfTheWeek: bit 0 Sunday ... bit 6 Saturday; rgfMonths: bit 0 January ... bit 11
// December; rgfDays: bit 0 the 1st ... bit 30 the 31st. wWhichWeek 5 is the last week.
constexpr int kLastWeek = 5;
// Repetition stays within one day: a longer window would overlap the next day's runs.
constexpr int kMaxMinutesDuration = 1440;

struct TaskTrigger {
    int wBeginYear = 0;
    int wBeginMonth = 0;
    int wBeginDay = 0;
    int wEndYear = 0;
    int wEndMonth = 0;
    int wEndDay = 0;
    int wStartHour = 0;
    int wStartMinute = 0;
    int MinutesDuration = 0;
    int MinutesInterval = 0;
    int rgFlags = 0;
    TaskTriggerType TriggerType = TaskTriggerType::Daily;
    int DaysInterval = 0;
    int WeeksInterval = 0;
    int rgfDaysOfTheWeek = 0;
    int rgfDays = 0;
    int rgfMonths = 0;
    int wWhichWeek = 0;

    bool HasEndDate() const { return (rgFlags & kTriggerHasEndDate) != 0; }
    bool operator==(const TaskTrigger&) const = default;
};

// Every 5 minutes all day, every day, from the local date of `today` on, without an end date.
TaskTrigger DefaultTaskTrigger(platform::TimePoint today);

// Ok, or a Permanent failure naming the first member out of its range.
[[nodiscard]] platform::Result<void> CheckTaskTrigger(const TaskTrigger& trigger);

// "Name=value" lines, one per member, each ending with '\n'.
std::string FormatTriggerFields(const TaskTrigger& trigger);
// Reads the lines FormatTriggerFields writes (other lines are ignored); a missing or unreadable
// member is a Permanent failure, and so is a record CheckTaskTrigger refuses.
[[nodiscard]] platform::Result<TaskTrigger> ParseTriggerFields(const std::string& text);

}  // namespace tasks
