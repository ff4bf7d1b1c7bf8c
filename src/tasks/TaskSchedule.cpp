#include "tasks/TaskSchedule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace tasks {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int kMinutesPerDay = 1440;
// A trigger whose next run lies further ahead than this has none (Feb 29 on a Monday recurs
// within 28 years; no trigger that CheckTaskTrigger accepts needs longer).
constexpr int kSearchDays = 366 * 29;
const char* const kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::vector<int> BitsToValues(int mask, int count, int first)
{
    std::vector<int> values;
    for (int bit = 0; bit < count; ++bit)
        if ((mask & (1 << bit)) != 0)
            values.push_back(first + bit);
    return values;
}

// A set that holds every value of its field is "every value", the empty set.
void DropIfFull(std::vector<int>& values, int count)
{
    if (static_cast<int>(values.size()) == count)
        values.clear();
}

sys_days DayOf(int year, int month, int day)
{
    return year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                          std::chrono::day{static_cast<unsigned>(day)}};
}

// The minutes after midnight of the trigger's day at which it fires; past 1439 is the next day.
std::vector<int> RunOffsets(const TaskTrigger& t)
{
    const int start = t.wStartHour * 60 + t.wStartMinute;
    if (t.MinutesInterval == 0)
        return {start};
    std::vector<int> offsets;
    for (int step = 0; step < t.MinutesDuration; step += t.MinutesInterval)
        offsets.push_back(start + step);
    return offsets;
}

// The days a line fires on: `shifted` for the part of a window after midnight.
ScheduleLine DaySelector(const TaskTrigger& t, bool shifted)
{
    ScheduleLine line;
    switch (t.TriggerType) {
    case TaskTriggerType::Once: {
        year_month_day day{DayOf(t.wBeginYear, t.wBeginMonth, t.wBeginDay) + std::chrono::days{shifted ? 1 : 0}};
        line.years = {static_cast<int>(day.year())};
        line.months = {static_cast<int>(static_cast<unsigned>(day.month()))};
        line.days = {static_cast<int>(static_cast<unsigned>(day.day()))};
        break;
    }
    case TaskTriggerType::Daily:
        break;
    case TaskTriggerType::Weekly:
        // Rotating the mask by one day moves each weekday to the next (Saturday to Sunday).
        line.weekdays = BitsToValues(shifted ? ((t.rgfDaysOfTheWeek << 1) | (t.rgfDaysOfTheWeek >> 6)) & 0x7F
                                             : t.rgfDaysOfTheWeek,
                                     7, 0);
        break;
    case TaskTriggerType::MonthlyDate:
    case TaskTriggerType::MonthlyDow:
        // After midnight of a monthly day the calendar would need the day after each chosen
        // day, across month ends: every day fires and the due check picks the runs.
        if (shifted)
            break;
        line.months = BitsToValues(t.rgfMonths, 12, 1);
        if (t.TriggerType == TaskTriggerType::MonthlyDate) {
            line.days = BitsToValues(t.rgfDays, 31, 1);
            break;
        }
        line.weekdays = BitsToValues(t.rgfDaysOfTheWeek, 7, 0);
        if (t.wWhichWeek == kLastWeek)
            line.lastWeekOfMonth = true;
        else
            for (int day = 7 * (t.wWhichWeek - 1) + 1; day <= 7 * t.wWhichWeek; ++day)
                line.days.push_back(day);
        break;
    }
    DropIfFull(line.months, 12);
    DropIfFull(line.days, 31);
    DropIfFull(line.weekdays, 7);
    return line;
}

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string WeekdayName(int day) { return kWeekdayNames[day]; }
std::string Decimal(int value) { return std::to_string(value); }

struct FieldSyntax {
    const char* range;  // between the ends of a run of consecutive values
    bool stepFromStar;  // cron writes a step from the field's first value as "*/s"
};

