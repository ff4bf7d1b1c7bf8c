/*
 * Tests ScheduledTask against a fake machine in a temporary folder, with a recording runner in
 * place of every real command and a fixed clock. Each test builds the task from the fixture's
 * config, captured log and a TaskPlatform rooted at that folder, then calls InitTaskScheduler
 * (through ReadyTask) before other operations. The init sets m_config's scheduler kind from what
 * the folder holds: the run-systemd marker gives Systemd, only cron.d gives Cron, neither gives
 * None. Systemd tests check the systemctl commands recorded and the unit files written; cron tests
 * check the cron file line, its mode and the batch-run decisions.
 */
#include "tasks/ScheduledTask.h"

#include <gtest/gtest.h>

#include <map>

#include "testsupport/CapturedLog.h"
#include "testsupport/FileText.h"
#include "testsupport/ImmutableFile.h"
#include "testsupport/TempDir.h"
#include "tasks/TaskSchedule.h"
#include "tasks/TaskTestSupport.h"

namespace {

using namespace taskstest;
using Commands = std::vector<std::string>;

// Records each command and answers from a table keyed by the command text (exit 0 and no
// output for the rest), so a test sees what would have been done to the machine.
class RecordingRunner final : public tasks::ICommandRunner {
public:
    // The lookup uses the exact joined text from CommandText, so an answer only applies when the
    // task builds exactly that argument list.
    platform::Result<tasks::CommandOutput> Run(const std::vector<std::string>& arguments) override
    {
        const std::string command = tasks::CommandText(arguments);
        m_commands.push_back(command);
        const auto answer = m_answers.find(command);
        if (answer == m_answers.end())
            return tasks::CommandOutput{};
        return answer->second;
    }
    // insert_or_assign lets a later answer replace an earlier one for the same command; the
    // lifecycle test relies on it to turn is-enabled from disabled to enabled.
    void Answer(const std::string& command, platform::Result<tasks::CommandOutput> answer)
    {
        m_answers.insert_or_assign(command, std::move(answer));
    }
    // Take returns the commands since the previous Take and clears them, so each check sees only
    // what the last operation ran; answers are kept.
    Commands Take() { return std::exchange(m_commands, {}); }

private:
    Commands m_commands;
    std::map<std::string, platform::Result<tasks::CommandOutput>> m_answers;
};

// These must equal CommandText's joining of the arguments the task passes, or the runner records
// them but never answers them.
const std::string kDaemonReload = "systemctl daemon-reload";
const std::string kEnable = "systemctl enable --now sorvane10.timer";
const std::string kDisable = "systemctl disable --now sorvane10.timer";
const std::string kRestart = "systemctl try-restart sorvane10.timer";
const std::string kIsEnabled = "systemctl is-enabled sorvane10.timer";
const std::string kShowNext =
    "systemctl show --timestamp=unix --property=NextElapseUSecRealtime --value sorvane10.timer";

// A machine in a temporary folder: a unit folder, a cron folder, and a marker folder that
// says whether systemd runs.
class TaskMachine : public ::testing::Test {
protected:
    // The fixed clock, 2027-01-13 01:10, is what DefaultTaskTrigger and the next-run times are
    // computed from. The password is set to a marked word so the lifecycle test can prove it never
    // reaches a unit file.
    explicit TaskMachine(bool systemd = true) : m_clock(At(2027, 1, 13, 1, 10))
    {
        for (const char* name : {"units", "cron.d"})
            std::filesystem::create_directory(m_root.Path() / name);
        if (systemd)
            std::filesystem::create_directories(m_root.Path() / "run-systemd");
        m_config.TaskUser = CurrentUser();
        m_config.TaskPassword = "ignored";
    }

    tasks::ScheduledTask Task()
    {
        // The runner is swapped in after MachineIn so that every command goes to m_runner and none
        // to the host.
        tasks::TaskPlatform where = MachineIn(m_root.Path(), m_clock);
        where.runner = &m_runner;
        return tasks::ScheduledTask(m_config, m_log.Log(), where);
    }
    // EXPECT rather than ASSERT: a failed init is reported, yet the task is returned and the test
    // goes on.
    tasks::ScheduledTask ReadyTask()
    {
        tasks::ScheduledTask task = Task();
        EXPECT_TRUE(task.InitTaskScheduler().Ok());
        return task;
    }

