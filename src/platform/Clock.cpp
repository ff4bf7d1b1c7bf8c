#include "platform/Clock.h"
#include "platform/EpochSeconds.h"

#include <cerrno>
#include <climits>

namespace platform {

namespace {

// Which end of time a calendar moment too far off for mktime lies at: years, months and days
// may each be out of range before normalisation, so they are weighed together.
TimePoint EndOfTimeFor(const std::tm& local)
{
    const long long days = static_cast<long long>(local.tm_year) * 366 + static_cast<long long>(local.tm_mon) * 31 +
                           local.tm_mday;
    return days >= 0 ? TimePoint::max() : TimePoint::min();
}

TimePoint FromLocalTm(std::tm local)
{
    local.tm_isdst = -1;  // let mktime decide whether DST applies at that wall-clock time
    const std::tm asked = local;
    errno = 0;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1) && errno == EOVERFLOW)
        return EndOfTimeFor(asked);
    return TimeOfSeconds(seconds);
}

}  // namespace

TimePoint TimeOfSeconds(long long seconds)
{
    using std::chrono::duration_cast;
    const long long latest = duration_cast<std::chrono::seconds>(TimePoint::max().time_since_epoch()).count();
    const long long earliest = duration_cast<std::chrono::seconds>(TimePoint::min().time_since_epoch()).count();
    if (seconds >= latest)
        return TimePoint::max();
    if (seconds <= earliest)
        return TimePoint::min();
    return TimePoint(std::chrono::seconds(seconds));
}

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

TimePoint MakeLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    const long long tmYear = static_cast<long long>(year) - 1900;
    if (tmYear < INT_MIN)
        return TimePoint::min();
    std::tm local{};
    local.tm_year = static_cast<int>(tmYear);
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
    const long long day = static_cast<long long>(local.tm_mday) + days;
    // Beyond what a day of the month can count the result lies past either end of time anyway.
    if (day > INT_MAX || day < INT_MIN)
        return TimeOfSeconds(day > 0 ? LLONG_MAX : LLONG_MIN);
    local.tm_mday = static_cast<int>(day);
    return FromLocalTm(local);
}

}  // namespace platform
