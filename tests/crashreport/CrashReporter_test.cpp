// Each case runs the crash host in its own process: it loads the library, crashes for real and
// must end with the original signal, leaving one report (mode 0600, time-stamped name) whose
// head names the signal and whose call stack names the host's functions.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The sanitizers install their own fault handlers; the host must keep the library's.
constexpr const char* kAsanOptions =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:"
    "allow_user_segv_handler=1:detect_leaks=0";
// Everything except the dump file.
constexpr const char* kAllButDump = "7F7F";

// The outcome of one host run: `status` is filled by waitpid and stays -1 when fork fails.
// `reports` and `dumps` are every ".exception" and ".dmp" file found in the report folder, in
// directory order, which is why the tests expect exactly one of each.
struct Crash {
    int status = -1;
    std::vector<fs::path> reports;
    std::vector<fs::path> dumps;
    std::string text;  // of the first report
};

struct HostOptions {
    // No core files from the tests: the kernel would write them into the test's folder.
    rlimit coreLimit{0, 0};
    // Tests that need the library somewhere else override this path, which the host receives as
    // its first argument.
    std::string library = CRASH_LIBRARY;
};

// Runs the host with the system root at `root`, which is also its working directory; reports
// are looked for in `reportFolder`. `folder` and `flags` are the host's arguments ("-": the
// library's own setting).
Crash RunHostIn(const fs::path& root, const fs::path& reportFolder, const std::string& crashCase, const std::string& folder,
                const char* flags, const HostOptions& options = {})
{
    // The host gets this as its whole environment, so the system root it sees is the test's
    // temporary folder and nothing of the test runner's environment.
    const std::string rootVariable = "SORVANE_ROOT=" + root.string();
    // argv[0] is the host's own path, so the host sees five arguments; the main frame's argc of 5
    // in the variables test comes from this.
    std::vector<std::string> arguments = {CRASH_HOST, options.library, crashCase, folder, flags};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Only these three variables reach the host; PATH, HOME and the rest are absent.
    std::vector<char*> environment = {const_cast<char*>(kAsanOptions), const_cast<char*>(rootVariable.c_str()),
                                      const_cast<char*>("UBSAN_OPTIONS=halt_on_error=1"), nullptr};
    Crash crash;
    // The host runs in its own process so that its real crash cannot take the test down; the
    // parent learns how it ended only from the wait status.
    const pid_t child = ::fork();
    if (child < 0)
        return crash;
    if (child == 0) {
        // Both steps must happen in the child before exec so that they apply to the host only.
        // Exit 126 means setup failed and 127 means exec failed; both are normal exits, so
        // WIFSIGNALED rejects them.
        if (::setrlimit(RLIMIT_CORE, &options.coreLimit) != 0 || ::chdir(root.c_str()) != 0)
            ::_exit(126);
        ::execve(CRASH_HOST, argv.data(), environment.data());
        ::_exit(127);
    }
    ::waitpid(child, &crash.status, 0);
    // The folder is read only after the host has ended, so the files it holds are the finished
    // ones. std::filesystem throws if `reportFolder` does not exist.
    for (const auto& entry : fs::directory_iterator(reportFolder))
        if (entry.path().extension() == ".exception")
            crash.reports.push_back(entry.path());
        else if (entry.path().extension() == ".dmp")
            crash.dumps.push_back(entry.path());
    // Only the first report is read; callers check the count before relying on `text`.
    if (!crash.reports.empty())
        crash.text = testsupport::ReadFileText(crash.reports.front());
    return crash;
}

Crash RunHost(const testsupport::TempDir& folder, const std::string& crashCase, const char* flags)
{
    // The simple case: system root, working directory, report folder and the host's folder
    // argument are all the same temporary folder.
    return RunHostIn(folder.Path(), folder.Path(), crashCase, folder.Path().string(), flags);
}

// The host ended with the crash signal itself, as without the library.
void ExpectEndedBy(const Crash& crash, int signal)
{
    // ASSERT returns from this helper only; the calling test goes on to its next check.
    ASSERT_TRUE(WIFSIGNALED(crash.status)) << "status " << crash.status;
    EXPECT_EQ(WTERMSIG(crash.status), signal);
}