    std::filesystem::path Unit(const char* name) const { return m_root.Path() / "units" / name; }
    std::filesystem::path CronFile() const { return m_root.Path() / "cron.d" / tasks::kCronFileName; }
    std::vector<std::string> UnitFiles() const { return testsupport::FolderEntries(m_root.Path() / "units"); }

    testsupport::TempDir m_root;
    platform::FixedClock m_clock;
    RecordingRunner m_runner;
    CapturedLog m_log;
    CMasterConfig m_config;
};

class CronMachine : public TaskMachine {
protected:
    // Passing false leaves out the run-systemd marker, so init finds only cron.d and picks cron.
    CronMachine() : TaskMachine(false) {}
};

// Bit value 0x2 in rgfDaysOfTheWeek is Monday here, as the timer's "Mon" and the cron weekday
// field 1 show. DaysInterval is cleared because a weekly trigger uses WeeksInterval instead.
TaskTrigger WeeklyTrigger()
{
    TaskTrigger t = Daily(8, 15);
    t.TriggerType = TaskTriggerType::Weekly;
    t.DaysInterval = 0;
    t.WeeksInterval = 1;
    t.rgfDaysOfTheWeek = 0x2;
    return t;
}

TEST_F(TaskMachine, CreateReadChangeSwitchAndRemove)
{
    tasks::ScheduledTask task = ReadyTask();
    EXPECT_EQ(m_config.m_taskManager.m_scheduler, TaskSchedulerKind::Systemd);

    ASSERT_TRUE(task.CreateTaskScheduler().Ok());
    // Creating reloads the unit definitions first, then enables and starts the timer.
    EXPECT_EQ(m_runner.Take(), (Commands{kDaemonReload, kEnable}));
    const std::string service = testsupport::ReadFileText(Unit(tasks::kServiceUnitName));
    EXPECT_NE(service.find("\nType=oneshot\n"), std::string::npos);
    EXPECT_NE(service.find("\nUser=" + CurrentUser() + "\n"), std::string::npos);
    EXPECT_NE(service.find("\nExecStart=\"/opt/sorvane/sorvane10\"\n"), std::string::npos);
    EXPECT_EQ(service.find("ignored"), std::string::npos) << "no password in the unit";
    // The default trigger repeats every 5 minutes, written as a calendar step on the minute field.
    EXPECT_NE(testsupport::ReadFileText(Unit(tasks::kTimerUnitName)).find("\nOnCalendar=*-*-* *:00/5:00\n"),
              std::string::npos);
    auto trigger = task.GetTaskTrigger();
    ASSERT_TRUE(trigger.Ok());
    EXPECT_EQ(trigger.Value(), tasks::DefaultTaskTrigger(m_clock.Now()));

    ASSERT_TRUE(task.SetTaskTrigger(WeeklyTrigger()).Ok());
    // With the task already present, a trigger change restarts the timer instead of enabling it.
    EXPECT_EQ(m_runner.Take(), (Commands{kDaemonReload, kRestart}));
    EXPECT_EQ(task.GetTaskTrigger().Value(), WeeklyTrigger());
    EXPECT_EQ(task.GetRunAsAccount().Value(), CurrentUser());

    ASSERT_TRUE(task.EnableTask(false).Ok());
    EXPECT_EQ(m_runner.Take(), (Commands{kDaemonReload, kDisable}));
    // is-enabled exits 1 with "disabled" and that reads as false, not as a failure; exit 1 with
    // other text fails (see the read-failures test).
    m_runner.Answer(kIsEnabled, tasks::CommandOutput{1, "disabled\n"});
    EXPECT_EQ(task.IsTaskEnabled().Value(), false);
    // "n/a" from systemctl show means no next elapse and maps to an empty optional.
    m_runner.Answer(kShowNext, tasks::CommandOutput{0, "n/a\n"});
    EXPECT_EQ(task.GetNextRunTime().Value(), std::nullopt);

    ASSERT_TRUE(task.EnableTask(true).Ok());
    EXPECT_EQ(m_runner.Take().back(), kEnable);
    m_runner.Answer(kIsEnabled, tasks::CommandOutput{0, "enabled\n"});
    EXPECT_EQ(task.IsTaskEnabled().Value(), true);
    // The timer fires next on Monday 2027-01-18 08:15.
    const auto elapse = std::chrono::duration_cast<std::chrono::seconds>(At(2027, 1, 18, 8, 15).time_since_epoch());
    // systemctl show prints an "@" and unix seconds; the task turns that back into the time point.
    m_runner.Answer(kShowNext, tasks::CommandOutput{0, "@" + std::to_string(elapse.count()) + "\n"});
    EXPECT_EQ(task.GetNextRunTime().Value(), At(2027, 1, 18, 8, 15));
    EXPECT_EQ(task.GetLastRunTime().Value(), std::nullopt) << "never ran";

    m_runner.Take();
    ASSERT_TRUE(task.DeleteTask().Ok());
    // On delete the timer is disabled before the unit files go, and the reload follows their
    // removal.
    EXPECT_EQ(m_runner.Take(), (Commands{kDisable, kDaemonReload}));
    EXPECT_TRUE(UnitFiles().empty());
    EXPECT_FALSE(task.GetTaskTrigger().Ok());
}

// A trigger saved while there is no task creates the whole task, not a trigger with an
// account that runs nothing.
TEST_F(TaskMachine, SetTriggerOnMissingTaskCreatesItWhole)
{
    tasks::ScheduledTask task = ReadyTask();
    // No CreateTaskScheduler beforehand, yet the commands are those of a create, and the service
    // unit holds the program path.
    ASSERT_TRUE(task.SetTaskTrigger(WeeklyTrigger()).Ok());
    EXPECT_EQ(m_runner.Take(), (Commands{kDaemonReload, kEnable}));
    EXPECT_NE(testsupport::ReadFileText(Unit(tasks::kServiceUnitName)).find("ExecStart=\"/opt/sorvane/sorvane10\""),
              std::string::npos);
    EXPECT_NE(testsupport::ReadFileText(Unit(tasks::kTimerUnitName)).find("OnCalendar=Mon *-*-* 08:15:00"),
              std::string::npos);
    EXPECT_EQ(task.GetTaskTrigger().Value(), WeeklyTrigger());
}

// A failure to read is a failure: a default answer would be written over the real task by
// the next save.
TEST_F(TaskMachine, ReadFailuresAreNeverDefaults)
{
    tasks::ScheduledTask task = ReadyTask();
    EXPECT_FALSE(task.GetTaskTrigger().Ok()) << "missing task";
    EXPECT_FALSE(task.IsTaskEnabled().Ok()) << "missing task";

    ASSERT_TRUE(task.CreateTaskScheduler().Ok());
    // A runner failure and an unexpected exit-1 reply must both come back as failures, never as
    // "not enabled".
    m_runner.Answer(kIsEnabled, platform::TemporaryFailure("systemctl: no such program"));
    EXPECT_FALSE(task.IsTaskEnabled().Ok());
    m_runner.Answer(kIsEnabled, tasks::CommandOutput{1, "Failed to connect to bus\n"});
    EXPECT_FALSE(task.IsTaskEnabled().Ok());
    // Text without the "@" form cannot be parsed and is refused.
    m_runner.Answer(kShowNext, tasks::CommandOutput{0, "Wed 2027-01-13\n"});
    EXPECT_FALSE(task.GetNextRunTime().Ok());

    // A damaged record is reported and left alone, not replaced by the default trigger.
    std::string timer = testsupport::ReadFileText(Unit(tasks::kTimerUnitName));
    // 17 is the length of "MinutesInterval=5"; only the value becomes the unparsable "x".
    timer.replace(timer.find("MinutesInterval=5"), 17, "MinutesInterval=x");
    testsupport::WriteFileText(Unit(tasks::kTimerUnitName), timer);
    EXPECT_FALSE(task.GetTaskTrigger().Ok());
    // Create and the existence check fail too, so the damaged file is left as it was.
    EXPECT_FALSE(task.CreateTaskScheduler().Ok());
    EXPECT_FALSE(task.IsTaskExisting().Ok());
    EXPECT_EQ(testsupport::ReadFileText(Unit(tasks::kTimerUnitName)), timer);

    std::filesystem::remove(Unit(tasks::kServiceUnitName));
    EXPECT_FALSE(task.GetTaskTrigger().Ok()) << "timer without its service";
    // The two spaces after "Error:" are part of the log's marker, and the count test looks for the
    // same text.
    EXPECT_NE(m_log.AllText().find("Error:  "), std::string::npos);
}

TEST_F(TaskMachine, ValuesOutOfRangeAreRefusedBeforeWriting)
{
    // Each entry changes one member of an otherwise valid default trigger, so each refusal comes
    // from that change alone.
    const struct {
        const char* label;
        void (*change)(TaskTrigger&);
    } cases[] = {
        {"negative duration", [](TaskTrigger& t) { t.MinutesDuration = -60; }},
        {"interval 0 with a duration", [](TaskTrigger& t) { t.MinutesInterval = 0; }},
        {"interval not below duration", [](TaskTrigger& t) { t.MinutesInterval = 1440; }},
        {"duration over a day", [](TaskTrigger& t) { t.MinutesDuration = 1500; }},
        {"begin year 0xFFFF", [](TaskTrigger& t) { t.wBeginYear = 0xFFFF; }},
        {"begin 31 February", [](TaskTrigger& t) { t.wBeginMonth = 2; t.wBeginDay = 31; }},
        {"start hour 0xFFFF", [](TaskTrigger& t) { t.wStartHour = 0xFFFF; }},
        {"start minute 60", [](TaskTrigger& t) { t.wStartMinute = 60; }},
        {"end day 0xFFFF", [](TaskTrigger& t) { t.rgFlags = tasks::kTriggerHasEndDate; t.wEndYear = 2027; t.wEndMonth = 2; t.wEndDay = 0xFFFF; }},
        {"end before begin", [](TaskTrigger& t) { t.rgFlags = tasks::kTriggerHasEndDate; t.wEndYear = 2026; t.wEndMonth = 12; t.wEndDay = 31; }},
        {"end date without flag", [](TaskTrigger& t) { t.wEndYear = 2027; t.wEndMonth = 2; t.wEndDay = 1; }},
        {"unknown flag", [](TaskTrigger& t) { t.rgFlags = 8; }},
        {"days interval 0", [](TaskTrigger& t) { t.DaysInterval = 0; }},
        {"weekly without days", [](TaskTrigger& t) { t.TriggerType = TaskTriggerType::Weekly; t.WeeksInterval = 1; }},
        {"monthly without months", [](TaskTrigger& t) { t.TriggerType = TaskTriggerType::MonthlyDate; t.rgfDays = 1; }},
        {"which week 0xFFFF", [](TaskTrigger& t) { t.TriggerType = TaskTriggerType::MonthlyDow; t.wWhichWeek = 0xFFFF; t.rgfDaysOfTheWeek = 1; t.rgfMonths = 1; }},
        {"idle trigger type", [](TaskTrigger& t) { t.TriggerType = static_cast<TaskTriggerType>(5); }},
    };
    tasks::ScheduledTask task = ReadyTask();
    // Each refused save must leave no unit file and no command, which shows the check happens
    // before anything is written.
    for (const auto& c : cases) {
        TaskTrigger trigger = tasks::DefaultTaskTrigger(m_clock.Now());
        c.change(trigger);
        auto saved = task.SetTaskTrigger(trigger);
        EXPECT_FALSE(saved.Ok()) << c.label;
        EXPECT_TRUE(UnitFiles().empty()) << c.label;
        EXPECT_TRUE(m_runner.Take().empty()) << c.label;
    }
    // The error names the member.
    TaskTrigger trigger = tasks::DefaultTaskTrigger(m_clock.Now());
    trigger.MinutesDuration = -1;
    // -1 is the smallest wrong duration; the error text must name the member.
    EXPECT_NE(task.SetTaskTrigger(trigger).Error().text.find("MinutesDuration"), std::string::npos);
}

TEST_F(TaskMachine, UnknownUserIsRefused)
{
    tasks::ScheduledTask task = ReadyTask();
    // An unknown name, an empty one, one carrying a newline that would add a unit line, and one
    // with a space are all refused before writing.
    for (const char* user : {"sorvane-no-such-user", "", "root\nUser=x", "two words"}) {
        m_config.TaskUser = user;
        EXPECT_FALSE(task.CreateTaskScheduler().Ok()) << user;
        EXPECT_TRUE(UnitFiles().empty()) << user;
        EXPECT_TRUE(m_runner.Take().empty()) << user;
    }
}

TEST_F(TaskMachine, OperationsNeedTheSchedulerInitialised)
{
    // Task, not ReadyTask: without init these calls must fail and touch nothing.
    tasks::ScheduledTask task = Task();
    EXPECT_FALSE(task.CreateTaskScheduler().Ok());
    EXPECT_FALSE(task.GetTaskTrigger().Ok());
    EXPECT_FALSE(task.GetLastRunTime().Ok());
    EXPECT_TRUE(UnitFiles().empty());
    EXPECT_TRUE(m_runner.Take().empty());
}

// The console runs as a user who may not write the unit folder (README's service user): the
// task says so before a save, and the save fails as told. An immutable folder stands in for
// that, as the tests run as root.
TEST_F(TaskMachine, UnitFolderTheUserMayNotWriteIsTold)
{
    tasks::ScheduledTask task = ReadyTask();
    // Before locking, the folder is writable and no limit is reported.
    EXPECT_FALSE(task.WriteLimit().has_value());
    // The folder stays immutable while locked lives, to the end of the test.
    const testsupport::ImmutableFile locked(m_root.Path() / "units");
    const auto limit = task.WriteLimit();
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(limit->kind, tasks::TaskWriteLimit::Kind::UserMayNotWrite);
    // The reason joins the user, the folder path and the system's error text.
    EXPECT_EQ(limit->reason, "user '" + CurrentUser() + "' cannot write " + (m_root.Path() / "units").string() +
                                 ": Operation not permitted");
    EXPECT_FALSE(task.SetTaskTrigger(Daily(8, 0)).Ok());
    EXPECT_TRUE(UnitFiles().empty());
}

// A systemd host without the unit folder: no user could write the task there, so it is no
// matter of the console's user. Fault guarded: root was told to start the console as a user
// who may write the folder.
TEST_F(TaskMachine, MissingUnitFolderIsALimitOfTheMachine)
{
    tasks::ScheduledTask task = ReadyTask();
    std::filesystem::remove_all(m_root.Path() / "units");
    const auto limit = task.WriteLimit();
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(limit->kind, tasks::TaskWriteLimit::Kind::NotOnThisMachine);
    // With the folder gone, the reason is the failed access call on it.
    EXPECT_EQ(limit->reason, "access(" + (m_root.Path() / "units").string() + "): No such file or directory");
}

TEST_F(TaskMachine, LogsEntryAndOneErrorLine)
{
    tasks::ScheduledTask task = ReadyTask();
    (void)task.GetTaskTrigger();
    const std::string text = m_log.AllText();
    EXPECT_NE(text.find("GetTaskTrigger"), std::string::npos);
    size_t errors = 0;
    // Searching from at + 1 counts each marker once; exactly one error line is expected for one
    // failed read.
    for (size_t at = text.find("Error:  "); at != std::string::npos; at = text.find("Error:  ", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << text;
}

TEST_F(CronMachine, CronFileForm)
{
    tasks::ScheduledTask task = ReadyTask();
    EXPECT_EQ(m_config.m_taskManager.m_scheduler, TaskSchedulerKind::Cron);
    ASSERT_TRUE(task.SetTaskTrigger(WeeklyTrigger()).Ok());
    EXPECT_TRUE(m_runner.Take().empty()) << "cron needs no command";
    // Fields: minute 15, hour 8, any day of month, any month, weekday 1, the user, an environment
    // setting that marks a scheduled run, then the quoted program.
    const std::string line = "15 8 * * 1 " + CurrentUser() + " SORVANE_SCHEDULED_RUN=1 '/opt/sorvane/sorvane10'\n";
    EXPECT_NE(testsupport::ReadFileText(CronFile()).find(line), std::string::npos);
    struct stat status {};
    ASSERT_EQ(::stat(CronFile().c_str(), &status), 0);
    // The mask keeps the setuid, setgid and sticky bits as well, so none of them may be set.
    EXPECT_EQ(status.st_mode & 07777, 0644u);

    EXPECT_EQ(task.IsTaskEnabled().Value(), true);
    // No runner answer is needed: the cron side computes the next run from the trigger itself,
    // here Monday 2027-01-18 08:15.
    EXPECT_EQ(task.GetNextRunTime().Value(), At(2027, 1, 18, 8, 15));
    ASSERT_TRUE(task.EnableTask(false).Ok());
    // Disabling removes the line from the file, yet the trigger can still be read back.
    EXPECT_EQ(testsupport::ReadFileText(CronFile()).find(line), std::string::npos);
    EXPECT_EQ(task.IsTaskEnabled().Value(), false);
    EXPECT_EQ(task.GetNextRunTime().Value(), std::nullopt);
    EXPECT_EQ(task.GetTaskTrigger().Value(), WeeklyTrigger());

    ASSERT_TRUE(task.DeleteTask().Ok());
    EXPECT_FALSE(std::filesystem::exists(CronFile()));
}

TEST_F(CronMachine, NoSchedulerAtAll)
{
    // With cron.d removed and no run-systemd marker, the machine has neither scheduler.
    std::filesystem::remove(m_root.Path() / "cron.d");
    tasks::ScheduledTask task = Task();
    EXPECT_FALSE(task.InitTaskScheduler().Ok());
    EXPECT_EQ(m_config.m_taskManager.m_scheduler, TaskSchedulerKind::None);
    // A save on such a machine names what was looked for, in the admin log and to its caller.
    const std::string reason = "neither systemd (" + (m_root.Path() / "run-systemd").string() +
                               ") nor a cron folder (" + (m_root.Path() / "cron.d").string() + ") was found";
    // The limit and the failed save carry the same reason, which names both paths looked for.
    const auto limit = task.WriteLimit();
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(limit->kind, tasks::TaskWriteLimit::Kind::NotOnThisMachine);
    EXPECT_EQ(limit->reason, reason);
    const auto saved = task.SetTaskTrigger(Daily(8, 0));
    ASSERT_FALSE(saved.Ok());
    EXPECT_EQ(saved.Error().text, reason);
    EXPECT_NE(m_log.AllText().find("Error:  " + reason), std::string::npos);
}

// The batch run a firing starts: goes ahead on the trigger's days only, records its start as
// the last run, and removes the task once the trigger has no run left.
TEST_F(CronMachine, ScheduledRunHonoursTheTrigger)
{
    // Every 3 days from 2027-01-11 to 2027-01-17 at 12:00 gives runs on the 11th, 14th and 17th
    // only.
    TaskTrigger every3 = Daily(12, 0);
    every3.wBeginDay = 11;
    every3.DaysInterval = 3;
    every3.rgFlags = tasks::kTriggerHasEndDate;
    every3.wEndYear = 2027;
    every3.wEndMonth = 1;
    every3.wEndDay = 17;
    ASSERT_TRUE(ReadyTask().SetTaskTrigger(every3).Ok());

    // Resetting the kind and building a new task without ReadyTask stands for a separate process
    // started by the firing.
    m_config.m_taskManager.m_scheduler = TaskSchedulerKind::None;  // a new process
    tasks::ScheduledTask task = Task();
    m_clock.Set(At(2027, 1, 13, 12, 0));
    // The 13th is not one of the trigger's days, so the run does not go ahead and no last run is
    // recorded.
    EXPECT_EQ(task.BeginScheduledRun().Value(), (tasks::TaskRunDecision{false, false}));
    EXPECT_EQ(task.GetLastRunTime().Value(), std::nullopt);

    m_clock.Set(At(2027, 1, 14, 12, 0) + std::chrono::seconds{30});
    // 30 seconds after 12:00 on the 14th still counts as that firing; the run goes ahead and its
    // start becomes the last run time.
    EXPECT_EQ(task.BeginScheduledRun().Value(), (tasks::TaskRunDecision{true, false}));
    EXPECT_EQ(task.GetLastRunTime().Value(), m_clock.Now());

    m_clock.Set(At(2027, 1, 17, 12, 0) + std::chrono::seconds{30});
    // The 17th is the last day before the end date, so the run goes ahead and the task is reported
    // done.
    EXPECT_EQ(task.BeginScheduledRun().Value(), (tasks::TaskRunDecision{true, true}));
    EXPECT_FALSE(std::filesystem::exists(CronFile())) << "a task that is done deletes itself";
}

}  // namespace
