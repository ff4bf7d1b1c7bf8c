/*
 * Parses a Date header value into MailDate fields. The value is split into tokens at blanks and
 * commas, and a day-month-year token joined by dashes is split further. An optional leading
 * weekday is read; then a month name chooses asctime order (month day time year), and anything
 * else is read as day month year time. Numbers are their leading digits, names match by their
 * first three letters, and the zone token is never read. FormatDateText joins the fields without
 * padding.
 */
#include "mime/MailDate.h"

#include <array>
#include <optional>
#include <vector>

#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                    "July",    "August",   "September", "October", "November", "December"};

// The name itself, or its first three letters.
bool NamedBy(std::string_view word, std::string_view name, bool wholeAccepted)
{
    // "Mon" matches Monday; "monday" matches only when wholeAccepted is true.
    return util::EqualsNoCase(word, name.substr(0, 3)) || (wholeAccepted && util::EqualsNoCase(word, name));
}

std::vector<std::string_view> Split(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string_view> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        // Runs of delimiters are skipped, so no token is empty: "Sun,  06 Nov" gives "Sun", "06"
        // and "Nov".
        const size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::string_view::npos)
            break;
        // The min turns npos into the text's end for the last token.
        const size_t end = std::min(text.find_first_of(delimiters, start), text.size());
        tokens.push_back(text.substr(start, end - start));
        pos = end;
    }
    return tokens;
}


// Leading decimal digits like C atoi, capped so that no input overflows.
int NumberOf(std::string_view token)
{
    int value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            break;
        // Stops at the first non-digit and caps the value at 99999: "94x" gives 94, "1234567"
        // gives 99999, and "" gives 0.
        value = std::min(value * 10 + (c - '0'), 99999);
    }
    return value;
}

// The year a token starts with; trailing non-digits do not count as its digits.
int FullYear(std::string_view token)
{
    // The min covers a token made only of digits. "94" has 2 digits and gives 1994; "2024" stays
    // 2024.
    return FullYearOf(NumberOf(token), std::min(token.find_first_not_of("0123456789"), token.size()));
}

void ReadTime(std::string_view token, MailDate& date)
{
    // "08:49:37" gives 8, 49 and 37; parts that are missing leave their fields unchanged.
    const std::vector<std::string_view> parts = Split(token, ":");
    if (parts.size() > 0) date.hour = NumberOf(parts[0]);
    if (parts.size() > 1) date.minute = NumberOf(parts[1]);
    if (parts.size() > 2) date.second = NumberOf(parts[2]);
}

// "06-Nov-94" is one token in RFC 850 dates; split it so it reads like "06 Nov 94".
std::vector<std::string_view> Tokens(std::string_view value)
{
    std::vector<std::string_view> tokens;
    for (const std::string_view token : Split(value, " \t\r\n,")) {
        const std::vector<std::string_view> pieces = Split(token, "-");
        // The token must have three pieces, must not start with '-', and its middle piece must be
        // a three-letter month. "06-Nov-94" becomes "06", "Nov" and "94", while a zone such as
        // "-0500" stays one token.
        if (pieces.size() == 3 && token.front() != '-' && MonthOfName(pieces[1]))
            tokens.insert(tokens.end(), pieces.begin(), pieces.end());
        else
            tokens.push_back(token);
    }
    return tokens;
}

}  // namespace

MailDate ParseMailDate(std::string_view value)
{
    MailDate date;
    // A value of 5 characters or fewer returns all zeros.
    if (value.size() <= 5)
        return date;
    const std::vector<std::string_view> tokens = Tokens(value);
    size_t i = 0;
    auto next = [&]() -> std::optional<std::string_view> {
        if (i < tokens.size())
            return tokens[i++];
        return std::nullopt;
    };
    if (i < tokens.size()) {
        if (const auto weekday = WeekdayOfName(tokens[i])) {
            date.weekday = *weekday;
            ++i;
        }
    }
    // asctime example: "Sun Nov  6 08:49:37 1994" gives weekday 0, month 11, day 6, 8:49:37 and
    // year 1994.
    if (i < tokens.size() && MonthOfName(tokens[i])) {
        // asctime layout: month day time year
        date.month = *MonthOfName(*next());
        if (auto t = next()) date.day = NumberOf(*t);
        if (auto t = next()) ReadTime(*t, date);
        if (auto t = next()) date.year = FullYear(*t);
        return date;
    }
    // "Sun, 06 Nov 1994 08:49:37 GMT" gives day 6, month 11, year 1994 and 8:49:37; the trailing
    // "GMT" token is ignored.
    if (auto t = next()) date.day = NumberOf(*t);
    // A month word that is not recognised leaves month 0.
    if (auto t = next()) date.month = MonthOfName(*t).value_or(0);
    if (auto t = next()) date.year = FullYear(*t);
    if (auto t = next()) ReadTime(*t, date);
    return date;
}

std::optional<int> MonthOfName(std::string_view word, WholeMonthNames whole)
{
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (NamedBy(word, kMonths[i], whole == WholeMonthNames::Accepted))
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::optional<int> WeekdayOfName(std::string_view word)
{
    for (size_t i = 0; i < kWeekdays.size(); ++i)
        if (NamedBy(word, kWeekdays[i], true))
            return static_cast<int>(i);
    return std::nullopt;
}

int FullYearOf(int year, std::size_t digits)
{
    // Two digits: 49 becomes 2049 and 50 becomes 1950. Three digits: 94 written as "094" becomes
    // 1994. Four digits stay as written.
    if (digits == 1 || digits == 2)
        return year < 50 ? year + 2000 : year + 1900;
    return digits == 3 ? year + 1900 : year;
}

std::string FormatDateText(const MailDate& date)
{
    // No zero padding: 1994-11-6 8:49:37.
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day) + " " +
           std::to_string(date.hour) + ":" + std::to_string(date.minute) + ":" + std::to_string(date.second);
}

}  // namespace kvSpamScanFramework
