/*
 * Checks that the console's grid texts for routing rows turn back into the numbers stored for
 * them. Each row of the case table sets LC_ALL for its own test, so English and German texts are
 * read under their locale, and goes through FromText to one of four conversion functions. The
 * stored value passed along is what the row held before the text was read. A separate test checks
 * the list of distribution texts the grid offers and what choosing its second MailCopy entry
 * stores.
 */
#include "console/model/RoutingTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"

using namespace console;

namespace {

// Picks which of the four conversion functions a case goes through.
enum class Field { Distribution, Match, Type, Operator };

struct TextCase {
    const char* label;
    // The locale the case runs under: "All" under de_DE.UTF-8 is unknown and keeps the stored 0.
    const char* language;  // LC_ALL
    Field field;
    const char* text;
    // The value the row held; it is the expected result whenever the text is unknown or empty.
    int stored;
    int expected;
};

// Each Field value maps to exactly one conversion, all taking the same text and stored value.
int FromText(Field field, const std::string& text, int stored)
{
    switch (field) {
    case Field::Distribution: return DistributionTypeFromText(text, stored);
    case Field::Match: return ConditionMatchFromText(text, stored);
    case Field::Type: return ConditionTypeFromText(text, stored);
    case Field::Operator: return ConditionOperatorFromText(text, stored);
    }
    // Reached only for a value outside the four enumerators; every expected value in the table is
    // at least 0, so -1 fails the check.
    return -1;
}

// A chosen text gives its value; the text a stored value already shows keeps that value, so
// saving an untouched row never turns type 5 or 9 into MailCopy; an unknown text changes nothing.
const TextCase kTextCases[] = {
    {"EnglishDistribution", "en_US.UTF-8", Field::Distribution, "MailOriginal", 0, 1},
    {"MixedCaseDistribution", "en_US.UTF-8", Field::Distribution, "fileSYSTEMmove", 0, 4},
    {"LiteralPlugin", "en_US.UTF-8", Field::Distribution, "plugin", 0, 6},
    {"LastDistribution", "en_US.UTF-8", Field::Distribution, "MailDelete", 1, 8},
    {"MailCopyChosenOverAnotherTypeStores0", "en_US.UTF-8", Field::Distribution, "MailCopy", 3, 0},
    {"Type5ShownAsMailCopyStays5", "en_US.UTF-8", Field::Distribution, "MailCopy", 5, 5},
    {"Type9ShownAsMailCopyStays9", "en_US.UTF-8", Field::Distribution, "mailcopy", 9, 9},
    {"Type9ChangedByTheAdmin", "en_US.UTF-8", Field::Distribution, "MailNotPull", 9, 7},
    {"UnknownDistributionKeepsTheStoredType", "en_US.UTF-8", Field::Distribution, "Forward", 2, 2},
    {"EmptyDistributionKeepsTheStoredType", "en_US.UTF-8", Field::Distribution, "", 8, 8},
    {"All", "en_US.UTF-8", Field::Match, "All", 0, 1},
    {"OneInLowerCase", "en_US.UTF-8", Field::Match, "one", 1, 0},
    {"GermanAlle", "de_DE.UTF-8", Field::Match, "Alle", 0, 1},
    {"GermanEine", "de_DE.UTF-8", Field::Match, "EINE", 1, 0},
    {"EnglishAllInGermanKeepsTheFlag", "de_DE.UTF-8", Field::Match, "All", 0, 0},
    {"UnknownAllOneKeepsTheFlag", "en_US.UTF-8", Field::Match, "Both", 1, 1},
    {"ConditionType", "en_US.UTF-8", Field::Type, "mailsubject", 0, 3},
    {"GermanDatum", "de_DE.UTF-8", Field::Type, "datum", 0, 6},
    {"Type9ShownAsMailHeaderStays9", "en_US.UTF-8", Field::Type, "MailHeader", 9, 9},
    {"UnknownConditionType", "en_US.UTF-8", Field::Type, "MailCc", 2, 2},
    {"GermanEnthaelt", "de_DE.UTF-8", Field::Operator, "enthält", 0, 1},
    {"LiteralRegex", "en_US.UTF-8", Field::Operator, "REGEX", 0, 4},
    {"UnknownOperator", "en_US.UTF-8", Field::Operator, "Like", 3, 3},
};

class RoutingTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RoutingTextTest, TextGivesValue)
{
    const TextCase& c = GetParam();
    // Holds LC_ALL for this test's scope only, so one case's locale does not leak into the next.
    testsupport::ScopedEnv language("LC_ALL", c.language);
    EXPECT_EQ(FromText(c.field, c.text, c.stored), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutingTextTest, ::testing::ValuesIn(kTextCases), testsupport::ByLabel());

// MailCopy sits at index 0 and again at index 5, so the list has nine entries but fewer distinct
// texts.
TEST(RoutingOptionsTest, DistributionListShowsMailCopyFirstAndSixth)
{
    testsupport::ScopedEnv language("LC_ALL", "en_US.UTF-8");
    const auto options = DistributionTypeOptions();
    ASSERT_EQ(options.size(), 9u);
    EXPECT_EQ(options[0], "MailCopy");
    EXPECT_EQ(options[5], "MailCopy");
    EXPECT_EQ(options[6], "Plugin");
    // Either MailCopy entry chosen for a row of another type stores 0.
    EXPECT_EQ(DistributionTypeFromText(options[5], 4), 0);
}

}  // namespace
