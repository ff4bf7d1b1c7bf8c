// RunMode: what one start of sorvane10 does, decided from its command line. The command line
// is the program's arguments joined by blanks (without the program path); it is read word by
// word, each word an option in any case, anywhere on the line: "/recv", "/send", "/rss",
// "/archive", "/pullnow" (the word after it is its account index), "/admin", "/regex" and the
// help switches "/?", "-?", "/h", "-h". A command line with a word that is none of these is
// refused, with the usage. Otherwise the first the line holds of, in this order, a help switch
// (unless "/regex" is given too), "/admin", "/pullnow" with a word after it and "/regex" runs
// what it asks for, and step options beside it are dropped, not refused. Only a line
// without any of them runs a step option, and it takes one: two or more of the four steps,
// which no run takes together, refuse the line. So a line that runs nothing ends as a usage
// error unless it only asked for help.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

enum class RunModeKind {
    Usage,           // show the usage text and end
    Console,         // the administrator console ("/admin", or no configuration yet)
    PullNow,         // receive one account by its index
    RegexTester,     // the regular-expression tester
    Batch,           // the batch run, all steps or the one the step option selects
};

struct RunMode {
    RunModeKind kind = RunModeKind::Batch;
    bool helpAsked = false;     // Usage because of a help switch (else: the command line was refused)
    std::string refusal;        // Usage without helpAsked: why, for standard error, one line without its end
    bool consoleAsked = false;  // Console because of "/admin" (else: no configuration yet)
    int accountIndex = 0;    // PullNow
    std::string accountIndexShown;  // PullNow: the index as messages name it (PullNowIndexShown)
    bool recvOnly = false;   // Batch: the step option given (none: every step)
    bool sendOnly = false;
    bool rssOnly = false;
    bool archiveOnly = false;
};

// The arguments after the program path, joined by single blanks.
std::string JoinArguments(int argc, const char* const* argv, int first = 1);

// `noConfiguration`: no configuration file was loaded, so every start that is not refused or
// a usage request goes to the console.
RunMode DecideRunMode(std::string_view commandLine, bool noConfiguration);

// The account index that the argument of "/pullnow" gives: an optional sign and the decimal
// digits at its start, clamped to int; 0 when it starts with no number.
int PullNowIndex(std::string_view argument);
// The index of the same argument as a message names it: PullNowIndex in decimal, or, for a
// number past the range of int, its sign and digits as typed, not the clamped value.
std::string PullNowIndexShown(std::string_view argument);