// A set of values of the field low..high in calendar syntax: "*", a step "a/s" (for the time
// fields, where repetition gives long lists) when the set is every s-th value from a to the
// field's end, otherwise values and runs of three or more.
std::string FormatField(const std::vector<int>& values, int low, int high, const FieldSyntax& syntax,
                        std::string (*name)(int), bool steps = false)
{
    if (values.empty())
        return "*";
    const std::size_t n = values.size();
    if (n >= 3 && steps) {
        const int step = values[1] - values[0];
        bool progression = step > 1 && values[n - 1] + step > high;
        for (std::size_t i = 2; progression && i < n; ++i)
            progression = values[i] - values[i - 1] == step;
        if (progression) {
            if (syntax.stepFromStar)
                return (values[0] == low ? std::string("*") : name(values[0]) + "-" + name(high)) + "/" +
                       std::to_string(step);
            return name(values[0]) + "/" + std::to_string(step);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j + 1 < n && values[j + 1] == values[j] + 1)
            ++j;
        if (!text.empty())
            text += ",";
        if (j - i >= 2) {
            text += name(values[i]) + syntax.range + name(values[j]);
        } else {
            for (std::size_t k = i; k <= j; ++k)
                text += (k > i ? "," : "") + name(values[k]);
        }
        i = j + 1;
    }
    return text;
}

constexpr FieldSyntax kCalendarSyntax{"..", false};
constexpr FieldSyntax kCronSyntax{"-", true};

std::string FormatOnCalendar(const ScheduleLine& line)
{
    std::string text;
    if (!line.weekdays.empty())
        text = FormatField(line.weekdays, 0, 6, kCalendarSyntax, WeekdayName) + " ";
    text += line.years.empty() ? std::string("*") : std::to_string(line.years.front());
    text += "-" + FormatField(line.months, 1, 12, kCalendarSyntax, TwoDigits);
    text += line.lastWeekOfMonth ? "~07/1" : "-" + FormatField(line.days, 1, 31, kCalendarSyntax, TwoDigits);
    text += " " + FormatField(line.hours, 0, 23, kCalendarSyntax, TwoDigits, true) + ":" +
            FormatField(line.minutes, 0, 59, kCalendarSyntax, TwoDigits, true) + ":00";
    return text;
}

std::string FormatCronTimes(const ScheduleLine& line)
{
    // Cron has no year and no "last week": the line fires every year and in every week of
    // the month, and the due check keeps the right days.
    const std::vector<int> noDays;
    const std::vector<int>& days = line.weekdays.empty() ? line.days : noDays;
    return FormatField(line.minutes, 0, 59, kCronSyntax, Decimal, true) + " " +
           FormatField(line.hours, 0, 23, kCronSyntax, Decimal, true) + " " +
           FormatField(days, 1, 31, kCronSyntax, Decimal) + " " + FormatField(line.months, 1, 12, kCronSyntax, Decimal) +
           " " + FormatField(line.weekdays, 0, 6, kCronSyntax, Decimal);
}

bool IsRunDay(const TaskTrigger& t, sys_days day, sys_days begin)
{
    if (day < begin)
        return false;
    const year_month_day date{day};
    const int weekday = static_cast<int>(std::chrono::weekday{day}.c_encoding());
    const int monthBit = 1 << (static_cast<unsigned>(date.month()) - 1);
    const int dayOfMonth = static_cast<int>(static_cast<unsigned>(date.day()));
    switch (t.TriggerType) {
    case TaskTriggerType::Once:
        return day == begin;
    case TaskTriggerType::Daily:
        return (day - begin).count() % t.DaysInterval == 0;
    case TaskTriggerType::Weekly: {
        // Weeks start on Sunday; the begin date's week is the first one.
        const sys_days firstWeek = begin - (std::chrono::weekday{begin} - std::chrono::Sunday);
        return (t.rgfDaysOfTheWeek & (1 << weekday)) != 0 && ((day - firstWeek).count() / 7) % t.WeeksInterval == 0;
    }
    case TaskTriggerType::MonthlyDate:
        return (t.rgfMonths & monthBit) != 0 && (t.rgfDays & (1 << (dayOfMonth - 1))) != 0;
    case TaskTriggerType::MonthlyDow: {
        if ((t.rgfMonths & monthBit) == 0 || (t.rgfDaysOfTheWeek & (1 << weekday)) == 0)
            return false;
        if (t.wWhichWeek == kLastWeek) {
            const std::chrono::year_month_day_last last{date.year(), std::chrono::month_day_last{date.month()}};
            return dayOfMonth + 7 > static_cast<int>(static_cast<unsigned>(last.day()));
        }
        return (dayOfMonth - 1) / 7 + 1 == t.wWhichWeek;
    }
    }
    return false;
}

}  // namespace

