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

TEST(ProcessCommandRunner, FailsForMissingProgramAndStopsAHang)
{
    tasks::ProcessCommandRunner runner(std::chrono::milliseconds{300});
    EXPECT_FALSE(runner.Run({"sorvane-no-such-program"}).Ok());
    const auto started = std::chrono::steady_clock::now();
    auto run = runner.Run({"sleep", "30"});
    EXPECT_FALSE(run.Ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{10});
}

}  // namespace

namespace {

// A command that closes its output but keeps running is stopped at the deadline, not waited
// for without end.
TEST(ProcessCommandRunner, StopsACommandThatClosedItsOutputButRuns)
{
    tasks::ProcessCommandRunner runner(std::chrono::milliseconds{300});
    const auto started = std::chrono::steady_clock::now();
    auto run = runner.Run({"sh", "-c", "exec >/dev/null 2>&1; sleep 30"});
    EXPECT_FALSE(run.Ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{10});
}

}  // namespace
