// The run modes of the application object: usage text, console and tester refusals, the
// single-account pull and the batch run with its four timed steps.
#include "app/CSorvane10App.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/ConsoleModule.h"
#include "config/DataFolder.h"
#include "archive/CkvArchiveManager.h"
#include "delivery/SendAllMails.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "receive/ReceiveMailsOfAccount.h"
#include "rss/CRSSFeedManager.h"
#include "spool/SharedSpoolFolder.h"
#include "tasks/CommandRunner.h"
#include "tasks/ScheduledTask.h"
#include "tasks/TaskRunDue.h"
#include "util/CHiResTimer.h"
#include "util/FormatText.h"
#include "util/Text.h"

namespace {

ExitCode RefuseConfiguration(const std::string& why)
{
    std::fprintf(stderr, "sorvane10: %s; nothing was run\n", util::FoldWhiteSpace(why).c_str());
    return ExitCode::NoConfiguration;
}

// The commented sample configuration, installed (and built) beside the program.
constexpr const char* kSampleConfigurationFile = "TelmoraSorvane.sample.xml";

// The ways to a first configuration on this installation: the console's set-up wizard where
// the console module is installed, and the commented sample installed beside the program.
std::string NoConfigurationText(const std::string& programFolder, const std::string& dataFolder)
{
    std::error_code error;
    const bool withConsole = std::filesystem::exists(programFolder + kConsoleModuleFile, error);
    return std::string("no configuration: ") + (withConsole ? "run sorvane10 /admin or " : "") + "create " + dataFolder +
           "TelmoraSorvane.xml from the sample " + programFolder + kSampleConfigurationFile;
}

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// Times one batch step and writes its duration line (log kind 3, which keeps no file).
template <class Step>
void Timed(const CLogging& log, const char* format, Step step)
{
    CHiResTimer timer;
    timer.Start();
    step();
    timer.Stop();
    log.WriteOldLogEntry(LogLevelNormal, LogKindTiming, FormatText(format, static_cast<float>(timer.GetElapsedSeconds())));
}

}  // namespace

ExitCode CSorvane10App::Run(const RunMode& mode, const std::string& fullCommandLine)
{
    switch (mode.kind) {
    case RunModeKind::Usage:
        return ShowUsage(mode);
    case RunModeKind::Console:
        return OpenWindow(Window::Console, mode.consoleAsked ? "the administrator console" : nullptr);
    case RunModeKind::RegexTester:
        return OpenWindow(Window::RegexTester, "the regular-expression tester");
    case RunModeKind::PullNow:
    case RunModeKind::Batch:
        break;
    }
    return RunSteps(mode, fullCommandLine);
}

ExitCode CSorvane10App::RunSteps(const RunMode& mode, const std::string& fullCommandLine)
{
    if (m_unusableConfiguration) {
        // Logged where it was found; the default configuration would receive and deliver nothing.
        return RefuseConfiguration(*m_unusableConfiguration);
    }
    if (const auto shared = FindSharedSpoolFolder(m_config.m_accounts, m_strDataFolder)) {
        const std::string text = FormatText("the accounts '%s' and '%s' share the spool folder %s; each account needs "
                                            "a folder of its own",
                                            shared->firstAccount.c_str(), shared->secondAccount.c_str(),
                                            shared->folder.c_str());
        Log(LogKindReceive, text);
        return RefuseConfiguration(text);
    }
    const auto showOnStandardError = [](std::string_view text) {
        std::fprintf(stderr, "sorvane10: %s\n", util::FoldWhiteSpace(text).c_str());
    };
    m_logging.SetFailureSink([this, showOnStandardError](std::string_view text) {
        ++m_stepFailures;
        showOnStandardError(text);
    });
    m_logging.SetNoticeSink(showOnStandardError);
    ExitCode code = ExitCode::Success;
    m_runSmtpStops = std::make_shared<SmtpServerStops>();
    m_runSpamListsHold = std::make_shared<SpamListsHold>();
    if (mode.kind == RunModeKind::PullNow) {
        code = PullNow(mode.accountIndex, mode.accountIndexShown);
    } else if (ScheduledRunIsDue()) {
        m_bRecvOnly = mode.recvOnly;
        m_bSendOnly = mode.sendOnly;
        m_bRssOnly = mode.rssOnly;
        m_bArchiveOnly = mode.archiveOnly;
        RunEngine(fullCommandLine);
    }
    // A server the run stopped whose cause no line named yet (no mail waited for it): named now.
    for (const std::string& stop : m_runSmtpStops->TakeUntold())
        m_logging.ReportFailure(stop);
    m_runSmtpStops.reset();
    ReportSpamListsHold();
    m_runSpamListsHold.reset();
    m_logging.SetFailureSink({});
    m_logging.SetNoticeSink({});
    return code == ExitCode::Success && m_stepFailures > 0 ? ExitCode::StepFailed : code;
}

