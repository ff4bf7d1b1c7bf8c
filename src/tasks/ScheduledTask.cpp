/*
 * Keeps one scheduled task, either as a systemd service and timer pair or as one cron file, and
 * reads the definition back from the same file it writes. InitTaskScheduler picks the scheduler
 * and stores the choice in the shared config; file operations fail with a Permanent error while
 * that choice is None. Reads parse the record file (the timer unit or the cron file) into a
 * TaskDefinition. Changes rebuild the definition from the trigger, the config's TaskUser and the
 * running program, rewrite the files and then drive systemctl through the injected command runner.
 * The last run time is kept separately in a registry-style store.
 */
#include "tasks/ScheduledTask.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "platform/DurableFile.h"
#include "platform/FolderAccess.h"
#include "platform/LogLine.h"
#include "platform/SystemRoot.h"
#include "tasks/RunAsAccount.h"
#include "tasks/TaskSchedule.h"

namespace tasks {
namespace {

using platform::PermanentFailure;
using platform::Result;
using platform::TemporaryFailure;
using platform::TimePoint;

// Unit and cron files are read by root-owned daemons; cron refuses files others may write.
constexpr mode_t kTaskFileMode = 0644;
// Key and value under which RecordLastRun stores the last run time and GetLastRunTime reads it
// back.
constexpr const char* kRegistryKey = "SOFTWARE\\DRAVEL\\SORVANE\\V4";
constexpr const char* kLastRunValue = "TaskLastRun";

// Reads /proc/self/exe; any error gives an empty path, which Define then refuses.
std::string RunningProgram()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

// A task file is replaced whole through a temporary file beside it; a failure names the file
// meant, not only the temporary one.
Result<void> WriteTaskFile(const std::filesystem::path& file, std::string_view text)
{
    // Keeps the failure's kind and only replaces its text with one that names the target file.
    auto written = platform::WriteFileAtomically(file, text, kTaskFileMode);
    if (!written)
        return platform::Failure{written.Error().kind, file.string() + " cannot be written: " + written.Error().text};
    return written;
}

std::string Trimmed(const std::string& text)
{
    // Example: for "  enabled\n" the first kept character is at 2 and the last at 8, so substr(2,
    // 7) gives "enabled"; text made only of blanks gives an empty string.
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// "@1765562400" as "systemctl show --timestamp=unix" prints it; empty or "n/a" when the timer
// has no next elapse (it is stopped).
Result<std::optional<TimePoint>> ParseUnixTimestamp(const std::string& text)
{
    // "0" counts like "n/a", as no next elapse. Parsing starts after the first character, which
    // must be '@': "@120" gives 120 seconds after the epoch, while "120" or "@12x" is a Permanent
    // failure.
    if (text.empty() || text == "n/a" || text == "0")
        return std::optional<TimePoint>();
    long long seconds = 0;
    const char* begin = text.data() + 1;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(begin, end, seconds);
    if (text[0] != '@' || parsed.ec != std::errc() || parsed.ptr != end)
        return PermanentFailure("systemctl gave the time '" + text + "'");
    return std::optional<TimePoint>(TimePoint{std::chrono::seconds{seconds}});
}

}  // namespace

TaskPlatform TaskPlatform::System(ICommandRunner& runner)
{
    // The runner is stored as a pointer, so it must outlive every ScheduledTask built from this
    // platform.
    TaskPlatform where;
    where.unitFolder = platform::UnderRoot("/etc/systemd/system");
    where.cronFolder = platform::UnderRoot("/etc/cron.d");
    where.systemdMarker = platform::UnderRoot("/run/systemd/system");
    where.program = RunningProgram();
    where.runner = &runner;
    where.registryFile = platform::RegistryStore::DefaultPath();
    return where;
}

ScheduledTask::ScheduledTask(CMasterConfig& config, const CLogging& log, TaskPlatform where)
    : m_config(config), m_log(log), m_where(std::move(where))
{
    // Every systemctl call and every reading of the time goes through these two pointers, so both
    // must be set.
    INVARIANT(m_where.runner != nullptr && m_where.clock != nullptr);
}

void ScheduledTask::Log(const std::string& line) const
{
    m_log.WriteOldLogEntry(LogLevelNormal, LogKindAdmin, line);
}

// Logs a failure with the "Error:  " prefix and returns the result unchanged, so a return
// statement can be wrapped in it.
Result<void> ScheduledTask::Logged(Result<void> result) const
{
    if (!result)
        Log("Error:  " + result.Error().text);
    return result;
}

// The same logging for results that carry a value.
template <class T>
Result<T> ScheduledTask::Logged(Result<T> result) const
{
    if (!result)
        Log("Error:  " + result.Error().text);
    return result;
}

// InitTaskScheduler found neither scheduler; the console's start-up always asks it first.
std::string ScheduledTask::NoSchedulerText() const
{
    return "neither systemd (" + m_where.systemdMarker.string() + ") nor a cron folder (" +
           m_where.cronFolder.string() + ") was found";
}

Result<void> ScheduledTask::RequireScheduler() const
{
    // None, as InitTaskScheduler leaves it when it found neither scheduler, blocks every operation
    // on the task files.
    if (m_config.m_taskManager.m_scheduler == TaskSchedulerKind::None)
        return PermanentFailure(NoSchedulerText());
    return {};
}

bool ScheduledTask::UsesSystemd() const
{
    return m_config.m_taskManager.m_scheduler == TaskSchedulerKind::Systemd;
}

std::filesystem::path ScheduledTask::TaskFolder() const
{
    return UsesSystemd() ? m_where.unitFolder : m_where.cronFolder;
}

std::filesystem::path ScheduledTask::RecordFile() const
{
    // For systemd the timer unit stands for the whole task; ReadTask and DeleteTask go by whether
    // it exists.
    return TaskFolder() / (UsesSystemd() ? kTimerUnitName : kCronFileName);
}

// Without a scheduler this is a Permanent failure. Otherwise no value means there is no task file,
// and a file that does not parse is Permanent, with its path in the text.
Result<std::optional<TaskDefinition>> ScheduledTask::ReadTask() const
{
    if (auto ok = RequireScheduler(); !ok)
        return ok.Error();
    auto text = platform::ReadFileIfExists(RecordFile());
    if (!text)
        return text.Error();
    // Both units must exist or neither; a timer without its service, or the reverse, is Permanent
    // rather than taken as no task. An error from exists counts as a missing service.
    if (UsesSystemd()) {
        std::error_code error;
        const bool serviceThere = std::filesystem::exists(m_where.unitFolder / kServiceUnitName, error);
        if (text.Value().has_value() != serviceThere)
            return PermanentFailure("the task is incomplete in " + m_where.unitFolder.string() +
                                    ": only one of " + kTimerUnitName + " and " + kServiceUnitName + " exists");
    }
    if (!text.Value())
        return std::optional<TaskDefinition>();
    // The task is read back from the timer or cron text, so what ParseTaskRecord accepts has to
    // match what WriteTask writes.
    auto task = ParseTaskRecord(*text.Value());
    if (!task)
        return PermanentFailure(RecordFile().string() + ": " + task.Error().text);
    return std::optional<TaskDefinition>(std::move(task).Value());
}

// Like ReadTask, but a missing task is a Permanent failure, for the calls that need a task to act
// on.
Result<TaskDefinition> ScheduledTask::ReadExistingTask() const
{
    auto task = ReadTask();
    if (!task)
        return task.Error();
    if (!task.Value())
        return PermanentFailure("the scheduled task does not exist (" + RecordFile().string() + ")");
    return *task.Value();
}

// Builds a definition only from a valid trigger, a valid run-as account from the config and a
// known program path; the enabled flag passes through unchanged.
Result<TaskDefinition> ScheduledTask::Define(const TaskTrigger& trigger, bool enabled) const
{
    if (auto ok = CheckTaskTrigger(trigger); !ok)
        return ok.Error();
    if (auto ok = CheckRunAsAccount(m_config.TaskUser); !ok)
        return ok.Error();
    if (m_where.program.empty())
        return PermanentFailure("the path of the running program is unknown");
    return TaskDefinition{trigger, m_config.TaskUser, m_where.program, enabled};
}

Result<void> ScheduledTask::WriteTask(const TaskDefinition& task) const
{
    // Cron needs only its one file, and no command is run after it.
    if (!UsesSystemd()) {
        auto text = CronFileText(task);
        if (!text)
            return text.Error();
        return WriteTaskFile(RecordFile(), text.Value());
    }
    auto service = ServiceUnitText(task);
    if (!service)
        return service.Error();
    // The service first: a timer is never left pointing at a unit that does not exist.
    if (auto ok = WriteTaskFile(m_where.unitFolder / kServiceUnitName, service.Value()); !ok)
        return ok;
    if (auto ok = WriteTaskFile(RecordFile(), TimerUnitText(task)); !ok)
        return ok;
    // daemon-reload makes systemd read the rewritten units before any enable or restart that
    // follows.
    return Systemctl({"systemctl", "daemon-reload"});
}

Result<void> ScheduledTask::Systemctl(const std::vector<std::string>& arguments) const
{
    auto run = m_where.runner->Run(arguments);
    if (!run)
        return run.Error();
    // A non-zero exit becomes a Temporary failure with systemctl's trimmed output, such as
    // "systemctl daemon-reload ended with 1: <output>".
    if (run.Value().exitCode != 0)
        return TemporaryFailure(CommandText(arguments) + " ended with " + std::to_string(run.Value().exitCode) +
                                ": " + Trimmed(run.Value().output));
    return {};
}

Result<void> ScheduledTask::SwitchTimer(bool enable) const
{
    // --now also starts or stops the timer when it is enabled or disabled.
    return Systemctl({"systemctl", enable ? "enable" : "disable", "--now", kTimerUnitName});
}

Result<void> ScheduledTask::Create(const TaskTrigger& trigger)
{
    auto task = Define(trigger, true);
    if (!task)
        return task.Error();
    if (auto ok = WriteTask(task.Value()); !ok)
        return ok;
    // Only systemd needs the timer switched on; for cron, no command is run after the file is
    // written.
    return UsesSystemd() ? SwitchTimer(true) : Result<void>();
}

Result<void> ScheduledTask::InitTaskScheduler()
{
    Log("InitTaskScheduler");
    // Reset first so that a failed search leaves None behind. systemd wins when both are present,
    // and an error while checking counts as absent.
    m_config.m_taskManager.m_scheduler = TaskSchedulerKind::None;
    std::error_code error;
    if (std::filesystem::is_directory(m_where.systemdMarker, error))
        m_config.m_taskManager.m_scheduler = TaskSchedulerKind::Systemd;
    else if (std::filesystem::is_directory(m_where.cronFolder, error))
        m_config.m_taskManager.m_scheduler = TaskSchedulerKind::Cron;
    else
        return Logged(Result<void>(PermanentFailure(NoSchedulerText())));
    return {};
}

Result<void> ScheduledTask::Save(const std::optional<TaskTrigger>& trigger)
{
    // A missing task is created enabled, with the given trigger or the default one from now. An
    // existing task keeps its enabled state and, without a new trigger, its own trigger; the
    // account and program are taken afresh from the config and the running process.
    auto existing = ReadTask();
    if (!existing)
        return existing.Error();
    if (!existing.Value())
        return Create(trigger.value_or(DefaultTaskTrigger(m_where.clock->Now())));
    auto task = Define(trigger.value_or(existing.Value()->trigger), existing.Value()->enabled);
    if (!task)
        return task.Error();
    if (auto ok = WriteTask(task.Value()); !ok)
        return ok;
    // A running timer takes a changed calendar only when restarted; a stopped one stays so.
    return UsesSystemd() ? Systemctl({"systemctl", "try-restart", kTimerUnitName}) : Result<void>();
}

Result<void> ScheduledTask::CreateTaskScheduler()
{
    Log("CreateTaskScheduler");
    // With no trigger, Save creates the default task when none exists, or otherwise rewrites the
    // existing one with only its account and program refreshed.
    return Logged(Save(std::nullopt));
}

// Gives whether the record file exists, without logging; read failures pass through.
Result<bool> ScheduledTask::TaskExists() const
{
    auto task = ReadTask();
    if (!task)
        return task.Error();
    return task.Value().has_value();
}

Result<void> ScheduledTask::IsTaskExisting()
{
    Log("IsTaskExisting");
    // A task that cannot be read is an error, not a reason to write a new one over it; only a
    // missing task is created.
    auto existing = ReadTask();
    if (!existing)
        return Logged(Result<void>(existing.Error()));
    if (existing.Value())
        return {};
    return CreateTaskScheduler();
}

Result<TaskTrigger> ScheduledTask::GetTaskTrigger()
{
    Log("GetTaskTrigger");
    auto task = ReadExistingTask();
    if (!task)
        return Logged(Result<TaskTrigger>(task.Error()));
    return task.Value().trigger;
}

Result<void> ScheduledTask::SetTaskTrigger(const TaskTrigger& trigger)
{
    Log("SetTaskTrigger");
    // An invalid trigger is rejected before any file is read; Define checks it again inside Save.
    if (auto ok = CheckTaskTrigger(trigger); !ok)
        return Logged(ok);
    return Logged(Save(trigger));
}

Result<bool> ScheduledTask::IsTaskEnabled()
{
    Log("IsTaskEnabled");
    auto task = ReadExistingTask();
    if (!task)
        return Logged(Result<bool>(task.Error()));
    // For cron the enabled flag from the record is the answer; systemctl is asked only for
    // systemd.
    if (!UsesSystemd())
        return task.Value().enabled;
    const std::vector<std::string> command{"systemctl", "is-enabled", kTimerUnitName};
    auto run = m_where.runner->Run(command);
    if (!run)
        return Logged(Result<bool>(run.Error()));
    // "is-enabled" ends with 1 for "disabled" too, so the text decides.
    const std::string state = Trimmed(run.Value().output);
    if (state == "enabled")
        return true;
    if (state == "disabled")
        return false;
    // Any other answer, such as "masked" or "static", is reported as a Temporary failure rather
    // than read as either state.
    return Logged(Result<bool>(TemporaryFailure(CommandText(command) + " answered '" + state + "'")));
}

Result<void> ScheduledTask::EnableTask(bool enable)
{
    Log("EnableTask " + std::to_string(enable ? 1 : 0));
    auto existing = ReadExistingTask();
    if (!existing)
        return Logged(Result<void>(existing.Error()));
    // The definition is rebuilt with the new flag so the file records it; for systemd the timer is
    // then switched to match.
    auto task = Define(existing.Value().trigger, enable);
    if (!task)
        return Logged(Result<void>(task.Error()));
    if (auto ok = WriteTask(task.Value()); !ok)
        return Logged(ok);
    return Logged(UsesSystemd() ? SwitchTimer(enable) : Result<void>());
}

Result<std::optional<TimePoint>> ScheduledTask::TimerNextElapse() const
{
    const std::vector<std::string> command{"systemctl", "show",           "--timestamp=unix",
                                           "--property=NextElapseUSecRealtime", "--value", kTimerUnitName};
    auto run = m_where.runner->Run(command);
    if (!run)
        return run.Error();
    if (run.Value().exitCode != 0)
        return TemporaryFailure(CommandText(command) + " ended with " + std::to_string(run.Value().exitCode));
    // A timer with no next elapse gives no time, not a failure.
    return ParseUnixTimestamp(Trimmed(run.Value().output));
}

Result<std::optional<TimePoint>> ScheduledTask::GetNextRunTime()
{
    Log("GetNextRunTime");
    using Next = Result<std::optional<TimePoint>>;
    auto task = ReadExistingTask();
    if (!task)
        return Logged(Next(task.Error()));
    // The timer may fire on days the trigger skips; the next run is the trigger's first run
    // from the timer's next firing on.
    TimePoint from = m_where.clock->Now();
    // For systemd the timer decides, and no next elapse means no next run. For cron the record's
    // flag decides, and the search starts from now.
    if (UsesSystemd()) {
        auto elapse = TimerNextElapse();
        if (!elapse)
            return Logged(Next(elapse.Error()));
        if (!elapse.Value())
            return std::optional<TimePoint>();
        from = *elapse.Value();
    } else if (!task.Value().enabled) {
        return std::optional<TimePoint>();
    }
    // Only the first run time from `from` on is asked for; a trigger with none left gives no time.
    const auto next = RunTimesFrom(task.Value().trigger, from, 1);
    return next.empty() ? std::optional<TimePoint>() : std::optional<TimePoint>(next.front());
}

Result<std::optional<TimePoint>> ScheduledTask::GetLastRunTime()
{
    Log("GetLastRunTime");
    using Last = Result<std::optional<TimePoint>>;
    if (auto ok = RequireScheduler(); !ok)
        return Logged(Last(ok.Error()));
    // The value is in the registry-style store, not in the task files; an absent value gives no
    // time.
    auto value = platform::RegistryStore(m_where.registryFile).ReadValue(kRegistryKey, kLastRunValue);
    if (!value)
        return Logged(Last(value.Error()));
    if (!value.Value())
        return std::optional<TimePoint>();
    const auto* date = std::get_if<platform::OleDateTime>(&*value.Value());
    // A value of another type, or a date that cannot be turned into calendar fields, is a
    // Permanent failure.
    const std::optional<std::tm> local = date != nullptr ? date->ToTm() : std::nullopt;
    if (!local)
        return Logged(Last(PermanentFailure(std::string("registry value ") + kLastRunValue + " is not a date")));
    // std::tm counts years from 1900 and months from 0, so both are shifted back before the local
    // time is built.
    return std::optional<TimePoint>(platform::MakeLocalTime(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                                                            local->tm_hour, local->tm_min, local->tm_sec));
}

// Stores the time as an OLE date under the same key and value that GetLastRunTime reads.
Result<void> ScheduledTask::RecordLastRun(TimePoint when) const
{
    return platform::RegistryStore(m_where.registryFile)
        .WriteValue(kRegistryKey, kLastRunValue, platform::OleDateTime::FromLocalTime(when));
}

Result<std::string> ScheduledTask::GetRunAsAccount()
{
    Log("GetRunAsAccount");
    auto task = ReadExistingTask();
    if (!task)
        return Logged(Result<std::string>(task.Error()));
    return task.Value().account;
}

Result<void> ScheduledTask::DeleteTask()
{
    Log("DeleteTask");
    if (auto ok = RequireScheduler(); !ok)
        return Logged(ok);
    std::error_code error;
    // The timer is disabled and stopped only when its file exists; without that file there is
    // nothing for systemctl to disable.
    if (UsesSystemd() && std::filesystem::exists(RecordFile(), error))
        if (auto ok = SwitchTimer(false); !ok)
            return Logged(ok);
    const std::filesystem::path folder = TaskFolder();
    const std::vector<std::string> names = UsesSystemd() ? std::vector<std::string>{kTimerUnitName, kServiceUnitName}
                                                         : std::vector<std::string>{kCronFileName};
    for (const std::string& name : names)
        if (!std::filesystem::remove(folder / name, error) && error)
            return Logged(Result<void>(platform::IoFailure("unlink", folder / name, error.value())));
    // The directory is synced so that the removals are on disk before systemd reloads.
    if (auto ok = platform::SyncDirectory(folder); !ok)
        return Logged(ok);
    return Logged(UsesSystemd() ? Systemctl({"systemctl", "daemon-reload"}) : Result<void>());
}

std::optional<TaskWriteLimit> ScheduledTask::WriteLimit() const
{
    if (m_config.m_taskManager.m_scheduler == TaskSchedulerKind::None)
        return TaskWriteLimit{TaskWriteLimit::Kind::NotOnThisMachine, NoSchedulerText()};
    // The kernel decides for the effective user, as it does when the task's files are
    // created: mode bits, access lists, a read-only mount.
    const std::filesystem::path folder = TaskFolder();
    // AT_EACCESS checks with the effective user and groups. Both write and search rights on the
    // folder are needed to create files in it.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return std::nullopt;
    const int error = errno;
    // Errors other than a denied permission, such as a missing folder, mean no task can be kept
    // here at all; EACCES and EPERM only mean this user may not write.
    if (error != EACCES && error != EPERM)
        return TaskWriteLimit{TaskWriteLimit::Kind::NotOnThisMachine, platform::IoFailure("access", folder, error).text};
    return TaskWriteLimit{TaskWriteLimit::Kind::UserMayNotWrite, "user '" + platform::UserNameOf(::geteuid()) +
                                                                     "' cannot write " + folder.string() + ": " +
                                                                     std::strerror(error)};
}

Result<TaskRunDecision> ScheduledTask::BeginScheduledRun()
{
    Log("BeginScheduledRun");
    // A scheduled run may start in a process where no scheduler has been chosen yet, so it is
    // detected here first.
    if (m_config.m_taskManager.m_scheduler == TaskSchedulerKind::None)
        if (auto ok = InitTaskScheduler(); !ok)
            return ok.Error();  // logged by InitTaskScheduler
    auto task = ReadExistingTask();
    if (!task)
        return Logged(Result<TaskRunDecision>(task.Error()));
    const TimePoint now = m_where.clock->Now();
    const TaskRunDecision decision = DecideScheduledRun(task.Value().trigger, now);
    // The last run is recorded before the task may be deleted below; a failure to record it is
    // only logged and does not stop the run.
    if (decision.due)
        if (auto ok = RecordLastRun(now); !ok)
            Log("Error:  the last run could not be recorded: " + ok.Error().text);
    // A trigger with no further run removes the task files; the decision is still returned when
    // that removal succeeds.
    if (decision.finished) {
        Log("The trigger has no further run: the scheduled task is removed");
        if (auto ok = DeleteTask(); !ok)
            return ok.Error();  // logged by DeleteTask
    }
    return decision;
}

}  // namespace tasks
