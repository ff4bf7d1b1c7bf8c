/*
 * Parsers for framed IMAP server responses and helpers for building IMAP commands. A response
 * arrives as a tag, a text in which each literal stands as "{n}", and the literal bytes in order.
 * TakeFetchItems walks the text after "FETCH (" with FetchTokenizer, which substitutes literal
 * bytes for "{n}" markers by keeping a running index into that byte list. The other members and
 * free functions each check one fixed response shape or syntax rule (EXISTS, UIDVALIDITY,
 * CAPABILITY, literal announcements, UIDs, date-times, quoted strings) and report false, -1 or
 * empty on any other input.
 */
#include "mailbox/IMAPResponse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/EpochSeconds.h"
#include "util/Text.h"

namespace {

// Ordered so that index + 1 is the month number MonthNumber returns.
constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 1 to 12 for an IMAP month name (in any case), 0 for any other text.
unsigned MonthNumber(std::string_view name)
{
    const auto found = std::find_if(kMonthNames.begin(), kMonthNames.end(),
                                    [&](std::string_view month) { return util::EqualsNoCase(month, name); });
    // For example, "jul" matches index 6 and gives 7.
    return found == kMonthNames.end() ? 0 : static_cast<unsigned>(found - kMonthNames.begin() + 1);
}

// The number of the `count` decimal digits at `at`; -1 when one of them is no digit.
int DigitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    const auto parsed = std::from_chars(text.data() + at, text.data() + at + count, value);
    // std::from_chars accepts a leading minus for a signed int, so "-5" would parse as a number;
    // the explicit '-' check rejects it. The ptr check makes "1x" fail rather than give 1.
    return parsed.ec == std::errc() && parsed.ptr == text.data() + at + count && text[at] != '-' ? value : -1;
}

// Reads data items from a FETCH text one at a time, keeping its read position and the index of the
// next literal to hand out. Every "{n}" marker it passes consumes one entry of the literal list,
// so the markers and the bytes stay paired in order.
class FetchTokenizer {
public:
    FetchTokenizer(const std::string& text, std::size_t start, std::vector<std::string>& literals)
        : m_text(text), m_pos(start), m_literals(literals)
    {
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    // A ')' ends the item list, so the closing parenthesis of "FETCH (...)" stops the item loop.
    bool AtEnd() const { return m_pos >= m_text.size() || m_text[m_pos] == ')'; }

    // An item name: an atom, with a section in brackets ("BODY[HEADER]") kept whole.
    std::string Name()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ' ' && m_text[m_pos] != '(' && m_text[m_pos] != ')') {
            if (m_text[m_pos] == '[') {
                const std::size_t close = m_text.find(']', m_pos);
                // Everything up to ']' is taken whole, blanks and parentheses included, so
                // "BODY[HEADER.FIELDS (FROM)]" stays one name. An unclosed '[' runs the name to
                // the end of the text.
                m_pos = close == std::string::npos ? m_text.size() : close;
            }
            ++m_pos;
        }
        return util::ToUpper(m_text.substr(start, m_pos - start));
    }

    // Reads the value after a name and picks its form from the first character. Returns false only
    // at the end of the text or on an unterminated quoted string, list or literal.
    bool Value(std::string& value)
    {
        if (m_pos >= m_text.size())
            return false;
        const char first = m_text[m_pos];
        if (first == '"')
            return Quoted(value);
        if (first == '(')
            return List(value);
        if (first == '{')
            return Literal(value);
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ' ' && m_text[m_pos] != ')')
            ++m_pos;
        value = m_text.substr(start, m_pos - start);
        // Only a bare atom is mapped to "": a quoted "NIL" goes through Quoted and stays the three
        // letters.
        if (util::EqualsNoCase(value, "NIL"))
            value.clear();
        return true;
    }

private:
    bool Quoted(std::string& value)
    {
        value.clear();
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            // A backslash takes the following character literally, so "a\"b" yields a"b. A
            // backslash as the last character is kept as is.
            if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size()) {
                value += m_text[++m_pos];
            } else if (m_text[m_pos] == '"') {
                ++m_pos;
                return true;
            } else {
                value += m_text[m_pos];
            }
        }
        // No closing quote was found: the value is incomplete.
        return false;
    }

    // A parenthesised list is kept as its text; literals inside it are skipped in order.
    bool List(std::string& value)
    {
        const std::size_t start = m_pos;
        int depth = 0;
        bool quoted = false;
        for (; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text[m_pos];
            if (quoted) {
                // Inside a quoted string, an escaped character is skipped so that an escaped quote
                // does not end the string.
                if (c == '\\')
                    ++m_pos;
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '{') {
                const std::size_t close = m_text.find('}', m_pos);
                // The literal bytes are not copied into the list text. The index still advances so
                // that a later Literal value receives the bytes that belong to it, not the ones
                // announced inside this list.
                if (close != std::string::npos && m_literalIndex < m_literals.size())
                    ++m_literalIndex;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++m_pos;
                value = m_text.substr(start, m_pos - start);
                return true;
            }
        }
        return false;
    }

    bool Literal(std::string& value)
    {
        const std::size_t close = m_text.find('}', m_pos);
        if (close == std::string::npos || m_literalIndex >= m_literals.size())
            return false;
        m_pos = close + 1;
        // The bytes are moved out of the response's literal list. A second TakeFetchItems on the
        // same response would therefore find those entries empty.
        value = std::move(m_literals[m_literalIndex++]);
        return true;
    }

    const std::string& m_text;
    std::size_t m_pos;
    std::vector<std::string>& m_literals;
    std::size_t m_literalIndex = 0;
};

}  // namespace

