/*
 * Turns the Signed value of an update list into a time point. The text must match the fixed shape
 * digit for digit and character for character, and the date and clock fields must be in range.
 * ListSigningTime reads and trims the value, and ParseSigningTime also serves AcceptSigningTime
 * for the stored time.
 */
#include "update/ListSigningTime.h"

#include <chrono>

#include "util/Text.h"

namespace update {

namespace {

// Each 'd' stands for one decimal digit and every other character must match exactly, so a valid
// time is always 20 characters long.
constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";

// Expects digits only, which ParseSigningTime checks first; "0912" from 0 with length 4 gives 0,
// 9, 91 and then 912.
int Number(std::string_view text, size_t from, size_t length)
{
    int value = 0;
    for (size_t i = from; i < from + length; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

platform::Result<platform::TimePoint> ParseSigningTime(std::string_view text)
{
    bool shaped = text.size() == kShape.size();
    for (size_t i = 0; shaped && i < text.size(); ++i)
        shaped = kShape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kShape[i];
    // Text of the wrong shape builds a zero date instead of reading digits that may not be there;
    // the check below rejects it before any use.
    const std::chrono::year_month_day day{std::chrono::year(shaped ? Number(text, 0, 4) : 0),
                                          std::chrono::month(shaped ? static_cast<unsigned>(Number(text, 5, 2)) : 0),
                                          std::chrono::day(shaped ? static_cast<unsigned>(Number(text, 8, 2)) : 0)};
    // year_month_day::ok rejects days past a month's end, such as 02-30, and accepts 02-29 only in
    // leap years. Hours may go to 23, minutes and seconds to 59, so a seconds value of 60 is
    // refused.
    if (!shaped || !day.ok() || Number(text, 11, 2) > 23 || Number(text, 14, 2) > 59 || Number(text, 17, 2) > 59)
        return platform::PermanentFailure("the signing time \"" + std::string(text) +
                                          "\" of the update list is not a time like 2026-12-12T10:00:00Z");
    // The fields are read as UTC and added to the start of the day.
    const auto time = std::chrono::sys_days(day) + std::chrono::hours(Number(text, 11, 2)) +
                      std::chrono::minutes(Number(text, 14, 2)) + std::chrono::seconds(Number(text, 17, 2));
    // The result is the count since the system clock's epoch, cast to TimePoint's own duration.
    return platform::TimePoint(std::chrono::duration_cast<platform::TimePoint::duration>(time.time_since_epoch()));
}

platform::Result<platform::TimePoint> ListSigningTime(const CIniFile& list)
{
    const std::string text = util::Trim(list.GetValue("UPDATES", "Signed"));
    // Trimming first makes a value of only spaces count as missing.
    if (text.empty())
        return platform::PermanentFailure("the update list carries no signing time");
    return ParseSigningTime(text);
}

}  // namespace update
