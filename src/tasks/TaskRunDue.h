// The due check of a batch run that the scheduled task started: the timer or cron line fires
// on every day the trigger might run, and this decides from the trigger itself whether a run
// is due now (begin and end dates, every N days or weeks, disabled trigger) and whether the
// trigger has any run left. Pure; any thread.
#pragma once

#include <chrono>

#include "platform/Clock.h"
#include "tasks/TaskTrigger.h"

namespace tasks {

struct TaskRunDecision {
    bool due = false;       // a run time of the trigger lies within the window around now
    bool finished = false;  // the trigger has no run after now (and is not merely disabled)

    bool operator==(const TaskRunDecision&) const = default;
};

// How far a firing may lie after the run time it belongs to: the timer's accuracy and a start
// that was slow (a busy machine, cron's minute granularity).
std::chrono::seconds DueWindow(const TaskTrigger& trigger);

TaskRunDecision DecideScheduledRun(const TaskTrigger& trigger, platform::TimePoint now);

// True when this process was started by the scheduled task (its unit or cron line sets the
// variable kScheduledRunVariable).
bool IsScheduledRun();

}  // namespace tasks
