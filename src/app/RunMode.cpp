#include "app/RunMode.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <initializer_list>

namespace {

constexpr std::string_view kPullNow = "/pullnow";

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts)
{
    for (const std::string_view part : parts)
        if (Contains(text, part))
            return true;
    return false;
}

// "/pullnow" needs something after it to read a number from; the option alone runs the batch.
bool PullNowHasArgument(std::string_view text)
{
    const size_t at = text.find(kPullNow);
    return at != std::string_view::npos && at + kPullNow.size() < text.size();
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

int PullNowIndex(std::string_view text)
{
    const size_t at = text.find(kPullNow);
    if (at == std::string_view::npos)
        return 0;
    size_t pos = at + kPullNow.size();
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    long long value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos)
        value = std::min<long long>(value * 10 + (text[pos] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

RunMode DecideRunMode(std::string_view commandLine, bool noConfiguration)
{
    const std::string text = LowerCase(commandLine);
    RunMode mode;
    if (!text.empty()) {
        mode.helpAsked = ContainsAny(text, {"/?", "-?", "/h", "-h"});
        const bool understood =
            !mode.helpAsked && ContainsAny(text, {"/pullnow", "/recv", "/send", "/admin", "/archive", "/rss"});
        if (!understood && !Contains(text, "/regex")) {
            mode.kind = RunModeKind::Usage;
            if (!mode.helpAsked)
                mode.notUnderstood = commandLine;
            return mode;
        }
    }
    mode.helpAsked = false;
    mode.consoleAsked = Contains(text, "/admin");
    if (mode.consoleAsked || noConfiguration) {
        mode.kind = RunModeKind::Console;
    } else if (PullNowHasArgument(text)) {
        mode.kind = RunModeKind::PullNow;
        mode.accountIndex = PullNowIndex(text);
    } else if (Contains(text, "/regex")) {
        mode.kind = RunModeKind::RegexTester;
    } else {
        mode.recvOnly = Contains(text, "/recv");
        mode.sendOnly = Contains(text, "/send");
        mode.rssOnly = Contains(text, "/rss");
        mode.archiveOnly = Contains(text, "/archive");
    }
    return mode;
}
