// MailDate: the fields of a Date header value and the date text the parsed mail offers,
// "year-month-day hour:minute:second" without leading zeros. The time zone is ignored.
// Reads RFC 5322 dates with and without a weekday, RFC 850 dates (06-Nov-94) and asctime
// dates (Sun Nov  6 08:49:37 1994). Fields that cannot be read stay 0. Pure; any thread.
#pragma once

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

}  // namespace kvSpamScanFramework
