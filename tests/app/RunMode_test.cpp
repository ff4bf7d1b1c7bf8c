#include "app/RunMode.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct RunModeCase {
    const char* label;
    const char* commandLine;
    bool noConfiguration;
    RunModeKind kind;
    int accountIndex = 0;
    const char* steps = "";  // letters of the step flags set: r s f(eed) a
    bool helpAsked = false;
};

std::string Steps(const RunMode& mode)
{
    std::string steps;
    if (mode.recvOnly) steps += 'r';
    if (mode.sendOnly) steps += 's';
    if (mode.rssOnly) steps += 'f';
    if (mode.archiveOnly) steps += 'a';
    return steps;
}

class RunModeDecision : public testing::TestWithParam<RunModeCase> {};

TEST_P(RunModeDecision, FollowsTheCommandLine)
{
    const RunModeCase& c = GetParam();
    const RunMode mode = DecideRunMode(c.commandLine, c.noConfiguration);
    EXPECT_EQ(mode.kind, c.kind);
    EXPECT_EQ(Steps(mode), c.steps);
    if (c.kind == RunModeKind::PullNow) {
        EXPECT_EQ(mode.accountIndex, c.accountIndex);
    }
    if (c.kind == RunModeKind::Usage) {
        EXPECT_EQ(mode.helpAsked, c.helpAsked);
        // A refused line says why; a help request is no refusal.
        EXPECT_EQ(mode.refusal.empty(), c.helpAsked) << mode.refusal;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunModeDecision,
    testing::Values(
        RunModeCase{"Empty", "", false, RunModeKind::Batch},
        RunModeCase{"EmptyWithoutConfiguration", "", true, RunModeKind::Console},
        RunModeCase{"Admin", "/admin", false, RunModeKind::Console},
        RunModeCase{"Recv", "/recv", false, RunModeKind::Batch, 0, "r"},
        RunModeCase{"Send", "/SEND", false, RunModeKind::Batch, 0, "s"},
        RunModeCase{"Rss", "/rss", false, RunModeKind::Batch, 0, "f"},
        RunModeCase{"Archive", "/Archive", false, RunModeKind::Batch, 0, "a"},
        // Fault guarded: two step options ran no step and ended as a run that did its work.
        RunModeCase{"TwoStepsAreRefused", "/recv /send", false, RunModeKind::Usage},
        // The line is wrong with or without a configuration: it is refused before the console.
        RunModeCase{"TwoStepsAreRefusedWithoutConfiguration", "/SEND /recv", true, RunModeKind::Usage},
        RunModeCase{"SameStepTwiceIsOneStep", "/recv /RECV", false, RunModeKind::Batch, 0, "r"},
        // Fault guarded: other words beside an option were ignored ("foo /recv" ran /recv), and a
        // word holding "-h" or "/h" (a host name, a path below /home) asked for the usage.
        RunModeCase{"StrayWordBesideAnOptionIsRefused", "foo /recv", false, RunModeKind::Usage},
        RunModeCase{"WordHoldingDashHIsNoHelpRequest", "/recv mail-hub.example", false, RunModeKind::Usage},
        RunModeCase{"OptionInsideALongerWordIsNoOption", "/recvall", false, RunModeKind::Usage},
        RunModeCase{"RecvWithoutConfiguration", "/recv", true, RunModeKind::Console},
        RunModeCase{"PullNowUpperCase", "/PULLNOW 2", false, RunModeKind::PullNow, 2},
        RunModeCase{"PullNowNegative", "/pullnow -1", false, RunModeKind::PullNow, -1},
        RunModeCase{"PullNowAloneRunsTheBatch", "/pullnow", false, RunModeKind::Batch},
        RunModeCase{"PullNowWithoutNumberIsFirst", "/pullnow x", false, RunModeKind::PullNow, 0},
        RunModeCase{"PullNowAfterAnotherOption", "/recv /pullnow 7", false, RunModeKind::PullNow, 7},
        RunModeCase{"PullNowLastWithoutNumber", "/recv /pullnow", false, RunModeKind::Batch, 0, "r"},
        RunModeCase{"Hello", "/hello", false, RunModeKind::Usage},
        RunModeCase{"Unknown", "xyz", false, RunModeKind::Usage},
        RunModeCase{"UnknownWithoutConfiguration", "xyz", true, RunModeKind::Usage},
        RunModeCase{"HelpBeatsAdmin", "/admin /?", false, RunModeKind::Usage, 0, "", true},
        RunModeCase{"DashH", "-h", false, RunModeKind::Usage, 0, "", true},
        RunModeCase{"HelpWithRegex", "/? /regex", false, RunModeKind::RegexTester},
        RunModeCase{"Regex", "/regex", false, RunModeKind::RegexTester},
        RunModeCase{"RegexWithoutConfiguration", "/regex", true, RunModeKind::Console}),
    [](const testing::TestParamInfo<RunModeCase>& param) { return std::string(param.param.label); });

TEST(PullNowIndex, ReadsTheNumberAtTheStartOfItsArgument)
{
    EXPECT_EQ(PullNowIndex("12"), 12);
    EXPECT_EQ(PullNowIndex("+3"), 3);
    EXPECT_EQ(PullNowIndex("12abc"), 12);
    EXPECT_EQ(PullNowIndex("-"), 0);
    EXPECT_EQ(PullNowIndex("99999999999999999999"), 2147483647);
    EXPECT_EQ(PullNowIndex("-99999999999999999999"), -2147483648LL);
}

// Fault guarded: an index past the range of int was named as the clamped 2147483647.
TEST(PullNowIndexShown, NamesTheIndexAsReadAndAPastRangeNumberAsTyped)
{
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"}, {"+3", "3"}, {"007x", "7"}, {"x", "0"}, {"2147483647", "2147483647"},
        {"99999999999999999999", "99999999999999999999"}, {"-99999999999999999999abc", "-99999999999999999999"},
    };
    for (const auto& [argument, shown] : cases)
        EXPECT_EQ(PullNowIndexShown(argument), shown) << argument;
}

TEST(JoinArguments, JoinsWithSingleBlanksFromTheFirstGiven)
{
    const char* argv[] = {"/usr/bin/sorvane10", "/pullnow", "2"};
    EXPECT_EQ(JoinArguments(3, argv), "/pullnow 2");
    EXPECT_EQ(JoinArguments(3, argv, 0), "/usr/bin/sorvane10 /pullnow 2");
    EXPECT_EQ(JoinArguments(1, argv), "");
}

}  // namespace
