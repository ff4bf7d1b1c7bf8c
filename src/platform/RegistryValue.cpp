/*
 * Converts registry values to and from their one-line text form and to little-endian raw bytes.
 * FormatRegistryValue picks a type prefix from the variant's active alternative.
 * ParseRegistryValue splits at the first ':' and hands the prefix and the rest to ParseTypedValue.
 * Dates are held as a double counting days from kOleEpoch. FromTm and ToTm convert between that
 * double and calendar fields through std::chrono. A date that ToTm cannot show is written as hex
 * of its 12-byte record.
 */
#include "platform/RegistryValue.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Hex.h"

namespace platform {

namespace {

using namespace std::chrono;

// Day zero of every date value here; the whole part of a date counts days from it.
constexpr sys_days kOleEpoch = sys_days(year(1899) / December / 30);
constexpr long long kSecondsPerDay = 86400;

struct StatusName {
    std::int32_t status;
    std::string_view word;
};
// Status words used in both directions; any other status is written as its decimal number.
constexpr StatusName kStatusNames[] = {{0, "valid"}, {1, "invalid"}, {2, "null"}};

std::string StatusWord(std::int32_t status)
{
    for (const StatusName& name : kStatusNames)
        if (name.status == status)
            return std::string(name.word);
    return std::to_string(status);
}

std::optional<std::int32_t> ParseStatusWord(std::string_view word)
{
    for (const StatusName& name : kStatusNames)
        if (name.word == word)
            return name.status;
    std::int32_t status = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), status);
    // Rejects empty or partly parsed input. A signed number such as "-5" is accepted, so statuses
    // without a word still read back.
    if (error != std::errc() || end != word.data() + word.size() || word.empty())
        return std::nullopt;
    return status;
}

std::string Hex(std::span<const std::uint8_t> bytes)
{
    return HexEncode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), HexCase::Lower);
}

std::optional<RegistryBinary> ParseHex(std::string_view text)
{
    // An odd length cannot make whole bytes: "abc" gives nullopt.
    if (text.size() % 2 != 0)
        return std::nullopt;
    RegistryBinary bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "1f" gives 1 * 16 + 15 = 31.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Quotes keep blanks at the ends (INI readers trim them) and escapes keep the value on its line.
std::string QuoteString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Example: a tab (0x09) becomes \x09, which UnquoteString reads back.
            quoted += "\\x" + HexEncode(std::string_view(&c, 1), HexCase::Lower);
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::optional<std::string> UnquoteString(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    // The outer quotes are dropped; an unescaped '"' left inside makes the text unreadable.
    text = text.substr(1, text.size() - 2);
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            return std::nullopt;
        if (text[i] != '\\') {
            value += text[i];
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            value += text[++i];
            continue;
        }
        // Any other escape must be \xHH with both digits present, so a "\x4" at the end is
        // refused.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return std::nullopt;
        const auto byte = ParseHex(text.substr(i + 2, 2));
        if (!byte)
            return std::nullopt;
        value += static_cast<char>(byte->front());
        // Skips the 'x' and both digits; the loop's ++i moves past the last one.
        i += 3;
    }
    return value;
}

double OleDate(const year_month_day& date, int secondsOfDay)
{
    // Example: 31 December 1899 at 00:00 gives 1. 29 December 1899 at 06:00 gives -1 - 0.25 =
    // -1.25.
    const double days = static_cast<double>((sys_days(date) - kOleEpoch).count());
    const double fraction = secondsOfDay / double(kSecondsPerDay);
    // Before the epoch the whole part counts days back, but the fraction still runs forward.
    return days >= 0 ? days + fraction : days - fraction;
}

std::optional<OleDateTime> ParseDateTime(std::string_view text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    const std::string copy(text);
    // %n records how far the six numbers and any blanks after them reached, so the status word
    // starts there. %n is not counted in the return of 6.
    if (std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d %n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6)
        return std::nullopt;
    const year_month_day date = year(y) / month(static_cast<unsigned>(mo)) / day(static_cast<unsigned>(d));
    // The calendar check refuses dates such as 2023-02-30, and the range checks refuse a second of
    // 60.
    if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    // The rest must be exactly a status word or number; a blank after it makes the parse fail.
    const auto status = ParseStatusWord(text.substr(static_cast<size_t>(consumed)));
    if (!status)
        return std::nullopt;
    OleDateTime value{OleDate(date, (h * 60 + mi) * 60 + s), 0};
    value.status = *status;
    return value;
}

std::optional<RegistryValue> ParseTypedValue(std::string_view type, std::string_view data)
{
    if (type == "sz")
        return UnquoteString(data);
    if (type == "hex")
        return ParseHex(data);
    if (type == "datetime")
        return ParseDateTime(data);
    // Only plain decimal digits within the uint32 range parse; a sign or an overflow gives
    // nullopt.
    if (type == "dword") {
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number);
        if (error == std::errc() && end == data.data() + data.size() && !data.empty())
            return number;
    }
    // Reached for an unknown type prefix and for dword text that failed to parse.
    return std::nullopt;
}

