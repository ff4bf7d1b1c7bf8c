// ScheduledTask: the program's one scheduled task, which starts a batch run without arguments.
// On a machine with systemd it is the pair "sorvane10.service" (one-shot, run as the task's
// account) and "sorvane10.timer" (the trigger's calendar), written atomically into the unit
// folder and switched with "systemctl enable --now" / "disable --now"; without systemd it is a
// file in the cron.d folder with the same schedule. It works on the configuration's
// CTaskManager record (which scheduler InitTaskScheduler found) and reads the run-as account
// from TaskUser; TaskPassword is read with the configuration and ignored, no password is
// needed.
//
// Every operation writes its name into the admin log, then one "Error:  ..." line for the
// failure it returns; callers show or ignore the failure but do not log it again. Everything
// except InitTaskScheduler needs a successful InitTaskScheduler first. A task is always created
// whole (program, schedule and account); every value is checked before anything is written,
// and a task that cannot be read is reported as a failure, never as a default.
// Main thread only. Folders, the command runner and the clock are injected.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "platform/Result.h"
#include "tasks/CommandRunner.h"
#include "tasks/TaskFiles.h"
#include "tasks/TaskRunDue.h"
#include "tasks/TaskTrigger.h"

namespace tasks {

// What the console's tasks pane shows after a successful SetTaskTrigger.
inline constexpr const char* kTaskSavedText = "Task successfully saved";

// Where the task lives and what runs commands; the defaults are the real system below the
// system root.
struct TaskPlatform {
    std::filesystem::path unitFolder;     // "<root>/etc/systemd/system"
    std::filesystem::path cronFolder;     // "<root>/etc/cron.d"
    std::filesystem::path systemdMarker;  // "<root>/run/systemd/system": exists while systemd runs
    std::string program;                  // the running executable (/proc/self/exe)
    ICommandRunner* runner = nullptr;     // required
    const platform::IClock* clock = &platform::DefaultClock();
    std::filesystem::path registryFile;   // the registry store that keeps the last run

    static TaskPlatform System(ICommandRunner& runner);
};

// What keeps this process from writing the task: the machine offers no scheduler, or this
// process's user may not create files in the scheduler's folder.
struct TaskWriteLimit {
    // NotOnThisMachine: no scheduler, or a task folder that no user could write (missing,
    // read-only); UserMayNotWrite: this user lacks the right another user has.
    enum class Kind { NotOnThisMachine, UserMayNotWrite };
    Kind kind;
    std::string reason;  // names the folders looked for, or the folder, the user and the error
};

class ScheduledTask {
public:
    ScheduledTask(CMasterConfig& config, const CLogging& log, TaskPlatform where);

    // Finds the scheduler: systemd when it runs, else cron when its folder exists.
    [[nodiscard]] platform::Result<void> InitTaskScheduler();
    // Creates the task whole with the default trigger, enabled; an existing task keeps its
    // trigger and enabled state and gets the program and account anew.
    [[nodiscard]] platform::Result<void> CreateTaskScheduler();
    // Whether the task exists; creates nothing.
    [[nodiscard]] platform::Result<bool> TaskExists() const;
    // Ok when the task exists or was created now.
    [[nodiscard]] platform::Result<void> IsTaskExisting();
    [[nodiscard]] platform::Result<TaskTrigger> GetTaskTrigger();
    // Replaces the trigger (and the account with TaskUser); a missing task is created whole.
    [[nodiscard]] platform::Result<void> SetTaskTrigger(const TaskTrigger& trigger);
    [[nodiscard]] platform::Result<bool> IsTaskEnabled();
    [[nodiscard]] platform::Result<void> EnableTask(bool enable);
    // nullopt when there is none (a disabled task, a trigger past its end).
    [[nodiscard]] platform::Result<std::optional<platform::TimePoint>> GetNextRunTime();
    // The start of the last batch run the task started; nullopt when it never ran.
    [[nodiscard]] platform::Result<std::optional<platform::TimePoint>> GetLastRunTime();
    [[nodiscard]] platform::Result<std::string> GetRunAsAccount();
    // Stops and removes the task; Ok when there was none.
    [[nodiscard]] platform::Result<void> DeleteTask();
    // Why this process cannot write the task, nullopt when it can. Writes and logs nothing, so
    // a page may ask each time it is shown.
    std::optional<TaskWriteLimit> WriteLimit() const;

    // At the start of a batch run the task started: whether the trigger has a run now. A due
    // run is recorded as the last run; when the trigger has no run after it the task is
    // removed, as a task that deletes itself when done.
    [[nodiscard]] platform::Result<TaskRunDecision> BeginScheduledRun();

private:
    platform::Result<void> Logged(platform::Result<void> result) const;
    template <class T>
    platform::Result<T> Logged(platform::Result<T> result) const;
    void Log(const std::string& line) const;

    platform::Result<void> RequireScheduler() const;
    bool UsesSystemd() const;
    std::string NoSchedulerText() const;
    // The folder the scheduler found keeps the task's files in.
    std::filesystem::path TaskFolder() const;
    std::filesystem::path RecordFile() const;
    platform::Result<std::optional<TaskDefinition>> ReadTask() const;
    platform::Result<TaskDefinition> ReadExistingTask() const;
    platform::Result<TaskDefinition> Define(const TaskTrigger& trigger, bool enabled) const;
    platform::Result<void> WriteTask(const TaskDefinition& task) const;
    platform::Result<void> Create(const TaskTrigger& trigger);
    // Creates the task with `trigger` (the default when none), or rewrites the existing one
    // with it (its own when none), keeping its enabled state.
    platform::Result<void> Save(const std::optional<TaskTrigger>& trigger);
    platform::Result<void> Systemctl(const std::vector<std::string>& arguments) const;
    platform::Result<void> SwitchTimer(bool enable) const;
    platform::Result<std::optional<platform::TimePoint>> TimerNextElapse() const;
    platform::Result<void> RecordLastRun(platform::TimePoint when) const;

    CMasterConfig& m_config;
    const CLogging& m_log;
    TaskPlatform m_where;
};

}  // namespace tasks
