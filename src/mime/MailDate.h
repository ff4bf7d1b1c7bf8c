// MailDate: the fields of a Date header value and the date text the parsed mail offers,
// "year-month-day hour:minute:second" without leading zeros. The time zone is ignored.
// Reads RFC 5322 dates with and without a weekday, RFC 850 dates (06-Nov-94) and asctime
// dates (Sun Nov  6 08:49:37 1994). Fields that cannot be read stay 0. Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvSpamScanFramework {

struct MailDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 0 Sunday; read but not part of the date text
};

MailDate ParseMailDate(std::string_view value);
std::string FormatDateText(const MailDate& date);

// The English names dates are written with, any case. A month is 1 to 12, by its first three
// letters, or also by its whole name where `whole` accepts it; a weekday is 0 (Sunday) to 6, by
// its first three letters or its whole name.
enum class WholeMonthNames { Refused, Accepted };
std::optional<int> MonthOfName(std::string_view word, WholeMonthNames whole = WholeMonthNames::Refused);
std::optional<int> WeekdayOfName(std::string_view word);

// A year written with `digits` digits, as RFC 5322 4.3 reads it: one or two digits are 1950 to
// 2049, three count from 1900, and any other count is the year itself.
int FullYearOf(int year, std::size_t digits);

}  // namespace kvSpamScanFramework
