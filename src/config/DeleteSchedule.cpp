/*
 * Turns a stored deletion date back into a local time point, accepting only text in the exact
 * fixed format.
 */
#include "config/DeleteSchedule.h"

#include <ctime>

std::optional<platform::TimePoint> ParseDeleteScheduleDate(const std::string& date)
{
    std::tm local{};
    const char* end = strptime(date.c_str(), kDeleteScheduleDateFormat, &local);
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    // strptime counts years from 1900 and months from 0, so both are shifted back.
    return platform::MakeLocalTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                   local.tm_hour, local.tm_min, local.tm_sec);
}