std::vector<ScheduleLine> ScheduleLines(const TaskTrigger& trigger)
{
    std::vector<ScheduleLine> lines;
    for (const bool shifted : {false, true}) {
        // Hours with the same minutes share a line.
        std::map<int, std::vector<int>> minutesOfHour;
        for (const int offset : RunOffsets(trigger))
            if ((offset >= kMinutesPerDay) == shifted)
                minutesOfHour[(offset % kMinutesPerDay) / 60].push_back(offset % 60);
        std::vector<std::pair<std::vector<int>, std::vector<int>>> groups;  // minutes, hours
        for (const auto& [hour, minutes] : minutesOfHour) {
            auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == minutes; });
            if (group == groups.end())
                groups.push_back({minutes, {hour}});
            else
                group->second.push_back(hour);
        }
        for (auto& [minutes, hours] : groups) {
            ScheduleLine line = DaySelector(trigger, shifted);
            line.hours = hours;
            line.minutes = minutes;
            DropIfFull(line.hours, 24);
            DropIfFull(line.minutes, 60);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::string> TimerCalendar(const TaskTrigger& trigger)
{
    std::vector<std::string> calendar;
    for (const ScheduleLine& line : ScheduleLines(trigger))
        calendar.push_back(FormatOnCalendar(line));
    return calendar;
}

std::vector<std::string> CronSchedule(const TaskTrigger& trigger)
{
    std::vector<std::string> schedule;
    for (const ScheduleLine& line : ScheduleLines(trigger))
        schedule.push_back(FormatCronTimes(line));
    return schedule;
}

std::chrono::seconds TimerAccuracy(const TaskTrigger& trigger)
{
    const std::chrono::seconds minute{60};
    if (trigger.MinutesInterval == 0)
        return minute;
    return std::min(minute, std::chrono::seconds{trigger.MinutesInterval * 60 / 5});
}

std::vector<platform::TimePoint> RunTimesFrom(const TaskTrigger& trigger, platform::TimePoint from, std::size_t count)
{
    std::vector<platform::TimePoint> times;
    if ((trigger.rgFlags & kTriggerDisabled) != 0 || count == 0)
        return times;
    const sys_days begin = DayOf(trigger.wBeginYear, trigger.wBeginMonth, trigger.wBeginDay);
    const std::tm local = platform::LocalTime(from);
    // The day before `from` too: its window may reach past midnight.
    const sys_days fromDay = DayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - std::chrono::days{1};
    sys_days last = fromDay + std::chrono::days{kSearchDays};
    if (trigger.HasEndDate())
        last = std::min(last, DayOf(trigger.wEndYear, trigger.wEndMonth, trigger.wEndDay));
    const std::vector<int> offsets = RunOffsets(trigger);
    for (sys_days day = std::max(fromDay, begin); day <= last; day += std::chrono::days{1}) {
        if (!IsRunDay(trigger, day, begin))
            continue;
        const year_month_day date{day};
        for (const int offset : offsets) {
            // Wall-clock time: minutes past the day's end roll into the next day.
            const platform::TimePoint when = platform::MakeLocalTime(
                static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                static_cast<int>(static_cast<unsigned>(date.day())), 0, offset);
            if (when < from || (!times.empty() && when <= times.back()))
                continue;
            times.push_back(when);
            if (times.size() == count)
                return times;
        }
    }
    return times;
}

}  // namespace tasks
