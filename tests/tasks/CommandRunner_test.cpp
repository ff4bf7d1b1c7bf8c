#include "tasks/CommandRunner.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessCommandRunner, GivesExitCodeAndBothOutputs)
{
    tasks::ProcessCommandRunner runner;
    auto run = runner.Run({"sh", "-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(run.Ok()) << run.Error().text;
    EXPECT_EQ(run.Value().exitCode, 3);
    EXPECT_EQ(run.Value().output, "out\nerr\n");
}

// A command that outlasts the deadline is stopped there: waited for, it would end well (exit 0).
TEST(ProcessCommandRunner, FailsForMissingProgramAndStopsAHang)
{
    tasks::ProcessCommandRunner runner(std::chrono::milliseconds{300});
    EXPECT_FALSE(runner.Run({"sorvane-no-such-program"}).Ok());
    auto run = runner.Run({"sleep", "30"});
    ASSERT_FALSE(run.Ok());
    EXPECT_EQ(run.Error().text, "sleep 30: no end after 300 ms, stopped");
}

}  // namespace

namespace {

// A command that closes its output but keeps running is stopped at the deadline, not waited
// for without end.
TEST(ProcessCommandRunner, StopsACommandThatClosedItsOutputButRuns)
{
    tasks::ProcessCommandRunner runner(std::chrono::milliseconds{300});
    auto run = runner.Run({"sh", "-c", "exec >/dev/null 2>&1; sleep 30"});
    ASSERT_FALSE(run.Ok());
    EXPECT_NE(run.Error().text.find(": no end after 300 ms, stopped"), std::string::npos) << run.Error().text;
}

}  // namespace