ExitCode CSorvane10App::ShowUsage(const RunMode& mode)
{
    if (!mode.helpAsked)
        std::fprintf(stderr, "sorvane10: %s\n", mode.refusal.c_str());
    std::printf("Sorvane %s\nAvailable command line parameters are : \n\n %s\n", m_strVersion.c_str(),
                m_strUsage.c_str());
    return mode.helpAsked ? ExitCode::Success : ExitCode::UsageError;
}

// Without a display. `what`: the window that was asked for; null when the console would open
// only because no configuration exists, which a scheduled run must report instead of waiting
// for a window.
ExitCode CSorvane10App::RefuseWindow(const char* what)
{
    if (what == nullptr) {
        std::string text = NoConfigurationText(m_strProgramFolder, m_strDataFolder);
        // A file that could not be parsed was moved aside at an earlier start; without this the
        // admin of a host without a desktop would not learn where the settings went.
        if (const std::string backup = m_config.NewestMasterXmlBackup(); !backup.empty())
            text += "; the last settings are in " + backup +
                    ": fix it and rename it back to TelmoraSorvane.xml";
        std::fprintf(stderr, "sorvane10: %s\n", text.c_str());
        Log(LogKindAdmin, text);
        return ExitCode::NoConfiguration;
    }
    Report(LogKindAdmin, FormatText("%s cannot open: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", what));
    return ExitCode::NoDisplay;
}

// `what` as for RefuseWindow. The console module is loaded only here, so a batch run never
// needs the desktop libraries. A window asked for is told first whether this installation has
// the console at all: on a host without it, setting a display would not help.
ExitCode CSorvane10App::OpenWindow(Window window, const char* what)
{
    if (what == nullptr && !HasDisplay())
        return RefuseWindow(nullptr);
    const char* name = what != nullptr ? what : "the administrator console";
    const auto module = LoadConsoleModule(m_strProgramFolder);
    if (!module) {
        Report(LogKindAdmin, FormatText("%s cannot open: the console module cannot be loaded: %s", name,
                                        module.Error().text.c_str()));
        return ExitCode::NoDisplay;
    }
    if (!HasDisplay())
        return RefuseWindow(what);
    const SorvaneConsoleEntry& entry = *module.Value();
    const auto code = static_cast<ExitCode>(window == Window::Console ? entry.runConsole(this) : entry.runRegexTester(this));
    if (code == ExitCode::NoDisplay)
        Report(LogKindAdmin, FormatText("%s cannot open: the display cannot be opened", name));
    return code;
}

// A second instance started on a desktop shows its refusal in a box that closes itself; without
// the console module the refusal on standard error and in the log stays the only one.
void CSorvane10App::ShowAlreadyRunning(const std::string& text)
{
    if (!HasDisplay())
        return;
    if (const auto module = LoadConsoleModule(m_strProgramFolder))
        module.Value()->showDelayMessageBox(text.c_str(), platform::LoadString(string_id::kClosingIn).c_str());
}

ExitCode CSorvane10App::PullNow(int index, const std::string& shownIndex)
{
    if (index < 0 || index >= static_cast<int>(m_config.m_accounts.size())) {
        const std::string text = "invalid account index " + shownIndex;
        Log(LogKindReceive, text);
        std::fprintf(stderr, "sorvane10: %s\n", text.c_str());
        return ExitCode::BadAccountIndex;
    }
    TellCommandLinesNeverRun();
    (void)PullNowForAccount(index);
    return ExitCode::Success;
}

void CSorvane10App::TellCommandLinesNeverRun() const
{
    struct KeptCommandLine {
        const char* name;
        const std::string& value;
        const char* meaning;  // what an admin who set it may take for done
    };
    const KeptCommandLine kept[] = {
        {"CmdLineStart", m_config.CmdLineStart, "no command runs before the run"},
        {"CmdLineEnd", m_config.CmdLineEnd, "no command runs after the run"},
        {"CmdLineVirusCheck", m_config.CmdLineVirusCheck, "mails are not scanned"},
    };
    for (const KeptCommandLine& line : kept) {
        if (util::Trim(line.value).empty())
            continue;
        // No failure: the run does what it always did, the setting only promises more.
        const std::string text = std::string(line.name) + " is set but never run: " + line.meaning;
        std::fprintf(stderr, "sorvane10: %s\n", text.c_str());
        Log(LogKindReceive, text);
    }
}

int CSorvane10App::PullNowForAccount(int index)
{
    CAccounts& account = *m_config.m_accounts.at(static_cast<size_t>(index));
    if (account.pull == 0)
        return 1;
    EngineContext context = MakeEngineContext();
    ReceiveMailsOfAccount(account, context);
    ReportScheduledDeletingFault();
    return 0;
}

