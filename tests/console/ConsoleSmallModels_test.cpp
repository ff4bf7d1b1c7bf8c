// The console's small models: today's log file by kind, the self-closing box's countdown, the
// regular-expression tester and the screen-size check.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "console/model/CDelayMessageBox2.h"
#include "console/model/DateTexts.h"
#include "console/model/LogFileView.h"
#include "console/model/RegexTester.h"
#include "console/model/ScreenSize.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"

using namespace console;

namespace {

// The tasks pane's date in the form of the console's language: the German console read
// "December 13, 2026".
TEST(TasksPaneDate, InTheFormOfTheLanguage)
{
    struct Case {
        int year, month, day;
        platform::Language language;
        const char* expected;
    };
    for (const Case& c : {Case{2026, 12, 13, platform::Language::English, "December 13, 2026"},
                          Case{2026, 12, 13, platform::Language::German, "13.12.2026"},
                          Case{2027, 1, 5, platform::Language::German, "05.01.2027"},
                          Case{2027, 1, 5, platform::Language::English, "January 05, 2027"}}) {
        std::tm date{};
        date.tm_year = c.year - 1900;
        date.tm_mon = c.month - 1;
        date.tm_mday = c.day;
        EXPECT_EQ(LongDateText(date, c.language), c.expected);
    }
}

struct LogKindCase {
    const char* label;
    int kind;
    const char* prefix;  // null: no file for this kind
};

class LogFileViewTest : public ::testing::TestWithParam<LogKindCase> {};

TEST_P(LogFileViewTest, TodaysFileOfTheKind)
{
    const LogKindCase& c = GetParam();
    consoletest::PageFixture fixture;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    const std::string logs = fixture.dataFolder + "Logs/";
    ViewLogFile(fixture.logging, c.kind, prompt, launcher);
    ASSERT_EQ(prompt.shown.size(), 1u);
    if (c.prefix == nullptr) {
        EXPECT_EQ(prompt.shown[0].text, "Invalid log type.");
        return;
    }
    EXPECT_TRUE(std::filesystem::is_directory(logs));  // made for the lookup
    const std::string path = fixture.logging.TodaysLogFilePath(c.kind);
    EXPECT_EQ(path.rfind(logs + c.prefix, 0), 0u) << path;
    EXPECT_EQ(prompt.shown[0].text, "Log file not existing: " + path);

    fixture.logging.WriteOldLogEntry(LogLevelNormal, c.kind, "something");
    ViewLogFile(fixture.logging, c.kind, prompt, launcher);
    EXPECT_EQ(prompt.shown.size(), 1u);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], path);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LogFileViewTest,
                         ::testing::Values(LogKindCase{"Receive", 0, "sorvanereceive_"},
                                           LogKindCase{"Send", 1, "sorvanesend_"},
                                           LogKindCase{"Rss", 2, "sorvanerss_"},
                                           LogKindCase{"Timing", 3, nullptr},
                                           LogKindCase{"Admin", 6, "sorvaneadmin_"},
                                           LogKindCase{"Update", 7, "sorvaneupdate_"},
                                           LogKindCase{"Reporting", 8, "sorvanereporting_"},
                                           LogKindCase{"Negative", -1, nullptr},
                                           LogKindCase{"BeyondTheLast", 9, nullptr}),
                         testsupport::ByLabel());

TEST(DelayMessageBoxTest, CountsDownFromFiveAndClosesAtZero)
{
    CDelayMessageBox2 box("Telmora Sorvane 10 instance closing in");
    std::vector<std::string> captions = {box.Caption()};
    std::vector<bool> closes;
    for (int tick = 0; tick < 6; ++tick) {
        closes.push_back(box.Tick());
        captions.push_back(box.Caption());
    }
    const std::string prefix = "Telmora Sorvane 10 instance closing in ";
    const std::vector<std::string> expected = {prefix + "5", prefix + "4", prefix + "3", prefix + "2",
                                               prefix + "1", prefix + "0", prefix + "0"};
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(closes, (std::vector<bool>{false, false, false, false, true, true}));
    EXPECT_FALSE(box.ButtonsBlocked());  // OK closes the box early
}

struct RegexCase {
    const char* label;
    const char* pattern;
    const char* text;
    const char* result;
};

class RegexTesterTest : public ::testing::TestWithParam<RegexCase> {};

TEST_P(RegexTesterTest, WholeTextMustMatch)
{
    const RegexCase& c = GetParam();
    int logged = 0;
    EXPECT_EQ(RegexTesterResult(c.pattern, c.text, [&](int, int, std::string_view) { ++logged; }), c.result);
    EXPECT_EQ(logged, std::string(c.label) == "UnbalancedBracket" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegexTesterTest,
                         ::testing::Values(RegexCase{"DotMatchesOne", "a.c", "abc", "Success"},
                                           RegexCase{"TrailingTextFails", "a.c", "abcd", "Fail"},
                                           RegexCase{"LeadingTextFails", "b.", "abc", "Fail"},
                                           RegexCase{"UnbalancedBracket", "a[bc", "ab", "Fail"},
                                           RegexCase{"Alternation", ".*@(sales|support)\\.example", "x@sales.example", "Success"},
                                           RegexCase{"Utf8Letters", "Gr..e", "Grüße", "Success"},
                                           RegexCase{"EmptyPatternEmptyText", "", "", "Success"}),
                         testsupport::ByLabel());

struct ScreenCase {
    const char* label;
    int width;
    int height;
    bool warn;
    WindowRect rect;
};

class ScreenSizeTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenSizeTest, WarningAndCentredWindow)
{
    const ScreenCase& c = GetParam();
    EXPECT_EQ(ScreenTooSmall(c.width, c.height), c.warn);
    const WindowRect rect = FrameRect(c.width, c.height);
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.width, c.rect.width);
    EXPECT_EQ(rect.height, c.rect.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSizeTest,
                         ::testing::Values(ScreenCase{"S1024x768", 1024, 768, false, {112, 144, 800, 480}},
                                           ScreenCase{"S800x600", 800, 600, false, {0, 60, 800, 480}},
                                           ScreenCase{"S800x599", 800, 599, true, {0, 59, 800, 480}},
                                           ScreenCase{"S799x600", 799, 600, true, {0, 60, 799, 480}},
                                           ScreenCase{"S640x480", 640, 480, true, {0, 0, 640, 480}}),
                         testsupport::ByLabel());

}  // namespace
