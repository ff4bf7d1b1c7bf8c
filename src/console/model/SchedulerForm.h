// SchedulerForm: the values the scheduler page shows for the scheduled task's trigger (run
// daily / weekly / monthly, start, every N, end date, repetition within the day) and the two
// conversions between them and the trigger. A copyable value and pure functions; any thread.
//
// TriggerFromForm refuses what the task could not run as shown, with a text the page shows:
// an "every" number or repeat interval below 1, a monthly day outside 1-31, a repetition that
// ends where it starts. A weekly trigger runs on the week days of the trigger it replaces, or
// on the start date's week day when it was not weekly; a monthly trigger runs on the day the
// "every" field names (day 15: bit 14 of the day mask) in the months of the trigger it
// replaces, or in every month. An until-time before the start time ends the repetition on
// the next day, so the duration wraps past midnight instead of going negative.
#pragma once

#include <string>

#include "platform/Result.h"
#include "tasks/TaskTrigger.h"

namespace console {

enum class RunPeriod { Daily = 0, Weekly = 1, Monthly = 2 };
enum class RepeatUnit { Minutes = 0, Hours = 1 };

struct SchedulerForm {
    RunPeriod period = RunPeriod::Daily;
    int startHour = 0;
    int startMinute = 0;
    int beginYear = 1970;
    int beginMonth = 1;
    int beginDay = 1;
    int every = 1;  // days, weeks, or the monthly day
    bool hasEndDate = false;
    int endYear = 1970;
    int endMonth = 1;
    int endDay = 1;
    bool repeat = false;
    int repeatValue = 0;
    RepeatUnit unit = RepeatUnit::Minutes;
    bool durationMode = true;  // false: repeat until a time of day
    int untilHour = 0;
    int untilMinute = 0;
    int durationHours = 0;
    int durationMinutes = 0;

    bool operator==(const SchedulerForm&) const = default;
};

SchedulerForm FormFromTrigger(const tasks::TaskTrigger& trigger);

// A trigger without repetition says nothing about its fields: `form`, read from one, keeps the
// interval, unit, until-time and duration `shown` had, so switching repetition on again starts
// from them.
void KeepRepeatFields(SchedulerForm& form, const SchedulerForm& shown);

// The trigger the form stands for; `previous` is the task's trigger the form was loaded from.
[[nodiscard]] platform::Result<tasks::TaskTrigger> TriggerFromForm(const SchedulerForm& form,
                                                                   const tasks::TaskTrigger& previous);

}  // namespace console