// Each part must occur after the end of the previous match. For example, with text "a b a" and
// parts {"b", "a"}, "b" is found at index 2, the search resumes at 3, and "a" is found at 4.
// Repeated parts therefore need separate occurrences.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        // Only the first 6000 characters are printed so that a failure stays readable.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part << "\n" << text.substr(0, 6000);
        // The next search starts after the whole match, so a part cannot overlap the one before
        // it.
        at = found + part.size();
    }
}

// '#' stands for a digit, everything else for itself.
bool MatchesShape(const std::string& text, const std::string& shape)
{
    // Unequal lengths fail at once, so '#' matches exactly one character and never a run of
    // digits.
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (shape[i] == '#' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    return true;
}

// A dump line: "   0x" and the address, then 64 bytes as " XX", a " -" after every eighth but the last.
bool HasDumpLine(const std::string& text)
{
    // getline splits at '\n' only, so every report line keeps its trailing '\r'.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The prefix test comes first, which keeps line.back() from being called on an empty line,
        // because an empty line cannot start with "   0x".
        if (line.rfind("   0x", 0) != 0 || line.back() != '\r')
            continue;
        // The address ends at the first space from index 5 onward; everything from that space up
        // to the '\r' is the byte part.
        const std::size_t bytesAt = line.find(' ', 5);
        if (bytesAt == std::string::npos)
            continue;
        std::string shape;
        for (int i = 0; i < 64; ++i)
            shape += i % 8 == 7 && i < 63 ? " ## -" : " ##";
        // The '\r' at the end is left out; `bytes` starts at the space that comes before the first
        // byte.
        std::string bytes = line.substr(bytesAt, line.size() - 1 - bytesAt);
        for (char& c : bytes)
            if (std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c)))
                c = '#';
        if (bytes == shape)
            return true;
    }
    return false;
}

// One parametrised crash: the host's case argument, the signal the process must die of, the report
// lines that must appear in order between the time line and the process path, and the call stack's
// functions.
struct CrashCase {
    const char* name;
    int signal;
    // Each entry is searched only after the previous one has been found, so one entry may span
    // several report lines.
    std::vector<std::string> headLines;
    std::vector<std::string> stackFunctions;  // innermost first
};

// Parametrised over CrashCase; the suite is instantiated by INSTANTIATE_TEST_SUITE_P below, one
// test per case.
class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportTest, EndsWithTheSignalAndLeavesOneReport)
{
    const CrashCase& crashCase = GetParam();
    testsupport::TempDir folder;
    // All sections except the dump are requested, so the report has to hold both the head and the
    // call stack.
    const Crash crash = RunHost(folder, crashCase.name, kAllButDump);

    ExpectEndedBy(crash, crashCase.signal);
    ASSERT_EQ(crash.reports.size(), 1u);
    const std::string name = crash.reports.front().filename().string();
    // The 23 characters before "__crash_host" are the crash time, e.g. "2026_12_01_09_05_07_042",
    // with milliseconds as three digits.
    EXPECT_TRUE(MatchesShape(name, "####_##_##_##_##_##_###__crash_host.exception")) << name;
    struct stat status {};
    ASSERT_EQ(::stat(crash.reports.front().c_str(), &status), 0);
    // The mask keeps the setuid, setgid and sticky bits, so only exactly 0600 passes.
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // The report opens with the dashed rule and the time line; the time value itself is not
    // checked.
    std::vector<std::string> head = {"-----------------------------------------------------\r\nTime of Exception: "};
    head.insert(head.end(), crashCase.headLines.begin(), crashCase.headLines.end());
    // canonical resolves links and ".." parts, so the report has to name the host's resolved path.
    head.push_back("Process Path: " + fs::canonical(CRASH_HOST).string() + "\r\n");
    // The macros must be string literals so that they join into one literal before the + with the
    // case name. The check ends at the case name, so the folder and flag arguments are not
    // compared.
    head.push_back("Command Line: " CRASH_HOST " " CRASH_LIBRARY " " + std::string(crashCase.name));
    head.push_back("Thread ID where exception has occurred: 0x");
    ExpectInOrder(crash.text, head);
    // The register section has to start with RAX, which ties these cases to x86-64 register names.
    std::vector<std::string> stack = {"Registers:\r\n RAX    ", "Call Stack:\r\n"};
    // " name+0x" is searched innermost first and each after the previous one, so the overflow
    // case's three "Recurse" entries need three distinct frames.
    for (const std::string& function : crashCase.stackFunctions)
        stack.push_back(" " + function + "+0x");
    ExpectInOrder(crash.text, stack);
}

