/*
 * Turns a command line into a RunMode in two steps. ReadWords splits the line on blanks and
 * records which options appear, ignoring case. DecideRunMode then picks one mode by a fixed
 * precedence. PullNowIndex parses the "/pullnow" argument into an int that saturates instead of
 * overflowing, and PullNowIndexShown gives the text that messages use for it.
 */
#include "app/RunMode.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <vector>

namespace {

// The casts to unsigned char keep negative char values away from isspace and tolower, which are
// undefined for them.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t pos = 0;
    // Each pass skips blanks and then takes one run of non-blanks. Trailing blanks leave an empty
    // run that is not pushed, so "  /recv  " gives one word.
    while (pos < line.size()) {
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < line.size() && !IsBlank(line[pos]))
            ++pos;
        if (pos > start)
            words.push_back(line.substr(start, pos - start));
    }
    return words;
}

// What the words of a command line ask for.
struct Request {
    bool help = false;
    bool admin = false;
    bool regex = false;
    std::optional<std::string_view> pullNowArgument;  // the word after the first "/pullnow"
    bool recv = false;
    bool send = false;
    bool rss = false;
    bool archive = false;
    std::string stepsGiven;      // the step options as written, blank-separated
    std::string_view unknown;    // the first word that is no option

    int StepCount() const { return int(recv) + int(send) + int(rss) + int(archive); }
};

// The flag of the step option `word` (lower-cased), null for any other word.
bool* StepFlag(Request& request, const std::string& word)
{
    if (word == "/recv")
        return &request.recv;
    if (word == "/send")
        return &request.send;
    if (word == "/rss")
        return &request.rss;
    if (word == "/archive")
        return &request.archive;
    return nullptr;
}

bool IsHelpSwitch(const std::string& word) { return word == "/?" || word == "-?" || word == "/h" || word == "-h"; }

Request ReadWords(std::string_view commandLine)
{
    Request request;
    const std::vector<std::string_view> words = Words(commandLine);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string word = LowerCase(words[i]);
        if (bool* step = StepFlag(request, word)) {
            *step = true;
            // stepsGiven keeps the words as typed, so the refusal quotes "/RECV /send" exactly
            // like that.
            request.stepsGiven += (request.stepsGiven.empty() ? "" : " ") + std::string(words[i]);
        } else if (word == "/pullnow") {
            // Whatever follows is its index, as "/pullnow" always read the text after it.
            if (i + 1 < words.size() && !request.pullNowArgument)
                request.pullNowArgument = words[i + 1];
            // The index word is always consumed, even after an earlier "/pullnow" already set the
            // argument, so it never counts as an unknown option. A "/pullnow" at the end of the
            // line ends the loop without an argument.
            ++i;
        } else if (word == "/admin") {
            request.admin = true;
        } else if (word == "/regex") {
            request.regex = true;
        } else if (IsHelpSwitch(word)) {
            request.help = true;
        } else if (request.unknown.empty()) {
            request.unknown = words[i];
        }
    }
    return request;
}

RunMode Refused(std::string why)
{
    RunMode mode;
    mode.kind = RunModeKind::Usage;
    mode.refusal = std::move(why);
    return mode;
}

// The optional sign and the decimal digits at the start of `argument`.
std::string_view LeadingNumber(std::string_view argument)
{
    size_t end = 0;
    // At most one sign is taken: "+-5" gives "+" and "12ab" gives "12".
    if (end < argument.size() && (argument[end] == '-' || argument[end] == '+'))
        ++end;
    while (end < argument.size() && std::isdigit(static_cast<unsigned char>(argument[end])))
        ++end;
    return argument.substr(0, end);
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv, int first)
{
    std::string line;
    for (int i = first; i < argc; ++i) {
        if (i > first)
            line += ' ';
        line += argv[i];
    }
    return line;
}

int PullNowIndex(std::string_view argument)
{
    std::string_view digits = LeadingNumber(argument);
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+'))
        digits.remove_prefix(1);
    long long value = 0;
    for (const char digit : digits)
        value = std::min<long long>(value * 10 + (digit - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string PullNowIndexShown(std::string_view argument)
{
    const int index = PullNowIndex(argument);
    // At a bound of int the number may have been clamped.
    if (index == INT_MAX || index == INT_MIN)
        return std::string(LeadingNumber(argument));
    return std::to_string(index);
}

RunMode DecideRunMode(std::string_view commandLine, bool noConfiguration)
{
    const Request request = ReadWords(commandLine);
    // An unknown word refuses the line before help is looked at, so "/? /x" is a usage error, not
    // a help request.
    if (!request.unknown.empty())
        return Refused("unknown option '" + std::string(request.unknown) + "'");
    RunMode mode;
    // A help switch beside "/regex" gives way to the rules below.
    if (request.help && !request.regex) {
        mode.kind = RunModeKind::Usage;
        mode.helpAsked = true;
        return mode;
    }
    mode.consoleAsked = request.admin;
    if (request.admin) {
        mode.kind = RunModeKind::Console;
    } else if (request.pullNowArgument) {
        // Without a configuration the console opens, but the index is still computed.
        mode.kind = noConfiguration ? RunModeKind::Console : RunModeKind::PullNow;
        mode.accountIndex = PullNowIndex(*request.pullNowArgument);
        mode.accountIndexShown = PullNowIndexShown(*request.pullNowArgument);
    } else if (request.regex) {
        mode.kind = noConfiguration ? RunModeKind::Console : RunModeKind::RegexTester;
    } else if (request.StepCount() > 1) {
        // Told before the configuration is looked at: the line is wrong with or without one.
        return Refused("'" + request.stepsGiven +
                       "' names more than one step; a run takes one step at a time, and no option runs them "
                       "all: without options it runs every step");
    } else if (noConfiguration) {
        mode.kind = RunModeKind::Console;
    } else {
        // At most one of these is set here, because two or more were refused above. None set means
        // every step runs.
        mode.recvOnly = request.recv;
        mode.sendOnly = request.send;
        mode.rssOnly = request.rss;
        mode.archiveOnly = request.archive;
    }
    return mode;
}
