/*
 * Checks, fills, stores and reads back the trigger record. CheckTaskTrigger runs its checks in a
 * fixed order (dates, start time, repetition, flags, then the type's own members) and returns the
 * first failure, so the error names the earliest bad member. FormatTriggerFields and
 * ParseTriggerFields both walk the kFields table, which keeps the stored names and order in one
 * place. Parsing ends with the same check as input, so a stored record is held to the same rules
 * as a new one.
 */
#include "tasks/TaskTrigger.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <sstream>
#include <string_view>

namespace tasks {
namespace {

using platform::PermanentFailure;

// A name paired with a pointer to an int member lets one loop write and read every member. A
// member added to TaskTrigger without a row in kFields is neither stored nor read back.
struct IntField {
    const char* name;
    int TaskTrigger::*member;
};

// The stored form: one line per member in this order, then the trigger type.
constexpr IntField kFields[] = {
    {"wBeginYear", &TaskTrigger::wBeginYear},
    {"wBeginMonth", &TaskTrigger::wBeginMonth},
    {"wBeginDay", &TaskTrigger::wBeginDay},
    {"wEndYear", &TaskTrigger::wEndYear},
    {"wEndMonth", &TaskTrigger::wEndMonth},
    {"wEndDay", &TaskTrigger::wEndDay},
    {"wStartHour", &TaskTrigger::wStartHour},
    {"wStartMinute", &TaskTrigger::wStartMinute},
    {"MinutesDuration", &TaskTrigger::MinutesDuration},
    {"MinutesInterval", &TaskTrigger::MinutesInterval},
    {"rgFlags", &TaskTrigger::rgFlags},
    {"DaysInterval", &TaskTrigger::DaysInterval},
    {"WeeksInterval", &TaskTrigger::WeeksInterval},
    {"rgfDaysOfTheWeek", &TaskTrigger::rgfDaysOfTheWeek},
    {"rgfDays", &TaskTrigger::rgfDays},
    {"rgfMonths", &TaskTrigger::rgfMonths},
    {"wWhichWeek", &TaskTrigger::wWhichWeek},
};
constexpr const char* kTypeField = "TriggerType";

bool IsDate(int year, int month, int day)
{
    // The bounds come first so only small positive values reach the chrono types; ok() then
    // refuses days a month lacks, such as 2023-02-29 or 2024-04-31, while 2024-02-29 passes.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}
        .ok();
}

// Expects a date IsDate accepted; the day count is used only to order the end date against the
// begin date.
std::chrono::sys_days DayOf(int year, int month, int day)
{
    return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}};
}

platform::Result<void> OutOfRange(const char* member, int value, const char* range)
{
    return PermanentFailure("trigger member " + std::string(member) + " is " + std::to_string(value) +
                            ", outside " + range);
}

platform::Result<void> CheckRange(const char* member, int value, int low, int high)
{
    if (value >= low && value <= high)
        return {};
    // For example, CheckRange("wStartHour", 24, 0, 23) fails with "trigger member wStartHour is
    // 24, outside 0..23".
    return OutOfRange(member, value, (std::to_string(low) + ".." + std::to_string(high)).c_str());
}

platform::Result<void> CheckDates(const TaskTrigger& t)
{
    if (!IsDate(t.wBeginYear, t.wBeginMonth, t.wBeginDay))
        return PermanentFailure("trigger begin date " + std::to_string(t.wBeginYear) + "-" +
                                std::to_string(t.wBeginMonth) + "-" + std::to_string(t.wBeginDay) +
                                " is not a date between 1970 and 9999");
    if (!t.HasEndDate()) {
        // End members without the flag are refused rather than ignored, so an unflagged record
        // always carries zeros there.
        if (t.wEndYear != 0 || t.wEndMonth != 0 || t.wEndDay != 0)
            return PermanentFailure("trigger has end date members but no end-date flag");
        return {};
    }
    if (!IsDate(t.wEndYear, t.wEndMonth, t.wEndDay))
        return PermanentFailure("trigger end date " + std::to_string(t.wEndYear) + "-" + std::to_string(t.wEndMonth) +
                                "-" + std::to_string(t.wEndDay) + " is not a date between 1970 and 9999");
    // An end date equal to the begin date passes: the trigger then covers that one day.
    if (DayOf(t.wEndYear, t.wEndMonth, t.wEndDay) < DayOf(t.wBeginYear, t.wBeginMonth, t.wBeginDay))
        return PermanentFailure("trigger end date lies before its begin date");
    return {};
}

platform::Result<void> CheckRepetition(const TaskTrigger& t)
{
    if (auto ok = CheckRange("MinutesDuration", t.MinutesDuration, 0, kMaxMinutesDuration); !ok)
        return ok;
    // Both zero means no repetition. A duration with interval 0 fails below, and so does an
    // interval with duration 0, because the interval must be below the duration.
    if (t.MinutesDuration == 0 && t.MinutesInterval == 0)
        return {};  // one run at the start time
    // For example, duration 60 with interval 15 passes; duration 15 with interval 15 fails, since
    // the interval must be strictly below the duration.
    if (t.MinutesInterval < 1 || t.MinutesInterval >= t.MinutesDuration)
        return PermanentFailure("trigger repetition interval " + std::to_string(t.MinutesInterval) +
                                " must be at least 1 and below the duration of " +
                                std::to_string(t.MinutesDuration) + " minutes");
    return {};
}