// For an untagged "* 12 EXISTS" the text is "12 EXISTS": the part after the first blank must read
// EXISTS in any case, and the part before it must be a plain number, which gives 12.
bool IMAPResponse::IsExists(int& count) const
{
    const std::size_t blank = text.find(' ');
    if (tag != "*" || blank == std::string::npos || !util::EqualsNoCase(util::Trim(text.substr(blank + 1)), "EXISTS"))
        return false;
    const auto parsed = std::from_chars(text.data(), text.data() + blank, count);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + blank;
}

bool IMAPResponse::TakeFetchItems(std::map<std::string, std::string>& items)
{
    items.clear();
    const std::size_t blank = text.find(' ');
    if (tag != "*" || blank == std::string::npos || !util::StartsWithNoCase(text.substr(blank + 1), "FETCH ("))
        return false;
    // Seven is the length of "FETCH (", so reading starts at the first item name.
    FetchTokenizer tokens(text, blank + 1 + 7, literals);
    for (;;) {
        tokens.SkipBlanks();
        if (tokens.AtEnd())
            return true;
        const std::string name = tokens.Name();
        tokens.SkipBlanks();
        std::string value;
        if (name.empty() || !tokens.Value(value))
            return false;
        // A name that appears twice keeps its last value.
        items[name] = std::move(value);
    }
}

bool IMAPResponse::UidValidity(std::string& value) const
{
    constexpr std::string_view code = "OK [UIDVALIDITY ";
    if (tag != "*" || !util::StartsWithNoCase(text, std::string(code)))
        return false;
    // Example: "OK [UIDVALIDITY 3857529045] UIDs valid" gives "3857529045".
    const std::size_t close = text.find(']', code.size());
    if (close == std::string::npos)
        return false;
    // The same rule as for a UID: a non-zero 32-bit number without leading zeros.
    const std::string number = text.substr(code.size(), close - code.size());
    if (!IsIMAPUid(number))
        return false;
    value = number;
    return true;
}

bool IMAPResponse::Capabilities(std::vector<std::string>& names) const
{
    std::string list;
    // Covers the untagged data form "* CAPABILITY IMAP4rev1 IDLE". Eleven is the length of
    // "CAPABILITY ".
    if (tag == "*" && util::StartsWithNoCase(text, "CAPABILITY ")) {
        list = text.substr(11);
    } else {
        // Otherwise looks for a response code such as "OK [CAPABILITY ...]" in a response of any
        // tag, in any case. Twelve is the length of "[CAPABILITY ".
        const std::string upper = util::ToUpper(text);
        const std::size_t code = upper.find("[CAPABILITY ");
        const std::size_t close = code == std::string::npos ? std::string::npos : upper.find(']', code);
        if (close == std::string::npos)
            return false;
        list = text.substr(code + 12, close - code - 12);
    }
    names.clear();
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(' ', start), list.size());
        // Doubled blanks give empty words, which are skipped. A code with no names still returns
        // true, with an empty list.
        if (end > start)
            names.push_back(util::ToUpper(list.substr(start, end - start)));
        start = end + 1;
    }
    return true;
}

// Example: {"9", "3", "5", "4", "3"} sorts and de-duplicates to 3, 4, 5, 9. The run 3..5 becomes
// "3:5", so the result is "3:5,9". std::stoull throws on text that is not a number.
std::string IMAPUidSet(const std::vector<std::string>& uids)
{
    std::vector<std::uint64_t> numbers;
    for (const std::string& uid : uids)
        numbers.push_back(std::stoull(uid));
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string set;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        set += (set.empty() ? "" : ",") + std::to_string(numbers[i]);
        if (last > i)
            set += ":" + std::to_string(numbers[last]);
        i = last + 1;
    }
    return set;
}

long long AnnouncedLiteralSize(const std::string& line)
{
    if (line.empty() || line.back() != '}')
        return -1;
    const std::size_t open = line.rfind('{');
    if (open == std::string::npos)
        return -1;
    std::size_t end = line.size() - 1;
    // A '+' before the brace marks the non-synchronising form "{123+}". Both forms give 123.
    if (end > open + 1 && line[end - 1] == '+')
        --end;
    std::uint64_t size = 0;
    const auto parsed = std::from_chars(line.data() + open + 1, line.data() + end, size);
    // Rejects "{}" and "{+}", which have no digits, as well as trailing garbage and sizes above
    // 2^40 bytes.
    if (parsed.ec != std::errc() || parsed.ptr != line.data() + end || end == open + 1 || size > (1ull << 40))
        return -1;
    return static_cast<long long>(size);
}

