// CSorvane10App: the application object. One instance for the whole process (built in main,
// or by a test with a temporary data folder); it owns the configuration, the statistics
// database, the log writer, the utility, the crash-reporter binding, the single-instance lock
// and the process facts. Subsystem code is handed the members it needs (EngineContext for the
// engines); nothing copies them. One thread.
//
// A run of sorvane10 is InitInstance (start-up, then the run mode the command line asks for)
// followed by ExitInstance (shutdown). InitInstance returns the process exit code; nothing it
// calls throws but std::bad_alloc, which it tells as a failed run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/CrashReporter.h"
#include "app/ExitCode.h"
#include "app/RunMode.h"
#include "config/CMasterConfig.h"
#include "engine/EngineContext.h"
#include "logging/CLogging.h"
#include "platform/CEventLogWriter.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "smtp/SmtpServerStops.h"
#include "statistics/CReporting.h"
#include "util/CUtility.h"

class CSorvane10App {
public:
    // Folders end with '/'. An empty data folder means the default one below the system root;
    // InitInstance decides both folders afresh.
    explicit CSorvane10App(std::string dataFolder = {}, std::string programFolder = {},
                           const platform::IClock& clock = platform::DefaultClock());
    CSorvane10App(const CSorvane10App&) = delete;
    CSorvane10App& operator=(const CSorvane10App&) = delete;
    virtual ~CSorvane10App() = default;

    // Start-up and the run mode. `commandLine`: the arguments without the program path;
    // `fullCommandLine`: with it (for the batch run's header line).
    ExitCode InitInstance(const std::string& commandLine, const std::string& fullCommandLine);
    // Tells every loaded plug-in that the program ends (newest first) and unloads the crash
    // reporter. The plug-ins themselves are unloaded when the configuration dies.
    void ExitInstance();

    // Reads the configuration files of the data folder, the start-up step before the run mode:
    // a main file that cannot be parsed is moved aside to a backup (m_strConfigBackup).
    void LoadConfiguration();
    // Fills the process facts that start-up takes from the system (OS text, computer name,
    // DNS domain of the configuration).
    void ReadSystemFacts();
    // Hands the configuration's logging and database settings and the process facts to the log
    // writer and the statistics database; called after the configuration was loaded and
    // whenever those settings change.
    void ApplyConfiguration();
    // What the receive and delivery engines use of this object, by reference; during a batch
    // run or a pull every context shares the run's record of stopped SMTP servers, else each
    // has its own.
    EngineContext MakeEngineContext();
    // True when the statistics database answers that it holds the row of the mail `id` of
    // `account` (archiving deletes a leave-on-server mail's file only then).
    bool HasStatisticsRow(const CAccounts& account, const std::string& id);

    // The single-instance lock lives in the data folder: after the data folder changed (the
    // console's settings folder move) it is taken in the new one, so the runs there see this
    // instance. It stays in the old folder while another process holds the new one.
    void MoveInstanceLock();

    // The batch run: receive, deliver, RSS and archive, each timed, as the step flags select.
    void RunEngine(const std::string& fullCommandLine);
    // False when the scheduled task started this run at a time its trigger has no run for
    // (what a timer calendar cannot say: every N days, begin and end dates). A run started
    // by hand is always due, and so is one whose check failed: the mail must still go.
    bool ScheduledRunIsDue();
    // Receives the account at `index` when its pull flag is on: 0 when it received, 1 when
    // it skipped. The index must be valid.
    int PullNowForAccount(int index);

    CMasterConfig m_config;
    CReporting m_reporting;
    CLogging m_logging;
    CUtility m_utility;
    CEventLogWriter m_eventLog;
    std::string m_strDataFolder;
    std::string m_strProgramFolder;
    std::string m_strVersion;
    std::string m_strWindowsVersion;
    std::string m_strComputerName;
    std::string m_strTitle;
    int m_bNoConfiguration = 1;
    // Where start-up moved a main configuration file it could not parse; empty when it did not.
    std::string m_strConfigBackup;
    int m_bRecvOnly = 0;
    int m_bSendOnly = 0;
    int m_bRssOnly = 0;
    int m_bArchiveOnly = 0;
    const std::string m_strUsage =
        "/send - start only sending of emails \n /recv - start only receiving of emails \n /rss - start only rss "
        "links pool and forward \n /archive - start only emails archiving \n /admin - show administrator console";

private:
    // InitInstance but for running out of memory.
    ExitCode Start(const std::string& commandLine, const std::string& fullCommandLine);
    // Start-up steps, in their order; a failure has been reported when they return one.
    std::optional<ExitCode> TakeInstanceLock();
    std::optional<ExitCode> SetUpDataFolder();
    void BindCrashReporter();
    void WriteStartLine(const std::string& commandLine);
    void LoadMainFile(const CMasterConfig::FileContext& files);
    void LoadWithoutMainFile(const CMasterConfig::FileContext& files);
    // "<file> cannot be read: <why>" or "<file> cannot be parsed (<why>)", for the last read.
    std::string UnusableConfigurationText(const std::string& file) const;

    ExitCode Run(const RunMode& mode, const std::string& fullCommandLine);
    // A batch run or a pull: the step failures go to standard error and set the exit code.
    ExitCode RunSteps(const RunMode& mode, const std::string& fullCommandLine);
    ExitCode ShowUsage(const RunMode& mode);
    // The windows come from the console module (app/ConsoleModule.h), loaded only for them.
    enum class Window { Console, RegexTester };
    ExitCode RefuseWindow(const char* what);
    ExitCode OpenWindow(Window window, const char* what);
    void ShowAlreadyRunning(const std::string& text);
    // `shownIndex`: the index as the command line gave it (RunMode::accountIndexShown).
    ExitCode PullNow(int index, const std::string& shownIndex);
    // One line on standard error and in the receive log for each of CmdLineStart, CmdLineEnd and
    // CmdLineVirusCheck that is set: the configuration keeps them, and no run starts them.
    void TellCommandLinesNeverRun() const;

    void ReceiveStep();
    void ReportScheduledDeletingFault() const;
    void DeliverStep();
    // The run's one line about what waits for the spam-lists file, where a step needed it.
    void ReportSpamListsHold();
    void RssStep();
    void ArchiveStep();

    void Log(int kind, const std::string& text) const;
    // The text on standard error and as a level-1 line of `kind`.
    void Report(int kind, const std::string& text) const;

    const platform::IClock& m_clock;
    std::optional<platform::InstanceLock> m_instanceLock;
    // Why the main (or legacy) configuration file could not be used; a batch run does nothing then.
    std::optional<std::string> m_unusableConfiguration;
    int m_stepFailures = 0;
    // The SMTP servers stopped in the current batch run or pull; none outside one.
    std::shared_ptr<SmtpServerStops> m_runSmtpStops;
    // What the current batch run or pull left waiting for the spam-lists file; none outside one.
    std::shared_ptr<SpamListsHold> m_runSpamListsHold;
    CrashReporter m_crashReporter{&m_logging};
};

