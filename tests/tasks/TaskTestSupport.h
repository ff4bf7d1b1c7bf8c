// What the scheduled-task tests share: triggers built in one line, local times, the name of
// the user running the tests, a machine in a folder, and systemd-analyze run through the
// program's own command runner.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tasks/CommandRunner.h"
#include "tasks/ScheduledTask.h"
#include "tasks/TaskTrigger.h"

namespace taskstest {

using platform::TimePoint;
using tasks::TaskTrigger;
using tasks::TaskTriggerType;

inline TimePoint At(int year, int month, int day, int hour, int minute)
{
    return platform::MakeLocalTime(year, month, day, hour, minute);
}

// A daily trigger from 2027-01-01 at `hour`:`minute`, repeating every `interval` minutes for
// `duration` minutes (0 and 0: once a day).
inline TaskTrigger Daily(int hour, int minute, int duration = 0, int interval = 0)
{
    TaskTrigger t;
    t.wBeginYear = 2027;
    t.wBeginMonth = 1;
    t.wBeginDay = 1;
    t.wStartHour = hour;
    t.wStartMinute = minute;
    t.MinutesDuration = duration;
    t.MinutesInterval = interval;
    t.TriggerType = TaskTriggerType::Daily;
    t.DaysInterval = 1;
    return t;
}

inline std::string CurrentUser()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? entry->pw_name : "";
}

// The task's places on a machine in the folder `root`: "units", "cron.d" and "run-systemd"
// (which says that systemd runs once the test creates it), the program
// /opt/sorvane/sorvane10. The caller sets the runner.
inline tasks::TaskPlatform MachineIn(const std::filesystem::path& root,
                                     const platform::IClock& clock = platform::DefaultClock())
{
    tasks::TaskPlatform where;
    where.unitFolder = root / "units";
    where.cronFolder = root / "cron.d";
    where.systemdMarker = root / "run-systemd";
    where.program = "/opt/sorvane/sorvane10";
    where.clock = &clock;
    where.registryFile = root / "registry.ini";
    return where;
}

inline std::string FormatTime(TimePoint when)
{
    return platform::FormatLocalTime(when, "%Y-%m-%d %H:%M");
}

// Runs systemd-analyze; the tool comes with the systemd package that scripts/install-deps
// installs, so a missing tool fails the test.
inline tasks::CommandOutput SystemdAnalyze(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"systemd-analyze"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    tasks::ProcessCommandRunner runner;
    auto run = runner.Run(command);
    EXPECT_TRUE(run.Ok()) << (run.Ok() ? "" : run.Error().text);
    return run.Ok() ? run.Value() : tasks::CommandOutput{-1, ""};
}

}  // namespace taskstest