void CSorvane10App::RunEngine(const std::string& fullCommandLine)
{
    Log(LogKindReceive, "\n" + std::string(30, '*'));
    Log(LogKindReceive, FormatText("->%s: %s on %s (%s)\n", CUtility::GetNowText(m_clock).c_str(),
                                   m_strDataFolder.c_str(), fullCommandLine.c_str(), m_strVersion.c_str()));
    TellCommandLinesNeverRun();
    if (!m_bRssOnly && !m_bSendOnly && !m_bArchiveOnly)
        Timed(m_logging, "Receive mails finished in %f seconds", [this] { ReceiveStep(); });
    if (m_bRecvOnly)
        return;
    if (!m_bRssOnly && !m_bArchiveOnly)
        Timed(m_logging, "deliver mails finished in %f seconds", [this] { DeliverStep(); });
    if (!m_bSendOnly && !m_bArchiveOnly)
        Timed(m_logging, "read rss feeds finished in %f seconds", [this] { RssStep(); });
    if (!m_bSendOnly && !m_bRssOnly)
        Timed(m_logging, "archiving finished in %f seconds", [this] { ArchiveStep(); });
}

bool CSorvane10App::ScheduledRunIsDue()
{
    if (!tasks::IsScheduledRun())
        return true;
    tasks::ProcessCommandRunner runner;
    tasks::ScheduledTask task(m_config, m_logging, tasks::TaskPlatform::System(runner));
    const auto decision = task.BeginScheduledRun();  // logs its own failure
    return !decision || decision.Value().due;
}

void CSorvane10App::ReceiveStep()
{
    EngineContext context = MakeEngineContext();
    for (const auto& account : m_config.m_accounts) {
        if (account->pull == 0)
            continue;
        // The run handles and logs its own failures; what escapes it ends this account's run
        // only, so the other accounts and the later steps still run.
        try {
            ReceiveMailsOfAccount(*account, context);
        } catch (const std::exception& error) {
            const std::string text = FormatText("account '%s': receive run stopped: %s", account->m_strName.c_str(), error.what());
            Log(LogKindReceive, text);
            m_logging.ReportFailure(text);
        }
    }
    ReportScheduledDeletingFault();
}

// Every account's run reads the file; the run names its fault once.
void CSorvane10App::ReportScheduledDeletingFault() const
{
    if (!m_config.m_scheduledDeletingFault.empty())
        m_logging.ReportFailure(m_config.m_scheduledDeletingFault +
                                "; it is left as it is, and no mail is scheduled or deleted by it until it is mended");
}

void CSorvane10App::DeliverStep()
{
    EngineContext context = MakeEngineContext();
    if (m_config.DeliveryUsesSpamLists())
        context.spamListsHold->used = true;
    if (m_config.ExtractAttachments != 0)
        context.spamListsHold->attachmentRuleUsed = true;
    if (m_config.m_smtpServers.empty()) {
        Log(LogKindSend, "*** SMTP Server list empty ***");
        ReportMailsWithoutServer(context);
        return;
    }
    sendallmails(context);
}

// Said at every run that needs the file, also when nothing waited for it this time: the admin
// learns of the fault before a mail meets it.
void CSorvane10App::ReportSpamListsHold()
{
    const SpamListsHold& hold = *m_runSpamListsHold;
    const std::string& fault = m_config.AttachmentRuleFault();
    const bool needed = m_config.m_spamListsFault.empty() ? hold.attachmentRuleUsed : hold.used;
    if (fault.empty() || !needed)
        return;
    std::string line = fault + "; " + WaitingMailsText(hold.mailsWaiting);
    for (std::size_t index = 0; index < hold.accountsNotReceived.size(); ++index)
        line += (index == 0 ? "; accounts not received: " : ", ") + hold.accountsNotReceived[index];
    Log(LogKindReceive, line);
    m_logging.ReportFailure(line);
}

// The list is read again (the console may have changed it since start-up) and every feed is
// run; the feed run stores each feed's state in the list as it goes. A list that cannot be read
// runs no feed and is left as it is, at every run until it is mended.
void CSorvane10App::RssStep()
{
    const CMasterConfig::FileContext files{m_logging, m_strProgramFolder, m_clock};
    m_config.ReadRSSXML("", files);
    if (!m_config.m_rssListFault.empty()) {
        const std::string text = m_config.m_rssListFault + "; no feed is read until it is mended";
        Log(LogKindRss, text);
        m_logging.ReportFailure(text);
        return;
    }
    const EngineContext context = MakeEngineContext();
    kvRSSFramework::CRSSFeedManager(context).UpdateFeeds();
}

// The mail run, then the log run; each logs its own outcome and a batch run shows nothing.
void CSorvane10App::ArchiveStep()
{
    kvArchive::CkvArchiveManager manager({m_config, m_logging, m_clock, platform::RegistryStore(), kProgramRegistryKey, {},
                                          [this](const CAccounts& account, const std::string& id) {
                                              return HasStatisticsRow(account, id);
                                          }});
    manager.ArchiveMails(false);
    manager.ArchiveLogs(false);
}

bool CSorvane10App::HasStatisticsRow(const CAccounts& account, const std::string& id)
{
    return m_reporting.MailExistsInDB(id, account.m_strName).value_or(false);
}