// Innermost first, as the report lists them: the host's crash function, its two callers, then
// main.
const std::vector<std::string> kHostFunctions = {"CrashLevelC", "CrashLevelB", "CrashLevelA", "main"};

// The fourth argument names each generated test after the case, e.g.
// Crashes/CrashReportTest.EndsWithTheSignalAndLeavesOneReport/nullwrite.
INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    ::testing::Values(
        CrashCase{"nullwrite", SIGSEGV,
                  {"Exception Code: 0x0000000B\r\nSignal: SIGSEGV (11), Code: SEGV_MAPERR (1)\r\n",
                   "Access Violation Exception: Due to the thread attempting to write to an inaccessible address\r\n"
                   "Access Violation Address: 0x00000000\r\nException is noncontinuable\r\n"
                   "Exception Address Details: 0x",
                   "[.text]:0x"},
                  kHostFunctions},
        CrashCase{"badread", SIGSEGV,
                  {"Access Violation Exception: Due to the thread attempting to read from an inaccessible address\r\n"
                   "Access Violation Address: 0x00000010\r\n"},
                  kHostFunctions},
        CrashCase{"divzero", SIGFPE, {"Exception Code: 0x00000008\r\nSignal: SIGFPE (8), Code: FPE_INTDIV"}, kHostFunctions},
        CrashCase{"trap", SIGILL, {"Exception Code: 0x00000004\r\nSignal: SIGILL (4), Code: ILL_ILLOPN"}, kHostFunctions},
        CrashCase{"abort", SIGABRT,
                  {"Exception Code: 0x00000006\r\nSignal: SIGABRT (6), Code: SI_TKILL (-6)\r\nException is continuable\r\n"},
                  kHostFunctions},
        CrashCase{"overflow", SIGSEGV, {"Signal: SIGSEGV (11)"}, {"Recurse", "Recurse", "Recurse"}},
        CrashCase{"sigbus", SIGBUS, {"Exception Code: 0x00000007\r\nSignal: SIGBUS (7), Code: BUS_ADRERR"}, kHostFunctions}),
    [](const ::testing::TestParamInfo<CrashCase>& param) { return std::string(param.param.name); });

// Per frame, the frame pointer, the raw stack and the machine code follow the function line in
// that order; the Source Lines section follows the call stack.
TEST(CrashReportDetails, SourceLinesAndDumpsFollowTheFrames)
{
    testsupport::TempDir folder;
    const Crash crash = RunHost(folder, "nullwrite", kAllButDump);
    ASSERT_EQ(crash.reports.size(), 1u);
    ExpectInOrder(crash.text, {"Call Stack:\r\n", "CrashLevelC+0x", "\r\n  Frame Pointer: 0x", "\r\n  Raw Stack Dump\r\n   0x",
                               "\r\n  Machine code\r\n   0x", "Source Lines:\r\n", " CrashLevelC ", "CrashHost.cpp line "});
    // A dump line: address, then 64 bytes in groups of eight.
    EXPECT_TRUE(HasDumpLine(crash.text)) << crash.text.substr(0, 8000);
    // The report's last line must be complete, ending in CRLF.
    EXPECT_EQ(crash.text.substr(crash.text.size() - 2), "\r\n");
}

