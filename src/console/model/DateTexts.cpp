/*
 * Writes the tasks pane's long date from a std::tm. German gets day.month.year with leading zeros;
 * every other language gets the English month name, a two-digit day and the year.
 */
#include "console/model/DateTexts.h"

#include <array>

#include "util/FormatText.h"

namespace console {

std::string LongDateText(const std::tm& date, platform::Language language)
{
    static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                            "May",     "June",     "July",      "August",
                                                            "September", "October", "November", "December"};
    const int year = date.tm_year + 1900;
    if (language == platform::Language::German)
        return FormatText("%02d.%02d.%04d", date.tm_mday, date.tm_mon + 1, year);
    // A tm_mon outside 0-11 falls back to January. For example, tm_mon 11, tm_mday 13 and tm_year
    // 126 give "December 13, 2026".
    const int month = date.tm_mon >= 0 && date.tm_mon < 12 ? date.tm_mon : 0;
    return FormatText("%s %02d, %d", kMonths[static_cast<std::size_t>(month)], date.tm_mday, year);
}

}  // namespace console
