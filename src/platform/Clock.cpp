#include "platform/Clock.h"

namespace platform {

const IClock& DefaultClock()
{
    static const SystemClock clock;
    return clock;
}

std::tm LocalTime(TimePoint when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

static TimePoint FromLocalTm(std::tm local)
{
    local.tm_isdst = -1;  // let mktime decide whether DST applies at that wall-clock time
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TimePoint MakeLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    return FromLocalTm(local);
}

std::string FormatLocalTime(TimePoint when, const char* format)
{
    const std::tm local = LocalTime(when);
    char buffer[256];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

TimePoint AddLocalDays(TimePoint when, int days)
{
    std::tm local = LocalTime(when);
    local.tm_mday += days;
    return FromLocalTm(local);
}

}  // namespace platform
