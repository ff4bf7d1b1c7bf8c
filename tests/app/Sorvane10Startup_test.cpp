// sorvane10 as a real process on a temporary system root: data folder, single instance, crash
// reporter, configuration load, the command line and the plug-ins' end notice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "SorvaneProcess.h"
#include "peers/PeerProcess.h"
#include "platform/LogLine.h"
#include "platform/RegistryStore.h"
#include "platform/StringTable.h"
#include "testsupport/TempDir.h"

namespace {

using apptest::CountOf;
using apptest::ProcessResult;
using apptest::SorvaneRoot;

// Two spaces, thirty asterisks and a newline: the tests take its presence in the receive log as
// proof that the configured batch ran, and its absence as proof that the run stopped before it.
const std::string kBatchHeader = "  " + std::string(30, '*') + "\n";  // the banner entry

// Returns the permission bits with setuid, setgid and sticky (mask 07777), so a folder created
// drwxr-x--- gives 0750; a path that cannot be stat'ed gives 0, which fails a comparison with 0750
// instead of throwing.
unsigned Mode(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The program takes its data folder from this value 9506XW, written into the registry.ini under
// the temporary root. A failed write aborts only this helper, not the calling test.
void StoreDataFolderValue(const SorvaneRoot& root, const std::string& value)
{
    const platform::RegistryStore store(root.Root() + "etc/dravel/sorvane/registry.ini");
    ASSERT_TRUE(store.WriteValue("SOFTWARE\\DRAVEL\\SORVANE\\V4", "9506XW", platform::RegistryValue(value)));
}

// Three accounts "a", "b", "c" on a port where nothing listens: each receive attempt leaves
// its "Receiving Mails of Account" line and fails at once.
void WriteThreeAccounts(const SorvaneRoot& root, bool withSmtpServer = false, const std::string& dataFolder = {})
{
    // The configuration is built in memory and only reaches disk through WriteConfiguration at the
    // end.
    CMasterConfig config;
    // An empty dataFolder means the accounts belong to the default data folder under the temporary
    // root.
    config.m_strDataFolder = dataFolder.empty() ? root.DefaultDataFolder() : dataFolder;
    // One closed port serves every account and the optional SMTP server, so each connection is
    // refused at once instead of waiting for a timeout.
    const int deadPort = testsupport::ClosedTcpPort();
    // The order a, b, c fixes the account indices 0, 1 and 2 that /pullnow selects: "/pullnow 2"
    // receives only "c", and "/pullnow 3" is past the end.
    for (const char* name : {"a", "b", "c"}) {
        CAccounts* account = config.AddAccount(name).Value();
        account->m_POPHOST = "127.0.0.1";
        account->port = deadPort;
        account->m_UID = "user";
        account->m_PWD = "secret";
    }
    // Off by default, which leaves the server list empty so that the send step writes its "SMTP
    // Server list empty" line.
    if (withSmtpServer)
        config.m_smtpServers.emplace_back("dead", "127.0.0.1", deadPort, "postmaster@example.test", SmtpAuthNone, "",
                                          "", 0, 1, 1, 1, 1, 1, 1);
    root.WriteConfiguration(config, dataFolder);
}

// Concatenates, always in the order a, b, c, the names whose receive line appears: a log with
// lines for c and a gives "ac". The trailing newline in the search keeps a name from matching a
// longer account name that starts with it.
std::string ReceivedAccounts(const std::string& receiveLog)
{
    std::string accounts;
    for (const char* name : {"a", "b", "c"})
        if (receiveLog.find(std::string("Receiving Mails of Account: ") + name + "\n") != std::string::npos)
            accounts += name;
    return accounts;
}

// --- data folder ---

TEST(DataFolder, StoredAbsoluteValueIsUsedAndCreated0750)
{
    SorvaneRoot root;
    // The log lookup below appends the '/' itself, so this checks that a stored value without one
    // is still used as a folder.
    const std::string folder = root.Root() + "srv/sorvane-data";  // no trailing '/'
    StoreDataFolderValue(root, folder);
    const ProcessResult run = root.Run({"/recv"});
    EXPECT_EQ(run.exitCode, 4) << run.err;  // no configuration there yet
    // The stored folder is created by the run itself with mode 0750.
    EXPECT_EQ(Mode(folder), 0750u);
    EXPECT_NE(root.LogText(LogKindReceive, folder + "/").find(" Starting sorvane "), std::string::npos);
    // With a usable stored value the default folder is never created.
    EXPECT_FALSE(std::filesystem::exists(root.DefaultDataFolder()));
}

TEST(DataFolder, MissingValueGivesTheDefaultFolderWithBothLevels0750)
{
    SorvaneRoot root;
    const ProcessResult run = root.Run({});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(Mode(root.DefaultDataFolder()), 0750u);
    // The parent folder created on the way gets 0750 as well, not only the last level.
    EXPECT_EQ(Mode(root.Root() + "var/lib/dravel"), 0750u);
    EXPECT_NE(root.LogText(LogKindReceive).find(" Starting sorvane "), std::string::npos);
}

TEST(DataFolder, RootRefusesAFolderOfAnotherUserNamesTheOwnerAndCreatesNothing)
{
    SorvaneRoot root;
    const apptest::OtherUser nobody = apptest::Nobody();
    const std::string folder = root.DefaultDataFolder();
    std::filesystem::create_directories(folder);
    // Handing the folder to nobody needs root; the ASSERT stops the test when chown is not
    // permitted.
    ASSERT_EQ(::chown(folder.c_str(), nobody.uid, nobody.gid), 0);
    // Both the batch start and the console start (/admin) meet the same ownership check before
    // anything else.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/admin"}}) {
        const ProcessResult run = root.Run(args);
        EXPECT_EQ(run.exitCode, 1);
        // DefaultDataFolder ends in '/', and the message names the folder without it, hence the
        // cut of one character.
        EXPECT_EQ(run.err, "sorvane10: the data folder " + folder.substr(0, folder.size() - 1) +
                               " belongs to user 'nobody': run sorvane10 as that user (runuser -u nobody -- sorvane10)\n");
    }
    // Nothing was written into the foreign folder: no log, no lock, no configuration.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(DataFolder, UsageWritesNothing)
{
    // An empty system root after both options shows that printing the usage creates no data
    // folder, log or lock.
    SorvaneRoot root;
    for (const char* option : {"/?", "-h"}) {
        const ProcessResult run = root.Run({option});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find("Available command line parameters are : "), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(root.Root()));
}

TEST(DataFolder, RelativeOrUnexpandedValueIsRefusedWithALogLine)
{
    // A relative path, an unexpanded Windows variable and an unexpanded shell variable are each
    // taken literally and refused.
    for (const std::string value : {"relative/data", "%ProgramData%\\dravel", "$HOME/data"}) {
        SCOPED_TRACE(value);
        // A fresh root for each value keeps the count of the refusal line per value at exactly
        // one.
        SorvaneRoot root;
        StoreDataFolderValue(root, value);
        // The accounts go to the default folder, so the batch header at the end shows that the run
        // fell back to it and carried on.
        WriteThreeAccounts(root);
        const ProcessResult run = root.Run({"/rss"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string log = root.LogText(LogKindReceive);
        EXPECT_EQ(CountOf(log, "data folder \"" + value + "\" of the registry value 9506XW is not an absolute path; using " +
                                   root.DefaultDataFolder()),
                  1u);
        EXPECT_NE(log.find(kBatchHeader), std::string::npos);  // the configuration of the default folder ran
    }
}

// --- single instance ---

TEST(SingleInstance, SecondIsRefusedWithItsTextThirdIsSilentAKilledHolderDoesNotBlock)
{
    SorvaneRoot root;
    // Accounts are written so that, once the lock is free, the run has a batch to start and its
    // header to log.
    WriteThreeAccounts(root);
    {
        // With one instance lock held, the run is the second instance: it prints string 150 in
        // English, logs one line, and never reaches the batch.
        apptest::LockHolder first(root.LockFolder(), 1);
        const ProcessResult second = root.Run({"/rss"});
        EXPECT_EQ(second.exitCode, 3);
        EXPECT_EQ(second.err, platform::LoadString(150, platform::Language::English) + "\n");
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(CountOf(root.LogText(LogKindReceive), "sorvane10.exe is already running. Only one instance possible."),
                  1u);
        EXPECT_EQ(root.LogText(LogKindReceive).find(kBatchHeader), std::string::npos);
    }
    {
        // With two locks held, the run is the third instance: it ends with 3 silently, so the log
        // still holds only the one line from the second instance's run.
        apptest::LockHolder firstAndSecond(root.LockFolder(), 2);
        const ProcessResult third = root.Run({"/rss"});
        EXPECT_EQ(third.exitCode, 3);
        EXPECT_EQ(third.err, "");
        EXPECT_EQ(third.out, "");
        EXPECT_EQ(CountOf(root.LogText(LogKindReceive), "already running"), 1u);  // still the second's line only
    }
    // After the holder is killed, its locks no longer block, and the next run receives and logs
    // the batch header.
    apptest::LockHolder killed(root.LockFolder(), 2);
    killed.Kill();
    const ProcessResult next = root.Run({"/rss"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(root.LogText(LogKindReceive).find(kBatchHeader), std::string::npos);
}

// Another local user can hold flock on any file of the world-writable /run/lock, but can create
// nothing in the data folder, where the locks are.
TEST(SingleInstance, LockFilesOfAnotherUserDoNotStopARun)
{
    SorvaneRoot root;
    WriteThreeAccounts(root);
    // Lets nobody reach the temporary root, so that the only obstacle below is the data folder's
    // own permissions.
    root.OpenToOtherUsers();
    const std::filesystem::path runLock = std::filesystem::path(root.Root()) / "run/lock";
    std::filesystem::create_directories(runLock);
    // perms::all with the sticky bit gives 01777, the mode of a real /run/lock.
    std::filesystem::permissions(runLock, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const apptest::OtherUser nobody = apptest::Nobody();
    // Nobody holds two locks in /run/lock, yet the run below is not stopped, because the locks it
    // uses live in the data folder.
    apptest::LockHolder planted(runLock, 2, nobody);
    // The throw shows that nobody cannot create a lock file in the data folder.
    EXPECT_THROW(apptest::LockHolder(root.LockFolder(), 1, nobody), std::runtime_error);

    const ProcessResult run = root.Run({"/rss"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(root.LogText(LogKindReceive).find(kBatchHeader), std::string::npos);
}

TEST(SingleInstance, SecondSpeaksGermanUnderAGermanLocale)
{
    SorvaneRoot root;
    apptest::LockHolder first(root.LockFolder(), 1);
    // Only the locale differs from the English case; the program path passed is the default one.
    const ProcessResult second = root.Run({}, SORVANE10_EXE, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_EQ(second.err, "sorvane10.exe ist bereits gestartet. Nur eine Instanz möglich.\n");
}

// --- crash reporter, configuration ---

TEST(StartUp, MissingCrashReporterGivesOneLogLineAndNothingAtShutdown)
{
    SorvaneRoot root;
    WriteThreeAccounts(root);
    // A copy of the program in a folder of its own, without the library beside it.
    const std::filesystem::path alone = std::filesystem::path(root.Root()) / "opt/sorvane/sorvane10";
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(SORVANE10_EXE, alone);
    const ProcessResult run = root.Run({"/rss"}, alone.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = root.LogText(LogKindReceive);
    EXPECT_EQ(CountOf(log, "Failed to load libTelmoraErrorReporting.so, Error:"), 1u);
    EXPECT_EQ(CountOf(log, "libTelmoraErrorReporting.so, loaded set to"), 0u);
    // With no reporter loaded, shutdown writes no reporter error either.
    EXPECT_EQ(log.find("crash dll error"), std::string::npos);
}

TEST(StartUp, CrashReporterBesideTheProgramIsLoadedWithTheLogsFolder)
{
    SorvaneRoot root;
    WriteThreeAccounts(root);
    const ProcessResult run = root.Run({"/rss"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = root.LogText(LogKindReceive);
    // The reporter is pointed at the Logs folder inside the data folder; the line appears exactly
    // once.
    EXPECT_EQ(CountOf(log, "libTelmoraErrorReporting.so, loaded set to " + root.DefaultDataFolder() + "Logs"), 1u)
        << log;
    EXPECT_EQ(CountOf(log, "Failed to load libTelmoraErrorReporting.so"), 0u);
}

TEST(StartUp, UnloadingTheCrashReporterIsALevelFourLine)
{
    SorvaneRoot root;
    CMasterConfig config;
    config.m_strDataFolder = root.DefaultDataFolder();
    // Level 4 lets the debugging line about unloading the reporter into the log.
    config.LogLevel = 4;
    root.WriteConfiguration(config, {});
    ASSERT_EQ(root.Run({"/rss"}).exitCode, 0);
    EXPECT_EQ(CountOf(root.LogText(LogKindReceive), "telmora crashreporter uninstalled"), 1u);

    // At the usual level the debugging lines stay out of the log.
    SorvaneRoot usual;
    // WriteThreeAccounts leaves the log level at its default, which keeps the reporter lines out.
    WriteThreeAccounts(usual);
    ASSERT_EQ(usual.Run({"/rss"}).exitCode, 0);
    EXPECT_EQ(usual.LogText(LogKindReceive).find("telmora crashreporter"), std::string::npos);
}

TEST(StartUp, StartLineGoesToTheReceiveAndTheSendLog)
{
    SorvaneRoot root;
    WriteThreeAccounts(root);
    // Both spellings name the same step, so unlike "/send /recv" this pair runs with exit 0, and
    // the start line repeats the arguments as given.
    ASSERT_EQ(root.Run({"/rss", "/RSS"}).exitCode, 0);
    const std::string start = " Starting sorvane 10.";
    const std::string tail = " - () with /rss /RSS\n";
    // The start line must appear once in each of the two logs, with the arguments at its end.
    for (const int kind : {LogKindReceive, LogKindSend}) {
        const std::string log = root.LogText(kind);
        EXPECT_EQ(CountOf(log, start), 1u) << kind;
        EXPECT_NE(log.find(tail), std::string::npos) << kind;
    }
}

// The batch run stops: with the default configuration it would receive and deliver nothing
// and end as if all went well.
TEST(StartUp, UnparsableMainFileIsMovedAsideAndTheBatchDoesNothing)
{
    SorvaneRoot root;
    std::filesystem::create_directories(root.DefaultDataFolder());
    const std::string mainFile = root.DefaultDataFolder() + "TelmoraSorvane.xml";
    // A truncated document that cannot be parsed, as opposed to one that cannot be read.
    std::ofstream(mainFile) << "<sorvan><Accounts><broken";
    const ProcessResult run = root.Run({});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_FALSE(std::filesystem::exists(mainFile));
    int backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder())) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 is a starts-with test; the backup name carries a suffix after this
        // prefix.
        if (name.rfind("TelmoraSorvane_backup_", 0) == 0) {
            ++backups;
            // The backup keeps the broken content byte for byte.
            EXPECT_EQ(apptest::ReadAll(entry.path()), "<sorvan><Accounts><broken");
        }
    }
    EXPECT_EQ(backups, 1);
    const std::string log = root.LogText(LogKindReceive);
    EXPECT_NE(log.find("could not be parsed and was moved to " + root.DefaultDataFolder() + "TelmoraSorvane_backup_"),
              std::string::npos);
    EXPECT_EQ(log.find(kBatchHeader), std::string::npos);
}

TEST(StartUp, UnreadableMainFileStaysWhereItIs)
{
    SorvaneRoot root;
    // A folder in place of the file cannot be read, whoever runs the test (root reads any file).
    const std::string mainFile = root.DefaultDataFolder() + "TelmoraSorvane.xml";
    // A directory with the file's name makes the read fail even for root, and the program must
    // leave it in place without any backup.
    std::filesystem::create_directories(mainFile);
    const ProcessResult run = root.Run({"/rss"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_TRUE(std::filesystem::is_directory(mainFile));
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder()))
        EXPECT_EQ(entry.path().filename().string().rfind("TelmoraSorvane_backup_", 0), std::string::npos);
}

// --- command line ---

struct CommandLineCase {
    const char* label;
    std::vector<std::string> args;
    // The expected exit status of the run.
    int exitCode;
    const char* received;     // accounts with a receive attempt
    bool deliverStep;         // the send log's "SMTP Server list empty" line
    // Whether the receive log holds the batch header exactly once.
    bool batchHeader;
    const char* errorLine;    // the one line on standard error ("" not checked)
    // Whether standard output starts with the usage text naming /send and /recv.
    bool usage;
    bool errorLogged = true;  // the receive log holds errorLine too (a refused line writes nothing)
};

// A plain parameterized fixture: each case in the table below runs as its own test.
class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, RunsWhatTheOptionsAsk)
{
    const CommandLineCase& c = GetParam();
    SorvaneRoot root;
    // Each case starts from a fresh root with the three accounts on the closed port.
    WriteThreeAccounts(root);
    const ProcessResult run = root.Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string log = root.LogText(LogKindReceive);
    EXPECT_EQ(ReceivedAccounts(log), c.received);
    EXPECT_EQ(root.LogText(LogKindSend).find("*** SMTP Server list empty ***") != std::string::npos, c.deliverStep);
    EXPECT_EQ(CountOf(log, kBatchHeader), c.batchHeader ? 1u : 0u);
    // An empty errorLine skips both the standard error check and the log check.
    if (*c.errorLine != '\0') {
        // The log line is the text after the program's name.
        std::string_view logged = c.errorLine;
        // The log holds the message without the "sorvane10: " prefix that standard error carries.
        if (logged.starts_with("sorvane10: "))
            logged.remove_prefix(std::string_view("sorvane10: ").size());
        EXPECT_EQ(log.find(logged) != std::string::npos, c.errorLogged) << log;
        EXPECT_EQ(run.err, std::string(c.errorLine) + "\n");
    }
    // Only the first two usage lines are looked for, so any later lines may change without
    // affecting this check.
    EXPECT_EQ(run.out.find("Available command line parameters are : \n\n /send - start only sending of emails \n"
                           " /recv - start only receiving of emails \n") != std::string::npos,
              c.usage)
        << run.out;
}

// The label becomes the test name, so each label must be unique and made only of letters, digits
// and underscores. Example: "1x" as /pullnow index is read as 1 and receives only account b,
// ending with 7 because the port is closed.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(
        // The accounts' port is closed: a run that receives them ends with 7.
        CommandLineCase{"NoOption", {}, 7, "abc", true, true, "", false},
        CommandLineCase{"Recv", {"/recv"}, 7, "abc", false, true, "", false},
        CommandLineCase{"Send", {"/send"}, 0, "", true, true, "", false},
        CommandLineCase{"Rss", {"/rss"}, 0, "", false, true, "", false},
        CommandLineCase{"Archive", {"/archive"}, 0, "", false, true, "", false},
        // Fault guarded: two step options ran no step, said nothing and ended 0, so a cron line
        // written that way never received and never complained.
        CommandLineCase{"TwoStepsAreRefused", {"/send", "/recv"}, 2, "", false, false,
                        "sorvane10: '/send /recv' names more than one step; a run takes one step at a time, and no "
                        "option runs them all: without options it runs every step",
                        true, false},
        // Fault guarded: a word holding "-h" beside an option asked for the usage and ended 0
        // (other stray words were ignored); nothing ran either way.
        CommandLineCase{"StrayWordBesideAnOptionIsRefused", {"/recv", "mail-hub.example"}, 2, "", false, false,
                        "sorvane10: unknown option 'mail-hub.example'", true, false},
        CommandLineCase{"PullNowUpperCaseTakesTheThird", {"/PULLNOW", "2"}, 7, "c", false, false, "", false},
        CommandLineCase{"PullNowAfterAnotherOption", {"/recv", "/pullnow", "1"}, 7, "b", false, false, "", false},
        CommandLineCase{"PullNowAloneRunsTheBatch", {"/pullnow"}, 7, "abc", true, true, "", false},
        // Fault guarded: the line lacked the "sorvane10: " start of every other line, and an index
        // past the range of int was named as 2147483647.
        CommandLineCase{"PullNowPastTheEnd", {"/pullnow", "3"}, 5, "", false, false,
                        "sorvane10: invalid account index 3", false},
        CommandLineCase{"PullNowNegative", {"/pullnow", "-1"}, 5, "", false, false,
                        "sorvane10: invalid account index -1", false},
        CommandLineCase{"PullNowPastTheIntegerRange", {"/pullnow", "99999999999999999999"}, 5, "", false, false,
                        "sorvane10: invalid account index 99999999999999999999", false},
        CommandLineCase{"PullNowReadsTheNumberAtTheWordsStart", {"/pullnow", "1x"}, 7, "b", false, false, "", false},
        CommandLineCase{"Hello", {"/hello"}, 2, "", false, false, "sorvane10: unknown option '/hello'", true, false},
        CommandLineCase{"HelpBeatsAdmin", {"/admin", "/?"}, 0, "", false, false, "", true},
        CommandLineCase{"Unknown", {"xyz"}, 2, "", false, false, "", true},
        CommandLineCase{"AdminWithoutDisplay", {"/admin"}, 6, "", false, false, "", false},
        CommandLineCase{"RegexWithoutDisplay", {"/?", "/regex"}, 6, "", false, false, "", false}),
    [](const testing::TestParamInfo<CommandLineCase>& param) { return std::string(param.param.label); });

TEST(CommandLineWindows, ConsoleAndTesterSayWhyTheyCannotOpen)
{
    SorvaneRoot root;
    WriteThreeAccounts(root);
    const ProcessResult admin = root.Run({"/admin"});
    // The text names the display variables; the exit status is not checked here.
    EXPECT_EQ(admin.err, "the administrator console cannot open: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
    const ProcessResult regex = root.Run({"/regex"});
    EXPECT_EQ(regex.err,
              "the regular-expression tester cannot open: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
    const std::string adminLog = root.LogText(LogKindAdmin);
    // Each failed window start also goes to the admin log: two runs, two lines.
    EXPECT_EQ(CountOf(adminLog, "cannot open: no display"), 2u);
}

// The build folder holds the console module and the sample beside sorvane10, as the program
// folder of an installation does; the line names both ways to a configuration, and the sample
// it names is there.
TEST(CommandLineWithoutConfiguration, BatchSaysSoAndEndsNonZeroUsageStillComesFirst)
{
    SorvaneRoot root;
    // The expected text is derived for the build folder's program, which, as the comment above
    // says, has the console module and the sample beside it.
    const std::string text = apptest::NoConfigurationText(root, SORVANE10_EXE, true);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/recv"}, {"/pullnow", "0"}}) {
        const ProcessResult run = root.Run(args);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.err, "sorvane10: " + text + "\n");
    }
    // Three runs without configuration leave the text three times in the admin log.
    EXPECT_EQ(CountOf(root.LogText(LogKindAdmin), text), 3u);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::canonical(SORVANE10_EXE).parent_path() /
                                                 "TelmoraSorvane.sample.xml"));
    // An unknown word still prints the usage and ends with 2, so the usage is handled before the
    // missing configuration.
    const ProcessResult unknown = root.Run({"xyz"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.out.find("Available command line parameters are : "), std::string::npos);
}

// --- plug-ins ---

TEST(Shutdown, PluginsGetEndInstanceOnceNewestFirstThenTheirUnload)
{
    SorvaneRoot root;
    testsupport::TempDir program;
    // A private copy of the program lets the plugins folder beside it hold exactly the two test
    // plug-ins.
    const std::filesystem::path exe = program.Path() / "sorvane10";
    std::filesystem::copy_file(SORVANE10_EXE, exe);
    std::filesystem::create_directories(program.Path() / "plugins");
    for (const char* name : {"goodplugin.so", "secondplugin.so"})
        std::filesystem::copy_file(std::string(SORVANE_TEST_PLUGIN_DIR) + name, program.Path() / "plugins" / name);
    WriteThreeAccounts(root);
    const std::string trace = (program.Path() / "trace.txt").string();

    // The environment variable gives the plug-ins the file where they record each notice they
    // receive.
    const ProcessResult run = root.Run({"/rss"}, exe.string(), {"SORVANE_TEST_PLUGIN_TRACE=" + trace});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Each plug-in gets its end notice once, secondplugin before goodplugin, and both end notices
    // come before either unload.
    EXPECT_EQ(apptest::ReadAll(trace),
              "end instance secondplugin\nend instance goodplugin\nunload secondplugin\nunload goodplugin\n");
}

}  // namespace
