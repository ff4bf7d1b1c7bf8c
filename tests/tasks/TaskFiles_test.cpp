/*
 * Checks the text the task code writes for one scheduled task: the systemd timer and service units
 * and the cron file. Both the timer unit and the cron file carry a record of the definition, which
 * ParseTaskRecord reads back. Every test builds the same kind of definition, a daily 22:00 trigger
 * repeating every 30 minutes for 240 minutes with an end date. They check that the record survives
 * both forms, that damaged records and unusable program paths are refused, that cron lines quote
 * the path, and that systemd-analyze verify accepts the units.
 */
#include "tasks/TaskFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>


#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"
#include "tasks/TaskTestSupport.h"

namespace {

using namespace taskstest;
using tasks::TaskDefinition;

// rgFlags is assigned, not or-ed, so the trigger carries only the end-date flag, and the end year,
// month and day become part of what must read back equal.
TaskDefinition Definition(std::string program)
{
    TaskTrigger trigger = Daily(22, 0, 240, 30);
    trigger.rgFlags = tasks::kTriggerHasEndDate;
    trigger.wEndYear = 2027;
    trigger.wEndMonth = 6;
    trigger.wEndDay = 30;
    return TaskDefinition{trigger, CurrentUser(), std::move(program), true};
}

TEST(TaskFiles, RecordReadsBackFromTimerAndCronFile)
{
    TaskDefinition task = Definition("/opt/sorvane/sorvane10");
    auto fromTimer = tasks::ParseTaskRecord(tasks::TimerUnitText(task));
    ASSERT_TRUE(fromTimer.Ok()) << fromTimer.Error().text;
    EXPECT_EQ(fromTimer.Value(), task);

    // The cron file is still written for a disabled task, and its record must bring back
    // enabled=false as well.
    task.enabled = false;
    auto cron = tasks::CronFileText(task);
    ASSERT_TRUE(cron.Ok());
    auto fromCron = tasks::ParseTaskRecord(cron.Value());
    ASSERT_TRUE(fromCron.Ok()) << fromCron.Error().text;
    EXPECT_EQ(fromCron.Value(), task);
}

// Only the first occurrence of `from` is replaced, and `from` must occur: with find giving npos,
// std::string::replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(TaskFiles, DamagedRecordIsRefused)
{
    const std::string timer = tasks::TimerUnitText(Definition("/opt/sorvane/sorvane10"));
    // Each case breaks the valid timer text in one way: cutting at "[X-Sorvane-Task]" drops the
    // whole record section, and the others remove one member, put 65535 into an hour or put a word
    // where a number belongs.
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"no record", timer.substr(0, timer.find("[X-Sorvane-Task]"))},
        {"member missing", Replaced(timer, "MinutesInterval=30\n", "")},
        {"member out of range", Replaced(timer, "wStartHour=22", "wStartHour=65535")},
        {"not a number", Replaced(timer, "rgFlags=1", "rgFlags=one")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(tasks::ParseTaskRecord(c.text).Ok()) << c.label;
}

TEST(TaskFiles, CronFileHoldsScheduleLinesWhileEnabled)
{
    // Cron turns an unescaped '%' into a newline, so the expected command writes it as \%, and the
    // apostrophe closes the single quotes, is written as \' and reopens them.
    TaskDefinition task = Definition("/opt/Telmora Sorvane/50% it's/sorvane10");
    auto text = tasks::CronFileText(task);
    ASSERT_TRUE(text.Ok());
    // 240 minutes from 22:00 every 30 minutes gives runs from 22:00 to 01:30 (02:00, the window
    // end, is not a run), so the window splits at midnight into two schedule lines with the same
    // command.
    const std::string command = " " + CurrentUser() + " SORVANE_SCHEDULED_RUN=1 '/opt/Telmora Sorvane/50\\% it'\\''s/sorvane10'\n";
    EXPECT_NE(text.Value().find("\nSHELL=/bin/sh\n0,30 22,23 * * *" + command + "0,30 0,1 * * *" + command),
              std::string::npos)
        << text.Value();
    // Disabling removes the command lines while CronFileText still produces a file.
    task.enabled = false;
    EXPECT_EQ(tasks::CronFileText(task).Value().find(command), std::string::npos);
}

TEST(TaskFiles, ProgramPathMustBeAbsoluteAndPrintable)
{
    // Refused: a relative name, an empty path, a newline that would begin a further cron line with
    // its own schedule and user, and a tab; both the service unit and the cron file check the
    // path.
    for (const char* program : {"sorvane10", "", "/opt/sorvane\n* * * * * root rm", "/opt/a\tb"}) {
        EXPECT_FALSE(tasks::ServiceUnitText(Definition(program)).Ok()) << program;
        EXPECT_FALSE(tasks::CronFileText(Definition(program)).Ok()) << program;
    }
}

// systemd itself reads the units: the program path with blanks, '%' and '$' must reach
// ExecStart intact (verify checks that it names an executable), and the record section must
// not disturb the timer.
TEST(TaskFiles, SystemdAcceptsTheUnits)
{
    testsupport::TempDir folder;
    const std::filesystem::path programFolder = folder.Path() / "Telmora Sorvane 50% $HOME";
    std::filesystem::create_directories(programFolder);
    const std::filesystem::path program = programFolder / "sorvane10";
    testsupport::WriteFileText(program, "#!/bin/sh\nexit 0\n");
    // verify checks that ExecStart names an executable, so the script needs its execute bits.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

    const TaskDefinition task = Definition(program.string());
    auto service = tasks::ServiceUnitText(task);
    ASSERT_TRUE(service.Ok());
    testsupport::WriteFileText(folder.Path() / tasks::kServiceUnitName, service.Value());
    testsupport::WriteFileText(folder.Path() / tasks::kTimerUnitName, tasks::TimerUnitText(task));
    const tasks::CommandOutput out = SystemdAnalyze(
        {"verify", (folder.Path() / tasks::kTimerUnitName).string(), (folder.Path() / tasks::kServiceUnitName).string()});
    // Exit code 0 alone would let warnings through; the empty output means verify printed none.
    EXPECT_EQ(out.exitCode, 0) << out.output;
    EXPECT_EQ(out.output, "") << service.Value();
}

}  // namespace