TEST(CrashReportDetails, EarlierHandlerOfTheHostStillRuns)
{
    testsupport::TempDir folder;
    // The host in case "chain" has a signal handler of its own in place before the crash; the
    // marker file in its working directory shows that this handler ran in addition to the report
    // being written.
    const Crash crash = RunHost(folder, "chain", kAllButDump);
    ExpectEndedBy(crash, SIGSEGV);
    EXPECT_EQ(crash.reports.size(), 1u);
    EXPECT_TRUE(fs::exists(folder.Path() / "earlier-handler-ran"));
}

TEST(CrashReportDetails, UnloadingPutsTheEarlierHandlerBack)
{
    testsupport::TempDir folder;
    const Crash crash = RunHost(folder, "unload", kAllButDump);
    ExpectEndedBy(crash, SIGSEGV);
    // No report is expected here: the host unloads the library before it crashes. The marker still
    // has to appear, so the crash reaches the host's earlier handler.
    EXPECT_TRUE(crash.reports.empty());
    EXPECT_TRUE(fs::exists(folder.Path() / "earlier-handler-ran"));
}

TEST(CrashReportDetails, TwoThreadsCrashingAtOnceGiveOneReport)
{
    testsupport::TempDir folder;
    const Crash crash = RunHost(folder, "threads", kAllButDump);
    ExpectEndedBy(crash, SIGSEGV);
    ASSERT_EQ(crash.reports.size(), 1u);
    // find and rfind agree only when the time line occurs exactly once, so the second crashing
    // thread adds no second report head.
    EXPECT_EQ(crash.text.find("Time of Exception: "), crash.text.rfind("Time of Exception: "));
    ExpectInOrder(crash.text, {"Threads:\r\n", "Modules:\r\n", "Call Stack:\r\n", "CrashLevelA+0x", "Source Lines:\r\n"});
    // The report ends with a blank line after the last section.
    EXPECT_EQ(crash.text.substr(crash.text.size() - 4), "\r\n\r\n");
}

TEST(CrashReportDetails, SystemDetailsFlagAloneGivesHeadAndSystemDetailsOnly)
{
    testsupport::TempDir folder;
    // Flags "0800" on their own select the head and the system details.
    const Crash crash = RunHost(folder, "nullwrite", "0800");
    ASSERT_EQ(crash.reports.size(), 1u);
    ExpectInOrder(crash.text, {"Time of Exception: ", "Thread ID where exception has occurred: 0x", "\r\n\r\nSystem Details:\r\n",
                               " Computer Name: ", " System information: Using sysconf\r\n", "  Number of Processors: ",
                               " Global Memory Status: Using /proc/meminfo\r\n", " OS Version Info\r\n", " Session ID: "});
    const std::size_t details = crash.text.find("System Details:");
    // The first blank-line pair after "System Details:" has to be the file's last four characters,
    // so no section follows it.
    EXPECT_EQ(crash.text.find("\r\n\r\n", details), crash.text.size() - 4) << crash.text.substr(details);
    for (const char* absent : {"Environment Strings:", "Registers:", "Call Stack:", "Modules:", "Threads:", "Processes:"})
        EXPECT_EQ(crash.text.find(absent), std::string::npos) << absent;
}

TEST(CrashReportDetails, FlagsZeroGiveTheHeadOnly)
{
    testsupport::TempDir folder;
    // Flags "0": the head alone is written.
    const Crash crash = RunHost(folder, "divzero", "0");
    ASSERT_EQ(crash.reports.size(), 1u);
    const std::string last = "Thread ID where exception has occurred: 0x";
    const std::size_t at = crash.text.find(last);
    ASSERT_NE(at, std::string::npos);
    // After "0x" there must be exactly 8 more characters and then 4 closing ones, so nothing
    // follows the thread line.
    EXPECT_EQ(crash.text.size(), at + last.size() + 8 + 4);
}

// The standard output of a command line, or "" when it could not run.
std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    // The loop reads until fread returns 0, at end of output or on error.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

