/*
 * Checks how the user's language is picked from LC_ALL, LC_MESSAGES and LANG, and that the string
 * table gives the text of a numeric id in the requested language, with empty text for an unknown
 * id. ScopedEnv sets or clears each variable for the test's scope, so one case does not reach the
 * next.
 */
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"

using platform::Language;
using testsupport::ScopedEnv;

// One row of the language table: a value for each variable, with nullptr for a variable the case
// leaves unset, and the language expected.
struct LanguageCase {
    const char* label;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
};

class UserLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(UserLanguageTest, FollowsTheFirstSetVariable)
{
    const LanguageCase& c = GetParam();
    // All three variables are set or cleared on every run, so a value from the surrounding
    // environment cannot decide the result.
    ScopedEnv lcAll("LC_ALL", c.lcAll);
    ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(platform::UserLanguage(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, UserLanguageTest,
    ::testing::Values(
        LanguageCase{"NoneSet", nullptr, nullptr, nullptr, Language::English},
        LanguageCase{"LangGerman", nullptr, nullptr, "de_DE.UTF-8", Language::German},
        LanguageCase{"LangAustrian", nullptr, nullptr, "de_AT", Language::German},
        LanguageCase{"LangEnglish", nullptr, nullptr, "en_US.UTF-8", Language::English},
        LanguageCase{"LcAllWinsOverLang", "en_GB.UTF-8", nullptr, "de_DE.UTF-8", Language::English},
        LanguageCase{"LcMessagesWinsOverLang", nullptr, "de_CH", "en_US", Language::German},
        LanguageCase{"EmptyLcAllIsUnset", "", nullptr, "de_DE", Language::German},
        LanguageCase{"CLocale", nullptr, nullptr, "C", Language::English}),
    testsupport::ByLabel());

TEST(StringTableTest, GivesTheTextOfTheRequestedLanguage)
{
    EXPECT_EQ(platform::LoadString(625, Language::English), "Equals");
    EXPECT_EQ(platform::LoadString(625, Language::German), "Gleich");
}

TEST(StringTableTest, UnknownIdGivesEmptyText)
{
    EXPECT_FALSE(platform::HasString(-12345));
    EXPECT_EQ(platform::LoadString(-12345, Language::German), "");
}

TEST(StringTableTest, LoadStringFollowsTheEnvironment)
{
    ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(platform::LoadString(628), "Größer");
}
