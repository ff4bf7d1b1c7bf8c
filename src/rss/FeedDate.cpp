/*
 * Turns the date texts of feed items into seconds since 1970 UTC. ParseFeedDate trims the text and
 * sends it to the ISO 8601 reader when its fifth character is '-', and to the RFC 822 reader
 * otherwise. Both readers fill a Civil record and hand it to SecondsOf, which checks it with
 * IsValid and subtracts the zone offset. ParseHourText reads the older hour text into the same
 * record, checks it the same way and lets the platform's local time place it. The small readers
 * Number, Words, ReadClock and NumericZone serve all three.
 */
#include "rss/FeedDate.h"

#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "mime/MailDate.h"
#include "platform/Clock.h"
#include "util/Text.h"

namespace kvRSSFramework {

namespace {

// The fields of a date, as a mail's Date header has them too.
using Civil = kvSpamScanFramework::MailDate;

// The calendar day of `c`. Every reader here takes year, month and day as at most four and two
// digits, which std::chrono's year, month and day hold.
std::chrono::year_month_day DateOf(const Civil& c)
{
    return {std::chrono::year{c.year}, std::chrono::month{static_cast<unsigned>(c.month)},
            std::chrono::day{static_cast<unsigned>(c.day)}};
}

// Years 1 to 9999, a day its month has, and a second up to 60 for a leap second.
bool IsValid(const Civil& c)
{
    // The year range is checked apart from ok(), so a year such as 0 fails even where its day
    // exists; DateOf(c).ok() refuses a day like 30 February.
    return c.year >= 1 && c.year <= 9999 && DateOf(c).ok() && c.hour >= 0 && c.hour <= 23 && c.minute >= 0 &&
           c.minute <= 59 && c.second >= 0 && c.second <= 60;
}

std::optional<std::int64_t> SecondsOf(const Civil& c, int offsetMinutes)
{
    if (!IsValid(c))
        return std::nullopt;
    // The offset is subtracted because it is minutes east of UTC: 10:00 at +01:00 gives offset 60
    // and 09:00 UTC. chrono carries a negative minute count or a second of 60 into the
    // neighbouring hour or day.
    const std::chrono::sys_seconds at = std::chrono::sys_days{DateOf(c)} + std::chrono::hours{c.hour} +
                                        std::chrono::minutes{c.minute - offsetMinutes} + std::chrono::seconds{c.second};
    return at.time_since_epoch().count();
}

// All of `text` as a number of `minDigits` to `maxDigits` digits.
std::optional<int> Number(std::string_view text, std::size_t minDigits, std::size_t maxDigits)
{
    // from_chars would take a leading '-', so every character must be a digit; an empty text fails
    // on minDigits.
    const bool digitsOnly = text.find_first_not_of("0123456789") == std::string_view::npos;
    if (text.size() < minDigits || text.size() > maxDigits || !digitsOnly)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    // The comma is a separator too, so "Tue, 03" gives the words "Tue" and "03"; runs of
    // separators never give an empty word.
    while ((at = text.find_first_not_of(" \t\r\n,", at)) != std::string_view::npos) {
        // find_first_of gives npos for the last word, so the end is capped at the text's size.
        const std::size_t end = std::min(text.find_first_of(" \t\r\n,", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<int> MonthOf(std::string_view word)
{
    return kvSpamScanFramework::MonthOfName(word, kvSpamScanFramework::WholeMonthNames::Accepted);
}

bool IsWeekday(std::string_view word) { return kvSpamScanFramework::WeekdayOfName(word).has_value(); }

// "hh:mm" or "hh:mm:ss".
bool ReadClock(std::string_view text, Civil& c)
{
    if (text.size() != 5 && text.size() != 8)
        return false;
    const auto hour = Number(text.substr(0, 2), 2, 2);
    const auto minute = Number(text.substr(3, 2), 2, 2);
    // Without a seconds part the seconds are 0.
    const auto second = text.size() == 8 ? Number(text.substr(6, 2), 2, 2) : std::optional<int>(0);
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':') || !hour || !minute || !second)
        return false;
    c.hour = *hour;
    c.minute = *minute;
    c.second = *second;
    return true;
}

// "+hhmm", "-hh:mm" and the like: minutes east of UTC.
std::optional<int> NumericZone(std::string_view zone)
{
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-'))
        return std::nullopt;
    std::string digits(zone.substr(1));
    // "+05:30" becomes "0530", which gives 5 * 60 + 30 = 330; any length other than four digits,
    // such as "+05", fails on the next lines.
    if (digits.size() == 5 && digits[2] == ':')
        digits.erase(2, 1);
    const auto hours = Number(std::string_view(digits).substr(0, 2), 2, 2);
    const auto minutes = digits.size() == 4 ? Number(std::string_view(digits).substr(2), 2, 2) : std::nullopt;
    if (!hours || !minutes || *minutes > 59)
        return std::nullopt;
    const int offset = *hours * 60 + *minutes;
    return zone[0] == '-' ? -offset : offset;
}

std::optional<int> Rfc822Zone(std::string_view zone)
{
    // Four words carry no zone, and that counts as UTC.
    if (zone.empty())
        return 0;
    if (zone[0] == '+' || zone[0] == '-')
        return NumericZone(zone);
    static constexpr struct {
        std::string_view name;
        int hours;
    } kNames[] = {{"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                  {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& named : kNames)
        if (util::EqualsNoCase(zone, named.name))
            return named.hours * 60;
    // Any other name made only of letters (UT, GMT, Z or one unknown) counts as UTC; a name
    // holding a digit, such as "EST5", fails.
    for (const char c : zone)
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z'))
            return std::nullopt;
    return 0;
}

std::optional<std::int64_t> ParseRfc822(std::string_view text)
{
    std::vector<std::string_view> words = Words(text);
    // Only a recognised weekday is dropped; any other first word is read as the day and fails
    // there.
    if (!words.empty() && IsWeekday(words.front()))
        words.erase(words.begin());
    if (words.size() != 4 && words.size() != 5)
        return std::nullopt;
    Civil c;
    const auto day = Number(words[0], 1, 2);
    const auto month = MonthOf(words[1]);
    const auto year = Number(words[2], 2, 4);
    const auto zone = Rfc822Zone(words.size() == 5 ? words[4] : std::string_view());
    if (!day || !month || !year || !ReadClock(words[3], c) || !zone)
        return std::nullopt;
    c.day = *day;
    c.month = *month;
    // FullYearOf gets the year's digit count, so "26" and "0026" can be told apart.
    c.year = kvSpamScanFramework::FullYearOf(*year, words[2].size());
    return SecondsOf(c, *zone);
}

// "YYYY-MM-DD", optionally followed by 'T' or a blank, "hh:mm[:ss[.fraction]]" and a zone.
std::optional<std::int64_t> ParseIso8601(std::string_view text)
{
    Civil c;
    // ParseFeedDate calls this only for texts of at least 10 characters, which keeps text[4] and
    // text[7] in range.
    const auto year = Number(text.substr(0, 4), 4, 4);
    const auto month = text.size() >= 7 ? Number(text.substr(5, 2), 2, 2) : std::nullopt;
    const auto day = text.size() >= 10 ? Number(text.substr(8, 2), 2, 2) : std::nullopt;
    if (!year || !month || !day || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    c.year = *year;
    c.month = *month;
    c.day = *day;
    // A bare date stands for midnight UTC.
    if (text.size() == 10)
        return SecondsOf(c, 0);
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ')
        return std::nullopt;
    std::string_view rest = text.substr(11);
    // The date is already cut off, so the first 'Z', 'z', '+' or '-' can only start the zone.
    const std::size_t zoneAt = std::min(rest.find_first_of("Zz+-"), rest.size());
    std::string_view clock = rest.substr(0, zoneAt);
    const std::string_view zone = rest.substr(zoneAt);
    // The fraction's digits are checked and then dropped, not rounded: "10:00:00.9" counts as
    // 10:00:00.
    if (const std::size_t dot = clock.find('.'); dot != std::string_view::npos) {
        if (dot + 1 == clock.size() || clock.substr(dot + 1).find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        clock = clock.substr(0, dot);
    }
    const bool utc = zone.empty() || zone == "Z" || zone == "z";
    const auto offset = utc ? std::optional<int>(0) : NumericZone(zone);
    if (!ReadClock(clock, c) || !offset)
        return std::nullopt;
    return SecondsOf(c, *offset);
}

}  // namespace

std::optional<std::int64_t> ParseFeedDate(std::string_view text)
{
    const std::string trimmed = util::Trim(text);
    // An RFC 822 date has its day or weekday first, so its fifth character is never '-'.
    if (trimmed.size() >= 10 && trimmed[4] == '-')
        return ParseIso8601(trimmed);
    return ParseRfc822(trimmed);
}

std::optional<std::int64_t> ParseHourText(std::string_view text)
{
    const std::string trimmed = util::Trim(text);
    const std::vector<std::string_view> words = Words(trimmed);
    // Exactly five words: weekday, month, day, a four-digit year and the hour.
    if (words.size() != 5 || !IsWeekday(words[0]))
        return std::nullopt;
    Civil c;
    const auto month = MonthOf(words[1]);
    const auto day = Number(words[2], 1, 2);
    const auto year = Number(words[3], 4, 4);
    const auto hour = Number(words[4], 1, 2);
    if (!month || !day || !year || !hour)
        return std::nullopt;
    c = {*year, *month, *day, *hour, 0, 0};
    if (!IsValid(c))
        return std::nullopt;
    // The hour is placed in the machine's local zone, not in UTC.
    const platform::TimePoint local = platform::MakeLocalTime(c.year, c.month, c.day, c.hour);
    // duration_cast truncates any part of a second that the platform's time point carries.
    return std::chrono::duration_cast<std::chrono::seconds>(local.time_since_epoch()).count();
}

}  // namespace kvRSSFramework