template <class T>
void AppendLittleEndian(std::uint8_t* out, T value)
{
    // Lowest byte first: the uint32 0x01020304 is written as 04 03 02 01.
    for (size_t i = 0; i < sizeof value; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <class T>
T ReadLittleEndian(const std::uint8_t* in)
{
    T value = 0;
    for (size_t i = 0; i < sizeof value; ++i)
        value |= static_cast<T>(in[i]) << (8 * i);
    return value;
}

}  // namespace

OleDateTime OleDateTime::FromLocalTime(TimePoint when)
{
    return FromTm(LocalTime(when));
}

OleDateTime OleDateTime::FromTm(const std::tm& local)
{
    // std::tm counts years from 1900 and months from 0, hence the +1900 and +1.
    const year_month_day date = year(local.tm_year + 1900) / month(static_cast<unsigned>(local.tm_mon + 1)) /
                                day(static_cast<unsigned>(local.tm_mday));
    return {OleDate(date, (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec), kValid};
}

std::optional<std::tm> OleDateTime::ToTm() const
{
    constexpr double kFirstDay = -657434;   // 1 January 100
    constexpr double kPastLastDay = 2958466;  // after 31 December 9999
    // Refuses NaN, infinity and any date outside years 100 to 9999 before the cast to an integer.
    if (!std::isfinite(date) || date <= kFirstDay - 1 || date >= kPastLastDay)
        return std::nullopt;
    long long dayNumber = static_cast<long long>(std::trunc(date));
    // The fraction is taken as an absolute value because it runs forward even before the epoch.
    // Example: -1.25 gives day -1 and 0.25 * 86400 = 21600 seconds, which is 06:00.
    long long seconds = std::llround(std::fabs(date - static_cast<double>(dayNumber)) * kSecondsPerDay);
    // Rounding can reach a whole day, as 0.999999 * 86400 rounds to 86400; that becomes 00:00 of
    // the next day.
    if (seconds >= kSecondsPerDay) {
        ++dayNumber;
        seconds = 0;
    }
    const sys_days day = kOleEpoch + days(dayNumber);
    const year_month_day calendarDay(day);
    std::tm local{};
    local.tm_year = int(calendarDay.year()) - 1900;
    local.tm_mon = static_cast<int>(unsigned(calendarDay.month())) - 1;
    local.tm_mday = static_cast<int>(unsigned(calendarDay.day()));
    local.tm_hour = static_cast<int>(seconds / 3600);
    local.tm_min = static_cast<int>(seconds / 60 % 60);
    local.tm_sec = static_cast<int>(seconds % 60);
    // c_encoding counts Sunday as 0, as tm_wday does.
    local.tm_wday = static_cast<int>(weekday(day).c_encoding());
    // Days since 1 January of the same year, so 1 January gives 0.
    local.tm_yday = static_cast<int>((day - sys_days(calendarDay.year() / January / 1)).count());
    // A negative value means it is not known whether daylight saving time applies.
    local.tm_isdst = -1;
    // Checked again after rounding, which can carry the last moments of 31 December 9999 into year
    // 10000.
    if (local.tm_year + 1900 < 100 || local.tm_year + 1900 > 9999)
        return std::nullopt;
    return local;
}

std::array<std::uint8_t, 12> OleDateTime::ToBytes() const
{
    std::uint64_t bits = 0;
    // memcpy copies the double's bit pattern whole; bytes 8 to 11 then take the status.
    std::memcpy(&bits, &date, sizeof bits);
    std::array<std::uint8_t, 12> bytes{};
    AppendLittleEndian(bytes.data(), bits);
    AppendLittleEndian(bytes.data() + 8, static_cast<std::uint32_t>(status));
    return bytes;
}

std::optional<OleDateTime> OleDateTime::FromBytes(std::span<const std::uint8_t> bytes)
{
    // Any other length, an empty span included, is refused.
    if (bytes.size() != 12)
        return std::nullopt;
    const auto bits = ReadLittleEndian<std::uint64_t>(bytes.data());
    OleDateTime value;
    std::memcpy(&value.date, &bits, sizeof bits);
    value.status = static_cast<std::int32_t>(ReadLittleEndian<std::uint32_t>(bytes.data() + 8));
    return value;
}

RegistryBinary RegistryValueBytes(const RegistryValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return RegistryBinary(text->begin(), text->end());
    if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        RegistryBinary bytes(4);
        AppendLittleEndian(bytes.data(), *number);
        return bytes;
    }
    if (const auto* bytes = std::get_if<RegistryBinary>(&value))
        return *bytes;
    // OleDateTime is the only alternative left here, so std::get cannot throw.
    const auto record = std::get<OleDateTime>(value).ToBytes();
    return RegistryBinary(record.begin(), record.end());
}

std::string FormatRegistryValue(const RegistryValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return "sz:" + QuoteString(*text);
    if (const auto* number = std::get_if<std::uint32_t>(&value))
        return "dword:" + std::to_string(*number);
    if (const auto* bytes = std::get_if<RegistryBinary>(&value))
        return "hex:" + Hex(*bytes);
    const OleDateTime& record = std::get<OleDateTime>(value);
    const auto local = record.ToTm();
    if (!local)  // a date no calendar can show keeps its exact bytes
        return "hex:" + Hex(record.ToBytes());
    char text[64];
    // The year is at most four digits after ToTm, so the fixed format fits the buffer with room to
    // spare.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &*local);
    return "datetime:" + std::string(text) + " " + StatusWord(record.status);
}

Result<RegistryValue> ParseRegistryValue(std::string_view text)
{
    // Only the first colon splits, so string text and datetime times may contain ':'. Text with no
    // colon is unreadable.
    const size_t colon = text.find(':');
    std::optional<RegistryValue> value;
    if (colon != std::string_view::npos)
        value = ParseTypedValue(text.substr(0, colon), text.substr(colon + 1));
    if (!value)
        return PermanentFailure("unreadable registry value \"" + std::string(text) + "\"");
    return std::move(*value);
}

}  // namespace platform