// Single quotes keep spaces in temporary paths from splitting the shell word.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(CrashDump, DumpIsACoreFileInTheReportFolderAndTheCoreLimitIsLeftAlone)
{
    testsupport::TempDir folder;
    // A soft limit of 0 under an unlimited hard one: lifting it would let the kernel write a
    // full core, mail passwords and all, into the working directory.
    const Crash crash = RunHostIn(folder.Path(), folder.Path(), "chain", folder.Path().string(), "FF7F",
                                  HostOptions{{0, RLIM_INFINITY}, CRASH_LIBRARY});
    ExpectEndedBy(crash, SIGSEGV);
    ASSERT_EQ(crash.dumps.size(), 1u);
    const fs::path& dump = crash.dumps.front();
    EXPECT_TRUE(MatchesShape(dump.filename().string(), "####_##_##_##_##_##_###__crash_host.dmp")) << dump;
    struct stat status {};
    ASSERT_EQ(::stat(dump.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // The marker's content must be exactly "0" as read back.
    EXPECT_EQ(testsupport::ReadFileText(folder.Path() / "earlier-handler-ran"), "0");
    // No entry name may start with "core", so the kernel has written no core of its own here even
    // though the hard limit is unlimited.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u) << entry.path();
    ASSERT_EQ(crash.reports.size(), 1u);
    // The report names the dump's full path on a line of its own, with a blank line before and
    // after it.
    EXPECT_NE(crash.text.find("\r\n\r\nCore Dump: " + dump.string() + "\r\n\r\n"), std::string::npos);

    // The dump names the loaded modules with their build ids, and its registers and stack give
    // the call stack.
    const std::string modules = CommandOutput("eu-unstrip -n --core=" + Quoted(dump));
    // The search starts at the crash_host module entry, so this finds the host's build id and not
    // the id of a module listed before it.
    const std::size_t buildIdAt = crash.text.find(" Build ID: ", crash.text.find(" Name: crash_host\r\n"));
    ASSERT_NE(buildIdAt, std::string::npos);
    // 11 is the length of " Build ID: "; the id runs from there up to the line's '\r'.
    const std::string buildId = crash.text.substr(buildIdAt + 11, crash.text.find('\r', buildIdAt) - buildIdAt - 11);
    // eu-unstrip -n prints each module's build id followed by "@0x" and its address, so the host's
    // id must show up in that form.
    EXPECT_NE(modules.find(buildId + "@0x"), std::string::npos) << modules;
    EXPECT_NE(modules.find("libTelmoraErrorReporting.so"), std::string::npos) << modules;
    // 2>&1 brings eu-stack's errors into the text, which ExpectInOrder then prints on failure.
    const std::string stack = CommandOutput("eu-stack --core=" + Quoted(dump) + " -e " + Quoted(CRASH_HOST) + " 2>&1");
    // The unwind from the dump has to reach the same four frames as the report's own call stack,
    // innermost first.
    ExpectInOrder(stack, {" CrashLevelC\n", " CrashLevelB\n", " CrashLevelA\n", " main\n"});
}

TEST(CrashDump, WithoutTheDumpFlagNoDumpIsWritten)
{
    testsupport::TempDir folder;
    const Crash crash = RunHost(folder, "divzero", kAllButDump);
    ASSERT_EQ(crash.reports.size(), 1u);
    EXPECT_TRUE(crash.dumps.empty());
    // Without a dump file the report also leaves out the "Core Dump:" line.
    EXPECT_EQ(crash.text.find("Core Dump:"), std::string::npos);
}

// The frame of CrashWithLocals: its parameter, an int, a string and a nested structure, each
// with its name, place, type and value read through the program's debug information.
TEST(CrashVariables, FrameVariablesShowNamesTypesAndValues)
{
    testsupport::TempDir folder;
    const Crash crash = RunHost(folder, "locals", kAllButDump);
    ExpectEndedBy(crash, SIGSEGV);
    ASSERT_EQ(crash.reports.size(), 1u);
    const std::size_t frame = crash.text.find(" CrashWithLocals+0x");
    ASSERT_NE(frame, std::string::npos) << crash.text.substr(crash.text.find("Call Stack:"), 4000);
    // The slice runs from the frame's line to its "  Frame Pointer:", so only CrashWithLocals' own
    // variables are searched.
    const std::string variables = crash.text.substr(frame, crash.text.find("  Frame Pointer:", frame) - frame);
    // The nested entries are indented with tabs, one tab per level of nesting below the local. A
    // string's pointer member is shown with the text it points to, and _M_string_length is 10 for
    // "postmaster".
    ExpectInOrder(variables, {"\r\n  Variables\r\n",
                              "   Parameter:  depth, Register Relative, Address: ", ", int, len: 1, value(s): 7 \r\n",
                              "   Local:      count, Register Relative, Address: ", ", int, len: 1, value(s): 42 \r\n",
                              "   Local:      name, Register Relative, Address: ", " basic_string<char,",
                              "\t\t\t\t _M_p, pointer, Value: 0x", ", \"postmaster\"\r\n",
                              "\t\t\t _M_string_length, unsigned long, len: 1, value(s): 10 \r\n",
                              "   Local:      box, Register Relative, Address: ", " Mailbox\r\n"
                              "\t\t\t port, int, len: 1, value(s): 110 \r\n"
                              "\t\t\t host, char, len: 16, value(s): mail.example\r\n"
                              "\t\t\t position\r\n"
                              "\t\t\t\t line, int, len: 1, value(s): 3 \r\n"
                              "\t\t\t\t column, int, len: 1, value(s): 4 \r\n",
                              "   Local:      triple, Register Relative, Address: ", ", short, len: 3, value(s): -1 2 3 \r\n",
                              "   Local:      ratio, Register Relative, Address: ", ", double, Value: 2.500000\r\n"});
    // The callers' frames have their own blocks; the host's main its parameters.
    ExpectInOrder(crash.text, {" CrashLevelC+0x", "\r\n  Variables\r\n", " main+0x", "\r\n  Variables\r\n",
                               "   Parameter:  argc, Register Relative, Address: ", ", int, len: 1, value(s): 5 \r\n"});
}

TEST(CrashVariables, ModuleVariablesAreListedUnderTheirModule)
{
    testsupport::TempDir folder;
    const Crash crash = RunHost(folder, "locals", kAllButDump);
    ASSERT_EQ(crash.reports.size(), 1u);
    // The host's g_case holds the case argument "locals". The trailing " Name: " requires another
    // module entry after the host's variables.
    ExpectInOrder(crash.text, {"Modules:\r\n", " Name: crash_host\r\n", " Variables for this Module\r\n",
                               "  g_case, Address: ", " basic_string<char,", ", \"locals\"\r\n", " Name: "});
}

TEST(CrashVariables, WithoutTheSymbolHelperVariablesAreNotAvailable)
{
    testsupport::TempDir folder;
    // Only the library file is copied here, so it runs without whatever lies beside it in its
    // build folder.
    const fs::path alone = folder.Path() / "library";
    fs::create_directory(alone);
    fs::copy_file(CRASH_LIBRARY, alone / fs::path(CRASH_LIBRARY).filename());
    const Crash crash = RunHostIn(folder.Path(), folder.Path(), "locals", folder.Path().string(), kAllButDump,
                                  HostOptions{{0, 0}, (alone / fs::path(CRASH_LIBRARY).filename()).string()});
    ExpectEndedBy(crash, SIGSEGV);
    ASSERT_EQ(crash.reports.size(), 1u);
    // The same message is expected both in the module section and in the frame's variable block.
    ExpectInOrder(crash.text, {" Variables for this Module: Debug Help dll not availble, Cannot display variable details\r\n",
                               " CrashWithLocals+0x", "\r\n  Variables: Debug Help not availble. Cannot display variable details\r\n"});
}

TEST(CrashReportDetails, WorldWritableFolderWithoutStickyBitIsRefused)
{
    testsupport::TempDir folder;
    // 0777 without the sticky bit lets anyone replace files in the folder, and the library then
    // writes no report.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const Crash crash = RunHost(folder, "nullwrite", kAllButDump);
    // Even without a report, the process still has to die of the original signal.
    ExpectEndedBy(crash, SIGSEGV);
    EXPECT_TRUE(crash.reports.empty());
}

TEST(CrashReportDefaults, ReportGoesToTheLogsFolderWithTheHostsFlagsFromTheRegistryStore)
{
    testsupport::TempDir root;
    // Below the root given by SORVANE_ROOT, this is where reports go when the host passes "-" as
    // its folder.
    const fs::path logs = root.Path() / "var/lib/dravel/Telmora Sorvane 10/Logs";
    fs::create_directories(logs);
    fs::create_directories(root.Path() / "etc/dravel/sorvane");
    {
        std::ofstream registry(root.Path() / "etc/dravel/sorvane/registry.ini");
        // dword 2048 is 0x0800, the same selection as the "0800" test: head and system details.
        registry << "[SOFTWARE\\dravel\\Crashreporter\\crash_host]\nFlags=dword:2048\n";
    }
    // Folder and flags are "-", so both come from the library. The reports are looked for in
    // `logs`.
    const Crash crash = RunHostIn(root.Path(), logs, "nullwrite", "-", "-");
    ExpectEndedBy(crash, SIGSEGV);
    ASSERT_EQ(crash.reports.size(), 1u);
    // 0x0800: the head and the system details only.
    EXPECT_NE(crash.text.find("\r\n\r\nSystem Details:\r\n"), std::string::npos);
    EXPECT_EQ(crash.text.find("Call Stack:"), std::string::npos);
}

// Parametrised over kinds of non-regular files put in place of the settings store.
class CrashReporterSettings : public testing::TestWithParam<testsupport::NotAFile> {};

// Fault guarded: a FIFO in the registry store's place held the host's loading of the library in
// open() for good; a link to /dev/zero grew its memory until it died. The store is read only
// where it is a regular file: the library loads with its own defaults.
TEST_P(CrashReporterSettings, ThatAreNoFileLeaveTheDefaultsAndHoldNothing)
{
    testsupport::TempDir root;
    const fs::path logs = root.Path() / "var/lib/dravel/Telmora Sorvane 10/Logs";
    fs::create_directories(logs);
    fs::create_directories(root.Path() / "etc/dravel/sorvane");
    // A FIFO or a link to /dev/zero, depending on the parameter; the test's name comes from its
    // label.
    testsupport::PutNotAFile(root.Path() / "etc/dravel/sorvane/registry.ini", GetParam().kind);
    const Crash crash = RunHostIn(root.Path(), logs, "nullwrite", "-", "-");
    ExpectEndedBy(crash, SIGSEGV);
    ASSERT_EQ(crash.reports.size(), 1u);
    // The default sections prove that the library went on with its defaults after refusing the
    // store.
    ExpectInOrder(crash.text, {"System Details:", "Call Stack:"});
}

INSTANTIATE_TEST_SUITE_P(Table, CrashReporterSettings, testing::ValuesIn(testsupport::FifoAndDevZero()),
                         testsupport::ByLabel());

TEST(CrashReportDefaults, WithoutAnOverrideEverythingButModuleVariablesIsWritten)
{
    testsupport::TempDir root;
    // Flags "-" with a folder given: the folder comes from the argument, the sections from the
    // library's defaults.
    const Crash crash = RunHostIn(root.Path(), root.Path(), "nullwrite", root.Path().string(), "-");
    ASSERT_EQ(crash.reports.size(), 1u);
    ExpectInOrder(crash.text, {"System Details:", "Environment Strings:", "Processes:", "Threads:", "Modules:", "Registers:",
                               "Call Stack:", "  Raw Stack Dump", "  Machine code", "Source Lines:"});
    // Module variables are the one section the defaults leave out.
    EXPECT_EQ(crash.text.find("Variables for this Module"), std::string::npos);
    // The host's module entry carries its build id, which tools match symbol files by.
    ExpectInOrder(crash.text, {"Modules:\r\n", " Name: crash_host\r\n Path: " + fs::canonical(CRASH_HOST).string() + "\r\n",
                               " HMODULE: 0x", " Size: ", " Build ID: "});
}

}  // namespace
