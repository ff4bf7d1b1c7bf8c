#include "tasks/TaskRunDue.h"

#include <cstdlib>
#include <string_view>

#include "tasks/TaskFiles.h"
#include "tasks/TaskSchedule.h"

namespace tasks {

// A firing never comes before its run time, but the clock of a cron run may be a little ahead
// of the second the line matched.
constexpr std::chrono::seconds kEarlyTolerance{60};
constexpr std::chrono::seconds kSlowStart{5 * 60};

std::chrono::seconds DueWindow(const TaskTrigger& trigger)
{
    return TimerAccuracy(trigger) + kSlowStart;
}

TaskRunDecision DecideScheduledRun(const TaskTrigger& trigger, platform::TimePoint now)
{
    TaskRunDecision decision;
    const auto first = RunTimesFrom(trigger, now - DueWindow(trigger), 1);
    decision.due = !first.empty() && first.front() <= now + kEarlyTolerance;
    decision.finished = (trigger.rgFlags & kTriggerDisabled) == 0 &&
                        RunTimesFrom(trigger, now + kEarlyTolerance + std::chrono::seconds{1}, 1).empty();
    return decision;
}

bool IsScheduledRun()
{
    const char* value = std::getenv(kScheduledRunVariable);
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace tasks
