// RunMode: what one start of sorvane10 does, decided from its command line. The command line
// is the program's arguments joined by blanks (without the program path), lower-cased; every
// test is a substring search, so options may stand anywhere, in any case, and are recognised
// inside longer words ("/hello" asks for help because it holds "/h"). Pure functions; any
// thread.
#pragma once

#include <string>
#include <string_view>

enum class RunModeKind {
    Usage,           // show the usage text and end
    Console,         // the administrator console ("/admin", or no configuration yet)
    PullNow,         // receive one account by its index
    RegexTester,     // the regular-expression tester
    Batch,           // the batch run, all steps or the ones the step options select
};

struct RunMode {
    RunModeKind kind = RunModeKind::Batch;
    bool helpAsked = false;     // Usage because of "/?", "-?", "/h" or "-h" (else: not understood)
    std::string notUnderstood;  // Usage without helpAsked: the command line as it was given
    bool consoleAsked = false;  // Console because of "/admin" (else: no configuration yet)
    int accountIndex = 0;    // PullNow
    bool recvOnly = false;   // Batch: the step options given
    bool sendOnly = false;
    bool rssOnly = false;
    bool archiveOnly = false;
};

// The arguments after the program path, joined by single blanks.
std::string JoinArguments(int argc, const char* const* argv, int first = 1);

// `noConfiguration`: no configuration file was loaded, so every start that is not a usage
// request goes to the console.
RunMode DecideRunMode(std::string_view commandLine, bool noConfiguration);

// The number after "/pullnow" (blanks skipped, an optional sign, decimal digits; 0 when no
// number follows), read wherever the option stands. `text` is lower-cased already.
int PullNowIndex(std::string_view text);