bool AnnouncesFetchLiteral(const std::string& text, const std::string& item, const std::string& uid)
{
    const std::size_t blank = text.find(' ');
    const std::size_t open = text.rfind('{');
    // open must lie at least past "<n> FETCH (" (blank plus eight characters), so the brace cannot
    // sit inside the message number or the keyword.
    if (blank == std::string::npos || open == std::string::npos || open < blank + 8 ||
        !util::StartsWithNoCase(text.substr(blank + 1), "FETCH ("))
        return false;
    // The items before the literal, as words: "UID 7 RFC822" of "UID 7 RFC822 {120}".
    std::vector<std::string> words;
    std::size_t start = blank + 8;
    while (start < open) {
        const std::size_t end = std::min(text.find(' ', start), open);
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The last word before the brace must be the requested item, for example RFC822 in "UID 7
    // RFC822 {120}".
    if (words.empty() || !util::EqualsNoCase(words.back(), item))
        return false;
    // Only a UID whose number also lies before the item word counts. In "UID 7 RFC822", words[0]
    // is UID and "7" is compared with `uid`. With no UID before the literal, the literal is
    // accepted for any mail.
    for (std::size_t i = 0; i + 2 < words.size(); ++i)
        if (util::EqualsNoCase(words[i], "UID"))
            return words[i + 1] == uid;
    return true;
}

bool IsIMAPUid(const std::string& text)
{
    // Ten digits is the length of 4294967295. A leading '0' rules out both "0" and padded forms
    // such as "07".
    if (text.empty() || text.size() > 10 || text[0] == '0')
        return false;
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() && value <= 0xFFFFFFFFull;
}

std::optional<platform::TimePoint> ParseIMAPDateTime(std::string_view text)
{
    // "dd-Mon-yyyy hh:mm:ss +zzzz": a one-digit day gets its leading zero, so every field
    // stands at its place.
    std::string fixed(text.substr(text.starts_with(' ') ? 1 : 0));
    // Example: after dropping one leading blank, "7-Jul-1996 02:44:25 -0700" becomes "07-Jul-1996
    // 02:44:25 -0700", exactly the 26 characters of kLayout.
    if (fixed.size() > 1 && fixed[1] == '-')
        fixed.insert(0, 1, '0');
    constexpr std::string_view kLayout = "00-Mon-0000 00:00:00 +0000";
    if (fixed.size() != kLayout.size() || (fixed[21] != '+' && fixed[21] != '-'))
        return std::nullopt;
    // These are the positions of the two '-', the blank before the time, the two ':' and the blank
    // before the zone.
    for (const std::size_t at : {2u, 6u, 11u, 14u, 17u, 20u})
        if (fixed[at] != kLayout[at])
            return std::nullopt;
    const int day = DigitsAt(fixed, 0, 2), year = DigitsAt(fixed, 7, 4), hour = DigitsAt(fixed, 12, 2),
              minute = DigitsAt(fixed, 15, 2), second = DigitsAt(fixed, 18, 2), zoneHours = DigitsAt(fixed, 22, 2),
              zoneMinutes = DigitsAt(fixed, 24, 2);
    // A negative value marks a field that failed to parse. A second of 60 is allowed for a leap
    // second. Day and month are left to year_month_day::ok, which also rejects dates such as
    // 31-Feb.
    if (std::min({day, year, hour, minute, second, zoneHours, zoneMinutes}) < 0 || hour > 23 || minute > 59 ||
        second > 60 || zoneMinutes > 59)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{MonthNumber(std::string_view(fixed).substr(3, 3))},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok())
        return std::nullopt;
    // The zone is in seconds east of UTC. For -0700 it is -25200, so 02:44:25 local becomes
    // 09:44:25 UTC once it is subtracted.
    const long long zone = (fixed[21] == '-' ? -1 : 1) * (zoneHours * 3600LL + zoneMinutes * 60LL);
    const long long local = std::chrono::sys_days{date}.time_since_epoch().count() * 86400LL + hour * 3600LL +
                            minute * 60LL + second;
    // A moment before 1970 in UTC is no mail's arrival: a server that says so has no date to
    // give, and such a time would not fit the clock's range or a database's date column.
    if (local - zone < 0)
        return std::nullopt;
    return platform::TimeOfSeconds(local - zone);
}

bool QuoteIMAPString(const std::string& value, std::string& quoted)
{
    quoted.assign(1, '"');
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // These bytes cannot appear in a quoted string and would need a literal. On false,
        // `quoted` holds a partly built value.
        if (byte == 0 || byte == '\r' || byte == '\n' || byte >= 0x80)
            return false;
        // Example: a"b is written as "a\"b".
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return true;
}
