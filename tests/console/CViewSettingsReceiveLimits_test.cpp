/*
 * Tests the receive limits page, which shows the configuration's size limit, count limit and time
 * window as text in Shown() and takes the user's edits in Edited(). An edit reported through
 * OnPropertyChanged marks the configuration modified but stores nothing. CommitSettings checks
 * each edited text and either stores it, or keeps the stored value and shows a message through the
 * prompt. The value tests build a fresh fixture, configuration and page for each case, so one
 * refused value cannot affect the next.
 */
#include "console/model/CViewSettingsReceiveLimits.h"

#include <gtest/gtest.h>

#include <string>

#include "ConsoleFakes.h"
#include "PageFixture.h"

using namespace console;

namespace {

class LimitsPageTest : public ::testing::Test {
protected:
    // The page starts from the fixture's default configuration, whose values the first test shows.
    LimitsPageTest() { page.InitialUpdate(); }

    consoletest::PageFixture fixture;
    CMasterConfig& config = fixture.config;
    consoletest::ScriptedPrompt prompt;
    CViewSettingsReceiveLimits page{config, prompt};
};

TEST_F(LimitsPageTest, ShowsTheStoredValues)
{
    EXPECT_EQ(page.Shown().from, "00:00:00");
    EXPECT_EQ(page.Shown().to, "23:59:59");
    EXPECT_EQ(page.Shown().sizeKB, "0");
    // Committing the unchanged defaults must show no message.
    page.CommitSettings();
    EXPECT_TRUE(prompt.shown.empty());
}

TEST(LimitsPageTimes, OnlyATimeOfDayIsStored)
{
    struct Case {
        const char* typed;
        bool stored;
    };
    // Accepted are the two full times; refused are times without seconds, hour 25, minute or
    // second 60, another separator, an empty text and a leading space.
    const Case cases[] = {
        {"00:00:00", true}, {"23:59:59", true}, {"8:00", false},    {"08:00", false},    {"25:00:00", false},
        {"", false},        {"12-00", false},   {"12:60:00", false}, {"12:00:60", false}, {" 12:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        consoletest::PageFixture fixture;
        CMasterConfig& config = fixture.config;
        // The end edge starts at 18:00:00, so a refused edit is seen to keep it, and the message
        // can be checked for that value.
        config.m_strMailSizeTo = "18:00:00";
        consoletest::ScriptedPrompt prompt;
        CViewSettingsReceiveLimits page(config, prompt);
        page.InitialUpdate();
        page.Edited().from = c.typed;
        page.Edited().to = c.typed;
        // The save commits the shown receive page twice; a refused value is told of once.
        page.CommitSettings();
        page.CommitSettings();
        EXPECT_EQ(config.m_strMailSizeFrom, c.stored ? std::string(c.typed) : "00:00:00");
        EXPECT_EQ(config.m_strMailSizeTo, c.stored ? std::string(c.typed) : "18:00:00");
        // From and to get the same text, so a refused case gives exactly two messages, one per
        // edge, despite the two commits.
        ASSERT_EQ(prompt.shown.size(), c.stored ? 0u : 2u);
        if (!c.stored) {
            // The message names the row, the text and the value that is kept.
            EXPECT_NE(prompt.shown[0].text.find("Start time"), std::string::npos) << prompt.shown[0].text;
            EXPECT_NE(prompt.shown[1].text.find("18:00:00"), std::string::npos) << prompt.shown[1].text;
            EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Exclamation);
        }
    }
}

TEST(LimitsPageNumbers, OnlyANonNegativeWholeNumberInRangeIsStored)
{
    struct Case {
        const char* typed;
        int stored;  // -1: refused, the previous 512 stays
    };
    // Surrounding spaces are trimmed, so " 64 " gives 64. 2147483647, INT_MAX for a 32-bit int, is
    // accepted, and one more is refused.
    const Case cases[] = {
        {"2048", 2048}, {"0", 0},   {"2048KB", -1}, {"abc", -1},           {"-5", -1},
        {"99999999999", -1},        {" 64 ", 64},   {"2147483647", 2147483647}, {"2147483648", -1},
        // An emptied row would read as 0, which with the limit on pulls no mail at all.
        {"", -1},                   {"  ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        consoletest::PageFixture fixture;
        CMasterConfig& config = fixture.config;
        config.m_nMailSizeKB = 512;
        config.m_nMailLimit = 512;
        consoletest::ScriptedPrompt prompt;
        CViewSettingsReceiveLimits page(config, prompt);
        page.InitialUpdate();
        page.Edited().sizeKB = c.typed;
        page.Edited().limit = c.typed;
        page.CommitSettings();
        page.CommitSettings();
        const int expected = c.stored >= 0 ? c.stored : 512;
        EXPECT_EQ(config.m_nMailSizeKB, expected);
        EXPECT_EQ(config.m_nMailLimit, expected);
        EXPECT_EQ(prompt.shown.size(), c.stored >= 0 ? 0u : 2u);
    }
}

TEST_F(LimitsPageTest, AValueNotEditedIsKeptAsStoredWithoutAMessage)
{
    // An older file may hold a window edge the engine reads but this page would not accept.
    config.m_strMailSizeFrom = "8:00";
    config.m_nMailLimit = -1;
    CViewSettingsReceiveLimits reopened(config, prompt);
    reopened.InitialUpdate();
    // Only the on switch is edited. The stored "8:00" and the -1 limit are kept without a message
    // because their texts were not changed.
    reopened.Edited().sizeOn = true;
    reopened.CommitSettings();
    EXPECT_EQ(config.m_strMailSizeFrom, "8:00");
    EXPECT_EQ(config.m_nMailLimit, -1);
    EXPECT_EQ(config.m_bMailSizeOn, 1);
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(LimitsPageTest, SwitchingALimitOffKeepsItsValuesAndOnlyTheSaveStoresThem)
{
    // In order, sizeOn, sizeKB, from, to, limitOn and limit, as the later checks show.
    page.Edited() = {true, "100", "08:00:00", "17:00:00", true, "25"};
    page.OnPropertyChanged("sizeKB");
    EXPECT_EQ(config.m_bModified, 1);
    EXPECT_EQ(config.m_nMailSizeKB, 0);  // an edit alone stores nothing
    page.CommitSettings();
    // Turning both switches off and committing again stores the off flags but keeps the numbers
    // and window from the first commit.
    page.Edited().sizeOn = false;
    page.Edited().limitOn = false;
    page.CommitSettings();
    EXPECT_EQ(config.m_bMailSizeOn, 0);
    EXPECT_EQ(config.m_bMailLimitOn, 0);
    EXPECT_EQ(config.m_nMailSizeKB, 100);
    EXPECT_EQ(config.m_strMailSizeFrom, "08:00:00");
    EXPECT_EQ(config.m_strMailSizeTo, "17:00:00");
    EXPECT_EQ(config.m_nMailLimit, 25);
}

}  // namespace
