/*
 * Converts between the scheduler page's form values and a task trigger. FormFromTrigger maps the
 * trigger type to a period and "every" number, copies the start, begin and end dates, then derives
 * the repetition fields. TriggerFromForm checks "every", fills dates and the end-date flag, lets
 * SetPeriod set the type-specific fields, adds the repetition duration and interval, and finally
 * passes the trigger to CheckTaskTrigger. Weekly days and monthly months come from the previous
 * trigger when it has them.
 */
#include "console/model/SchedulerForm.h"

#include "platform/Clock.h"

namespace console {

namespace {

using platform::PermanentFailure;
using tasks::TaskTrigger;
using tasks::TaskTriggerType;

constexpr int kMinutesPerDay = 1440;
constexpr int kAllMonths = 0xFFF;

// The monthly day mask's lowest day (bit 0 the 1st); 1 when no bit is set.
int FirstDayOfMask(int days)
{
    // Day 1 is bit 0, so a mask with only bit 2 set gives day 3.
    for (int day = 1; day <= 31; ++day)
        if ((days & (1 << (day - 1))) != 0)
            return day;
    return 1;
}

void SetRepetition(SchedulerForm& form, const TaskTrigger& trigger)
{
    // Duration mode is chosen even when there is no repetition, so a loaded form starts in
    // duration mode.
    form.repeat = trigger.MinutesDuration != 0 || trigger.MinutesInterval != 0;
    form.durationMode = true;
    if (!form.repeat)
        return;
    // An interval of 120 shows as 2 hours, while 90 shows as 90 minutes; an interval of 0 stays in
    // minutes.
    const bool wholeHours = trigger.MinutesInterval != 0 && trigger.MinutesInterval % 60 == 0;
    form.unit = wholeHours ? RepeatUnit::Hours : RepeatUnit::Minutes;
    form.repeatValue = wholeHours ? trigger.MinutesInterval / 60 : trigger.MinutesInterval;
    // The until-time is start plus duration modulo a day: a start at 23:00 with 120 minutes gives
    // 60, shown as 01:00.
    const int until = (trigger.wStartHour * 60 + trigger.wStartMinute + trigger.MinutesDuration) % kMinutesPerDay;
    form.untilHour = until / 60;
    form.untilMinute = until % 60;
    form.durationHours = trigger.MinutesDuration / 60;
    form.durationMinutes = trigger.MinutesDuration % 60;
}

int WeekDayOf(int year, int month, int day)
{
    // tm_wday counts Sunday as 0, and SetPeriod uses this number directly as the bit index of the
    // weekly day mask.
    return platform::LocalTime(platform::MakeLocalTime(year, month, day, 12)).tm_wday;
}

platform::Result<int> RepeatDuration(const SchedulerForm& form)
{
    // In duration mode hours and minutes are just summed: 1 hour 30 minutes gives 90.
    if (form.durationMode)
        return form.durationHours * 60 + form.durationMinutes;
    const int start = form.startHour * 60 + form.startMinute;
    const int until = form.untilHour * 60 + form.untilMinute;
    // An until-time before the start ends the repetition on the next day.
    const int minutes = (until - start + kMinutesPerDay) % kMinutesPerDay;
    // Equal start and until times would leave a zero-length repetition, so the form is refused.
    if (minutes == 0)
        return PermanentFailure("The repetition ends at its start time; choose another until time.");
    return minutes;
}

platform::Result<void> SetPeriod(const SchedulerForm& form, const TaskTrigger& previous, TaskTrigger& trigger)
{
    switch (form.period) {
    case RunPeriod::Weekly:
        trigger.TriggerType = TaskTriggerType::Weekly;
        trigger.WeeksInterval = form.every;
        trigger.rgfDaysOfTheWeek = previous.TriggerType == TaskTriggerType::Weekly && previous.rgfDaysOfTheWeek != 0
                                       ? previous.rgfDaysOfTheWeek
                                       : 1 << WeekDayOf(form.beginYear, form.beginMonth, form.beginDay);
        return {};
    case RunPeriod::Monthly:
        // Only days above 31 are refused here, since TriggerFromForm has already rejected an
        // "every" below 1.
        if (form.every > 31)
            return PermanentFailure("A monthly task runs on a day from 1 to 31, not on day " + std::to_string(form.every) + ".");
        trigger.TriggerType = TaskTriggerType::MonthlyDate;
        trigger.rgfDays = 1 << (form.every - 1);
        trigger.rgfMonths = previous.rgfMonths != 0 ? previous.rgfMonths : kAllMonths;
        return {};
    case RunPeriod::Daily:
        break;
    }
    trigger.TriggerType = TaskTriggerType::Daily;
    trigger.DaysInterval = form.every;
    return {};
}

}  // namespace

SchedulerForm FormFromTrigger(const TaskTrigger& trigger)
{
    SchedulerForm form;
    switch (trigger.TriggerType) {
    case TaskTriggerType::Weekly:
        form.period = RunPeriod::Weekly;
        form.every = trigger.WeeksInterval;
        break;
    case TaskTriggerType::MonthlyDate:
        form.period = RunPeriod::Monthly;
        // Only the lowest set day is shown, and saving writes back a mask with just that one day.
        form.every = FirstDayOfMask(trigger.rgfDays);
        break;
    case TaskTriggerType::MonthlyDow:
        form.period = RunPeriod::Monthly;
        break;
    default:
        form.every = trigger.DaysInterval;
        break;
    }
    form.startHour = trigger.wStartHour;
    form.startMinute = trigger.wStartMinute;
    form.beginYear = trigger.wBeginYear;
    form.beginMonth = trigger.wBeginMonth;
    form.beginDay = trigger.wBeginDay;
    // Any zero part of the end date counts as no end date, even when the trigger's end-date flag
    // is set.
    form.hasEndDate = trigger.HasEndDate() && trigger.wEndYear != 0 && trigger.wEndMonth != 0 && trigger.wEndDay != 0;
    if (form.hasEndDate) {
        form.endYear = trigger.wEndYear;
        form.endMonth = trigger.wEndMonth;
        form.endDay = trigger.wEndDay;
    }
    SetRepetition(form, trigger);
    return form;
}

void KeepRepeatFields(SchedulerForm& form, const SchedulerForm& shown)
{
    form.repeatValue = shown.repeatValue;
    form.unit = shown.unit;
    form.untilHour = shown.untilHour;
    form.untilMinute = shown.untilMinute;
    form.durationHours = shown.durationHours;
    form.durationMinutes = shown.durationMinutes;
}

platform::Result<TaskTrigger> TriggerFromForm(const SchedulerForm& form, const TaskTrigger& previous)
{
    // Checked before anything else, so SetPeriod never shifts by a negative day count.
    if (form.every < 1)
        return PermanentFailure("\"Every\" must be at least 1.");
    TaskTrigger trigger;
    trigger.wBeginYear = form.beginYear;
    trigger.wBeginMonth = form.beginMonth;
    trigger.wBeginDay = form.beginDay;
    trigger.wStartHour = form.startHour;
    trigger.wStartMinute = form.startMinute;
    if (form.hasEndDate) {
        trigger.wEndYear = form.endYear;
        trigger.wEndMonth = form.endMonth;
        trigger.wEndDay = form.endDay;
        trigger.rgFlags = tasks::kTriggerHasEndDate;
    }
    if (auto period = SetPeriod(form, previous, trigger); !period)
        return period.Error();
    if (form.repeat) {
        if (form.repeatValue < 1)
            return PermanentFailure("The repeat interval must be at least 1.");
        auto duration = RepeatDuration(form);
        if (!duration)
            return duration.Error();
        trigger.MinutesDuration = duration.Value();
        // Hours are stored as minutes: 2 hours gives an interval of 120.
        trigger.MinutesInterval = form.unit == RepeatUnit::Hours ? form.repeatValue * 60 : form.repeatValue;
    }
    // This last check runs on the complete trigger, so its error text reaches the page like the
    // form's own.
    if (auto checked = tasks::CheckTaskTrigger(trigger); !checked)
        return checked.Error();
    return trigger;
}

}  // namespace console
