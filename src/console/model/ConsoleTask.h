// ConsoleTask: how the console's pages reach the scheduled task: where it lives, the runner of
// the system commands it needs, the configuration and the admin log. Each call opens a fresh
// tasks::ScheduledTask over them (the scheduler found at start-up is kept in the
// configuration). Move-only; main (UI) thread only.
#pragma once

#include <memory>

#include "tasks/ScheduledTask.h"

namespace console {

class ConsoleTask {
public:
    // `where.runner` must outlive this object unless it is `ownedRunner`.
    ConsoleTask(CMasterConfig& config, const CLogging& log, tasks::TaskPlatform where,
                std::unique_ptr<tasks::ICommandRunner> ownedRunner = nullptr);
    // The task on this machine, below the system root.
    static ConsoleTask System(CMasterConfig& config, const CLogging& log);

    tasks::ScheduledTask Open() const { return tasks::ScheduledTask(m_config, m_log, m_where); }
    const platform::IClock& Clock() const { return *m_where.clock; }
    CMasterConfig& Config() const { return m_config; }
    const CLogging& Log() const { return m_log; }

private:
    CMasterConfig& m_config;
    const CLogging& m_log;
    std::unique_ptr<tasks::ICommandRunner> m_runner;
    tasks::TaskPlatform m_where;
};

// A run time as the task pages show it ("%d.%m.%Y %H:%M:%S"); `none` when there is none or it
// could not be read.
std::string RunTimeText(const platform::Result<std::optional<platform::TimePoint>>& time, const std::string& none);

}  // namespace console
