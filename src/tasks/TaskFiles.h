// The files that make up the scheduled task, as pure text functions: the systemd service and
// timer units, and the cron.d file used where the machine has no systemd. Any thread.
//
// The timer unit and the cron file also keep the task's own record (the trigger members, the
// run-as account, the program and, in the cron file, the enabled state) in a block systemd and
// cron ignore, so the task reads back exactly what was written: a calendar line alone would
// lose the begin date and the "every N days" of the trigger.
#pragma once

#include <string>

#include "platform/Result.h"
#include "tasks/TaskTrigger.h"

namespace tasks {

inline constexpr const char* kTaskName = "Telmora Sorvane 10 Scheduler Task";
inline constexpr const char* kTaskComment = "This scheduled task starts Telmora Sorvane 10 without parameters.";
inline constexpr const char* kServiceUnitName = "sorvane10.service";
inline constexpr const char* kTimerUnitName = "sorvane10.timer";
// cron skips files in /etc/cron.d whose names contain a dot.
inline constexpr const char* kCronFileName = "sorvane10";
// Set in the environment of a run the task starts, so the batch run knows to check the trigger.
inline constexpr const char* kScheduledRunVariable = "SORVANE_SCHEDULED_RUN";

struct TaskDefinition {
    TaskTrigger trigger;
    std::string account;  // run-as user name, checked by CheckRunAsAccount
    std::string program;  // absolute path of the executable
    bool enabled = true;  // kept in the cron file only; systemd keeps the timer's state itself

    bool operator==(const TaskDefinition&) const = default;
};

// Failures (Permanent): a program path that is not absolute or holds control characters.
[[nodiscard]] platform::Result<std::string> ServiceUnitText(const TaskDefinition& task);
std::string TimerUnitText(const TaskDefinition& task);
[[nodiscard]] platform::Result<std::string> CronFileText(const TaskDefinition& task);

// The task's record from the text of a timer unit or a cron file that these functions wrote;
// Permanent failure when the record is missing or damaged.
[[nodiscard]] platform::Result<TaskDefinition> ParseTaskRecord(const std::string& text);

}  // namespace tasks
