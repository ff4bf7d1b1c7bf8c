/*
 * Builds ConsoleTask objects and run-time texts. The constructor points the platform's runner at
 * the owned runner when there is one. System creates a process runner for it. RunTimeText formats
 * a task's run time or falls back to `none`.
 */
#include "console/model/ConsoleTask.h"

namespace console {

ConsoleTask::ConsoleTask(CMasterConfig& config, const CLogging& log, tasks::TaskPlatform where,
                         std::unique_ptr<tasks::ICommandRunner> ownedRunner)
    : m_config(config), m_log(log), m_runner(std::move(ownedRunner)), m_where(std::move(where))
{
    // Without an owned runner, `where.runner` stays as it was passed in.
    if (m_runner)
        m_where.runner = m_runner.get();
}

ConsoleTask ConsoleTask::System(CMasterConfig& config, const CLogging& log)
{
    auto runner = std::make_unique<tasks::ProcessCommandRunner>();
    tasks::TaskPlatform where = tasks::TaskPlatform::System(*runner);
    return ConsoleTask(config, log, std::move(where), std::move(runner));
}

std::string RunTimeText(const platform::Result<std::optional<platform::TimePoint>>& time, const std::string& none)
{
    // A failed read and a read that found no time both give `none`.
    if (!time || !time.Value())
        return none;
    return platform::FormatLocalTime(*time.Value(), "%d.%m.%Y %H:%M:%S");
}

}  // namespace console