platform::Result<void> CheckTypePart(const TaskTrigger& t)
{
    switch (t.TriggerType) {
    case TaskTriggerType::Once:
        return {};
    case TaskTriggerType::Daily:
        return CheckRange("DaysInterval", t.DaysInterval, 1, 365);
    case TaskTriggerType::Weekly:
        if (auto ok = CheckRange("WeeksInterval", t.WeeksInterval, 1, 52); !ok)
            return ok;
        // Ranges of bit sets: the low bound 1 demands at least one set bit, and the high bound is
        // all seven day bits (0x7F), all 31 day bits (0x7FFFFFFF) or all twelve month bits
        // (0xFFF).
        return CheckRange("rgfDaysOfTheWeek", t.rgfDaysOfTheWeek, 1, 0x7F);
    case TaskTriggerType::MonthlyDate:
        if (auto ok = CheckRange("rgfDays", t.rgfDays, 1, 0x7FFFFFFF); !ok)
            return ok;
        return CheckRange("rgfMonths", t.rgfMonths, 1, 0xFFF);
    case TaskTriggerType::MonthlyDow:
        if (auto ok = CheckRange("wWhichWeek", t.wWhichWeek, 1, kLastWeek); !ok)
            return ok;
        if (auto ok = CheckRange("rgfDaysOfTheWeek", t.rgfDaysOfTheWeek, 1, 0x7F); !ok)
            return ok;
        return CheckRange("rgfMonths", t.rgfMonths, 1, 0xFFF);
    }
    // The switch has no default, so each of the five known types returns inside it; any other
    // integer cast into the enum from a stored record ends here.
    return OutOfRange(kTypeField, static_cast<int>(t.TriggerType), "0..4");
}

std::optional<int> ParseInt(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x", an empty value or a number beyond int yields
    // nothing; a leading '-' is accepted and the range checks judge it.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

TaskTrigger DefaultTaskTrigger(platform::TimePoint today)
{
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
    const std::tm local = platform::LocalTime(today);
    TaskTrigger trigger;
    trigger.wBeginYear = local.tm_year + 1900;
    trigger.wBeginMonth = local.tm_mon + 1;
    trigger.wBeginDay = local.tm_mday;
    // A 1440-minute window with a 5-minute interval is the largest window CheckRepetition allows
    // and passes it, since 5 is below 1440.
    trigger.MinutesDuration = 1440;
    trigger.MinutesInterval = 5;
    trigger.TriggerType = TaskTriggerType::Daily;
    trigger.DaysInterval = 1;
    return trigger;
}

platform::Result<void> CheckTaskTrigger(const TaskTrigger& trigger)
{
    if (auto ok = CheckDates(trigger); !ok)
        return ok;
    if (auto ok = CheckRange("wStartHour", trigger.wStartHour, 0, 23); !ok)
        return ok;
    if (auto ok = CheckRange("wStartMinute", trigger.wStartMinute, 0, 59); !ok)
        return ok;
    if (auto ok = CheckRepetition(trigger); !ok)
        return ok;
    // The three flags are the bits 1, 2 and 4, so their OR (7) bounds a range in which every value
    // is some combination of them.
    if (auto ok = CheckRange("rgFlags", trigger.rgFlags, 0,
                             kTriggerHasEndDate | kTriggerKillAtDurationEnd | kTriggerDisabled);
        !ok)
        return ok;
    return CheckTypePart(trigger);
}

std::string FormatTriggerFields(const TaskTrigger& trigger)
{
    std::string text;
    for (const IntField& field : kFields)
        text += std::string(field.name) + "=" + std::to_string(trigger.*field.member) + "\n";
    // The type is written last, as its integer value.
    text += std::string(kTypeField) + "=" + std::to_string(static_cast<int>(trigger.TriggerType)) + "\n";
    return text;
}

platform::Result<TaskTrigger> ParseTriggerFields(const std::string& text)
{
    TaskTrigger trigger;
    // Each lookup scans the text from its start, so line order does not matter and the first
    // matching line wins. The '=' test keeps "rgfDays" from matching the line
    // "rgfDaysOfTheWeek=...".
    auto read = [&text](std::string_view name) -> std::optional<int> {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=')
                return ParseInt(std::string_view(line).substr(name.size() + 1));
        return std::nullopt;
    };
    for (const IntField& field : kFields) {
        const std::optional<int> value = read(field.name);
        if (!value)
            return PermanentFailure("stored trigger lacks a readable " + std::string(field.name));
        trigger.*field.member = *value;
    }
    const std::optional<int> type = read(kTypeField);
    if (!type)
        return PermanentFailure("stored trigger lacks a readable TriggerType");
    trigger.TriggerType = static_cast<TaskTriggerType>(*type);
    // Parsed values can be any integer, including an unknown type, so the record is checked before
    // it is returned; the failure text gains the prefix "stored trigger: ".
    if (auto ok = CheckTaskTrigger(trigger); !ok)
        return PermanentFailure("stored trigger: " + ok.Error().text);
    return trigger;
}

}  // namespace tasks
