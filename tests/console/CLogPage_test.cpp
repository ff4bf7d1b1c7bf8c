// The log page: the size text read as the number at its start, the levels 1 to 3 offered and a
// configured other level kept, and "View Logs" on a fresh data folder.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "ConsoleAppBackend.h"
#include "ConsoleFakes.h"
#include "console/model/CLogPage.h"
#include "testsupport/ParamLabel.h"

using namespace console;

namespace {

// One row of the LeadingNumber table: `text` is the input, `number` the int expected back, and
// `label` is what `testsupport::ByLabel()` is handed to tell the instances apart.
struct SizeCase {
    const char* label;
    const char* text;
    int number;
};

class LeadingNumberTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LeadingNumberTest, NumberAtTheStart)
{
    EXPECT_EQ(LeadingNumber(GetParam().text), GetParam().number);
}

// The rows cover each edge: leading blanks and tabs are skipped, a '+' or '-' is taken, anything
// after the digits ("KB") is ignored, and no digits at all gives 0. A value outside int is clamped
// rather than wrapped, so twenty nines give INT_MAX and their negative gives INT_MIN.
INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumberTest,
                         ::testing::Values(SizeCase{"Plain", "512", 512}, SizeCase{"WithUnit", "512KB", 512},
                                           SizeCase{"LeadingBlanks", "  \t64", 64}, SizeCase{"Plus", "+8", 8},
                                           SizeCase{"Minus", "-3", -3}, SizeCase{"NoDigits", "KB", 0},
                                           SizeCase{"Empty", "", 0}, SizeCase{"SignOnly", "-", 0},
                                           SizeCase{"TooLarge", "99999999999999999999", INT_MAX},
                                           SizeCase{"TooSmall", "-99999999999999999999", INT_MIN}),
                         testsupport::ByLabel());

class LogPageTest : public ::testing::Test {
protected:
    // The page gets the default clock, a default-built RegistryStore and the recording pane, so
    // its status texts can be checked through `pane`.
    LogPageTest() : page(fixture.app.m_config, fixture.backend, launcher, {platform::DefaultClock(), platform::RegistryStore(), pane}) {}

    consoletest::ConsoleAppBackend fixture;
    consoletest::RecordingStatusPane pane;
    consoletest::RecordingLauncher launcher;
    CLogPage page;
};

TEST_F(LogPageTest, CommitStoresTheRows)
{
    CMasterConfig& config = fixture.app.m_config;
    config.m_nShortenLogLength = 100;
    // InitialUpdate turns the stored length 100 into the text "100". At commit, "512KB" is read as
    // its leading number, so 512 is stored.
    page.InitialUpdate();
    EXPECT_EQ(page.MaxSizeText(), "100");
    page.SetDetailed(0);
    page.SetShortenLog(1);
    page.SetMaxSizeText("512KB");
    page.CommitSettings();
    EXPECT_EQ(config.OldLogFormat, 0);
    EXPECT_EQ(config.m_bShortenLog, 1);
    EXPECT_EQ(config.m_nShortenLogLength, 512);
}

// The row offers 1 to 3; a configured level outside them is shown and saved back unchanged
// until the admin chooses a level.
TEST_F(LogPageTest, OffersLevelsOneToThreeAndKeepsAConfiguredOtherLevel)
{
    CMasterConfig& config = fixture.app.m_config;
    // A fresh page is built for each value so that its InitialUpdate reads that level. Committing
    // without SetLevel must write back exactly what was read, even 0 or 9.
    for (const int configured : {0, static_cast<int>(LogLevelDetail), 9}) {
        config.LogLevel = configured;
        CLogPage shown(config, fixture.backend, launcher, {platform::DefaultClock(), platform::RegistryStore(), pane});
        shown.InitialUpdate();
        EXPECT_EQ(shown.Level(), configured);
        shown.CommitSettings();
        EXPECT_EQ(config.LogLevel, configured);
    }

    page.InitialUpdate();
    for (int level = kLowestLogLevel; level <= kHighestLogLevel; ++level) {
        page.SetLevel(level);
        page.CommitSettings();
        EXPECT_EQ(config.LogLevel, level);
    }
    EXPECT_EQ(kLowestLogLevel, 1);
    EXPECT_EQ(kHighestLogLevel, 3);
    // A chosen level outside 1..3 is moved to the nearer end: LogLevelDetail comes back as 3 and 0
    // as 1. Only a level left untouched from the configuration escapes this.
    page.SetLevel(LogLevelDetail);
    page.CommitSettings();
    EXPECT_EQ(config.LogLevel, 3) << "a level that is not offered is taken as the nearest one";
    page.SetLevel(0);
    page.CommitSettings();
    EXPECT_EQ(config.LogLevel, 1);
}

TEST_F(LogPageTest, ViewLogsCreatesAndOpensTheLogsFolder)
{
    // The folder is the data folder string with "Logs" appended and no separator added. The folder
    // is removed first, so ViewLogs itself has to create it.
    const std::string logs = fixture.app.m_strDataFolder + "Logs";
    std::filesystem::remove_all(logs);
    page.InitialUpdate();
    page.ViewLogs();
    EXPECT_TRUE(std::filesystem::is_directory(logs));
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], logs);
    // The folder is still empty afterwards, so ViewLogs creates the folder and nothing in it.
    EXPECT_TRUE(std::filesystem::is_empty(logs));
}

}  // namespace
