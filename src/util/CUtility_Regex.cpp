// Regular-expression matching of CUtility and the program's e-mail address pattern.
#include "util/CUtility.h"

#include "util/Charset.h"
#include "util/Regex.h"

namespace {

// Same values as LogLevelNormal and LogKindReporting of the log writer.
constexpr int kLogLevelNormal = 1;
constexpr int kLogKindReporting = 8;

// One address, or several joined by ";": before the at sign runs of the characters RFC 5322
// allows in an atom (letters, digits and !#$%&'*+/=?^_`{|}~-, so "o'brien" stays an address),
// joined by dots, neither first nor last; a top-level domain of 2 to 63 letters (a DNS label
// may have 63, and domains such as ".company" or ".solutions" exist).
constexpr std::string_view kAddressPattern =
    "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~\\-]+(\\.+[A-Za-z0-9!#$%&'*+/=?^_`{|}~\\-]+)*@"
    "((\\w+\\-+)|(\\w+\\.))*\\w{1,63}\\.[a-zA-Z]{2,63}"
    "(;[A-Za-z0-9!#$%&'*+/=?^_`{|}~\\-]+(\\.+[A-Za-z0-9!#$%&'*+/=?^_`{|}~\\-]+)*@"
    "((\\w+\\-+)|(\\w+\\.))*\\w{1,63}\\.[a-zA-Z]{2,63})*$";

// Longer than any list of addresses the program keeps in one text; a longer text is refused
// before the pattern runs, so outside input cannot make the match slow.
constexpr size_t kMaxAddressText = 64 * 1024;

const util::Regex& AddressRegex()
{
    static const util::Regex regex = [] {
        auto compiled = util::Regex::Compile(kAddressPattern);
        INVARIANT(compiled.Ok());
        return std::move(compiled).Value();
    }();
    return regex;
}

void Log(const LogLineWriter& log, const std::string& text)
{
    if (log)
        log(kLogLevelNormal, kLogKindReporting, text);
}

}  // namespace

int CUtility::IsValidEmailAddress(std::string_view text)
{
    if (text.size() > kMaxAddressText)
        return 0;
    return AddressRegex().MatchWhole(util::BytesToText(text)) == util::MatchOutcome::Match ? 1 : 0;
}

int CUtility::CheckEmailAddress(std::string_view text)
{
    return IsValidEmailAddress(text);
}

int CUtility::RegexMatch(std::string_view pattern, std::string_view text, const LogLineWriter& log)
{
    const std::string patternText = util::BytesToText(pattern);
    const auto regex = util::Regex::Compile(patternText);
    if (!regex.Ok()) {
        Log(log, "invalid Regular Expression :" + patternText);
        return 0;
    }
    switch (regex.Value().MatchWhole(util::BytesToText(text))) {
    case util::MatchOutcome::Match:
        return 1;
    case util::MatchOutcome::NoMatch:
        return 0;
    case util::MatchOutcome::LimitReached:
        // Counted as no match: the text is not known to match. Logged, since a rule that
        // never matches for this reason needs a simpler expression.
        Log(log, "Regular Expression :" + patternText + " gave up on a text, backtracking limit reached");
        return 0;
    }
    return 0;
}
