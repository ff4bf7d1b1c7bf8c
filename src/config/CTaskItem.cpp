/*
 * Turns a feed's refresh rate and CurrentCheck text into a schedule for today and turns a
 * schedule's next run back into that text. MakeFeedSchedule picks the step from the rate, builds
 * the window from the start time to 23:59, then steps forward from the start until it passes now
 * or lands on the current minute. CurrentCheckOf formats NextRun so StartOf can read it again.
 */
#include "config/CTaskItem.h"

#include <cstdio>

#include "config/CFeedSource.h"

namespace {

// The daily and five-minute rates share a 5-minute step; only the IntervalKind stored differs.
constexpr int kDailyStepMinutes = 5;
constexpr int kFiveMinuteStepMinutes = 5;
constexpr int kHourlyStepMinutes = 59;

int64_t Seconds(platform::TimePoint when)
{
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

platform::TimePoint TimeOf(int64_t seconds) { return platform::TimePoint(std::chrono::seconds(seconds)); }

struct HourMinute {
    int hour = 0;
    int minute = 1;
};

// The hour and minute of a "day:hour:minute" text; 00:01 when it holds no valid time.
HourMinute StartOf(const std::string& currentCheck)
{
    int day = 0;
    HourMinute start;
    // All three numbers must be read and hour and minute in range; the day is discarded. "3:7:30"
    // gives 07:30, while "7:30" or "3:25:00" falls back to HourMinute{}, 00:01.
    if (std::sscanf(currentCheck.c_str(), "%d:%d:%d", &day, &start.hour, &start.minute) != 3 || start.hour < 0 ||
        start.hour > 23 || start.minute < 0 || start.minute > 59)
        return HourMinute{};
    return start;
}

}  // namespace

std::shared_ptr<CTaskItem> MakeFeedSchedule(int refreshRate, const std::string& currentCheck, platform::TimePoint now)
{
    auto schedule = std::make_shared<CTaskItem>();
    schedule->Name = "RSS Link";
    schedule->IntervalKind = refreshRate == kvRSSFramework::RefreshDaily ? 0 : 1;
    const int stepMinutes = refreshRate == kvRSSFramework::RefreshDaily           ? kDailyStepMinutes
                            : refreshRate == kvRSSFramework::RefreshEvery5Minutes ? kFiveMinuteStepMinutes
                                                                                  : kHourlyStepMinutes;
    // The step is kept as the local minute of a fixed date at midnight, so Interval's local hour
    // and minute read 0:05 or 0:59.
    schedule->Interval = Seconds(platform::MakeLocalTime(1976, 6, 5, 0, stepMinutes));
    const std::tm today = platform::LocalTime(now);
    const int year = today.tm_year + 1900;
    const int month = today.tm_mon + 1;
    const HourMinute start = StartOf(currentCheck);
    schedule->StartTime = Seconds(platform::MakeLocalTime(year, month, today.tm_mday, start.hour, start.minute));
    schedule->EndTime = Seconds(platform::MakeLocalTime(year, month, today.tm_mday, 23, 59));
    // Both kinds advance by their step: 5 minutes for the daily kind, the interval's for the other.
    const int64_t step = int64_t{stepMinutes} * 60;
    int64_t next = schedule->StartTime;
    // From a 07:30 start with a 5-minute step and now 08:12:40 the steps run 07:30 up to 08:10,
    // none past now, and stop at 08:15; with now 08:10:20 they stop at 08:10, the current minute.
    // A start later than now is taken as it is.
    for (;;) {
        const std::tm at = platform::LocalTime(TimeOf(next));
        const bool thisMinute = at.tm_hour == today.tm_hour && at.tm_min == today.tm_min;
        if (next > Seconds(now) || thisMinute)
            break;
        next += step;
    }
    schedule->NextRun = next;
    return schedule;
}

std::string CurrentCheckOf(const CTaskItem& schedule)
{
    const std::tm at = platform::LocalTime(TimeOf(schedule.NextRun));
    // The parts are not zero-padded, giving for example "5:8:5", which StartOf's %d fields read
    // back as 08:05.
    return std::to_string(at.tm_mday) + ":" + std::to_string(at.tm_hour) + ":" + std::to_string(at.tm_min);
}
