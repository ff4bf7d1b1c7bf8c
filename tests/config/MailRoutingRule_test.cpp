/*
 * Tests the text helpers and rule objects of mail routing. Table lookups turn distribution types,
 * condition types, operators and match flags into words of the user's language, chosen from
 * LC_ALL. Descriptions are built from a template's conditions. A rule made from a template ID
 * copies that template's conditions, or gets none when the ID is unknown. A rule finds its
 * template again by ID on each call, so the template list is passed to every description and
 * lookup.
 */
#include "config/MailRoutingRule.h"

#include <gtest/gtest.h>

#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"

using testsupport::ScopedEnv;

// One row of the lookup table: a function taking an int, the int, and the texts expected under an
// English and a German locale.
struct TextCase {
    const char* label;
    // All four lookup functions share the signature std::string(int), which lets one parameterized
    // test cover them all.
    std::string (*function)(int);
    int value;
    const char* english;
    const char* german;
};

class RoutingTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RoutingTextTest, ShowsTheTextOfTheUserLanguage)
{
    // The English check sits in its own block, so the first ScopedEnv is gone before the second
    // one sets LC_ALL again.
    const TextCase& c = GetParam();
    {
        ScopedEnv lang("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(c.function(c.value), c.english);
    }
    ScopedEnv lang("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(c.function(c.value), c.german);
}

// Rows with unknown values (5, 9, -1, 8, -3, 6, 42) pin the fallback of each table. Distribution
// types fall back to MailCopy, condition types to MailHeader, operator names to Equals and
// operator symbols to "=". Any nonzero match flag, such as 7, reads All.
INSTANTIATE_TEST_SUITE_P(
    Tables, RoutingTextTest,
    ::testing::Values(
        TextCase{"DistOriginal", GetDistributionTypeText, MailOriginal, "MailOriginal", "MailOriginal"},
        TextCase{"DistMove", GetDistributionTypeText, FilesystemMove, "FilesystemMove", "FilesystemMove"},
        TextCase{"DistUnnamedFive", GetDistributionTypeText, 5, "MailCopy", "MailCopy"},
        TextCase{"DistPlugin", GetDistributionTypeText, DistributionPlugin, "Plugin", "Plugin"},
        TextCase{"DistNotPull", GetDistributionTypeText, MailNotPull, "MailNotPull", "MailNotPull"},
        TextCase{"DistDelete", GetDistributionTypeText, MailDelete, "MailDelete", "MailDelete"},
        TextCase{"DistNine", GetDistributionTypeText, 9, "MailCopy", "MailCopy"},
        TextCase{"DistNegative", GetDistributionTypeText, -1, "MailCopy", "MailCopy"},
        TextCase{"TypeDate", GetConditionTypeText, Date, "Date", "Datum"},
        TextCase{"TypeTime", GetConditionTypeText, Time, "Time", "Zeit"},
        TextCase{"TypeBody", GetConditionTypeText, MailBody, "MailBody", "MailBody"},
        TextCase{"TypeEight", GetConditionTypeText, 8, "MailHeader", "MailHeader"},
        TextCase{"TypeNegative", GetConditionTypeText, -3, "MailHeader", "MailHeader"},
        TextCase{"OpContains", GetConditionOperatorText, Contains, "Contains", "Enthält"},
        TextCase{"OpBigger", GetConditionOperatorText, Bigger, "Bigger", "Größer"},
        TextCase{"OpRegex", GetConditionOperatorText, Regex, "Regex", "Regex"},
        TextCase{"OpSix", GetConditionOperatorText, 6, "Equals", "Gleich"},
        TextCase{"SymbolRegex", GetConditionOperatorSymbol, Regex, "RegEx", "RegEx"},
        TextCase{"SymbolPlugin", GetConditionOperatorSymbol, OperatorPlugin, "=", "="},
        TextCase{"SymbolSmaller", GetConditionOperatorSymbol, Smaller, "<", "<"},
        TextCase{"SymbolUnknown", GetConditionOperatorSymbol, 42, "=", "="},
        TextCase{"MatchAll", GetConditionMatchText, 1, "All", "Alle"},
        TextCase{"MatchAllAnyNonZero", GetConditionMatchText, 7, "All", "Alle"},
        TextCase{"MatchOne", GetConditionMatchText, 0, "One", "Eine"}),
    testsupport::ByLabel());

// Builds a template with two conditions: a subject Contains that must match, and a From Equals
// whose third field is 0. The expected description prints that 0 as "!=". The all flag decides
// whether conditions join with " & " or " | ".
static CMailRoutingTemplate MakeTemplate(const std::string& id, int all)
{
    CMailRoutingTemplate t;
    t.TemplateID = id;
    t.AllConditionsMustMatch = all;
    // FilesystemCopy is what GetDistributionTypeText must name for rules of these templates.
    t.DistributionType = FilesystemCopy;
    t.Category = 0;
    t.Active = 0;
    t.ConditionAttribute = {{MailSubject, Contains, 1}, {MailFrom, Equals, 0}};
    return t;
}

TEST(RoutingDescriptionTest, TemplateAndRuleDescriptions)
{
    ScopedEnv lang("LC_ALL", "en_US.UTF-8");
    // {A} joins its conditions with " & " and {B} with " | ". A default template, which has no
    // conditions, describes as an empty string.
    const std::vector<CMailRoutingTemplate> templates = {MakeTemplate("{A}", 1), MakeTemplate("{B}", 0)};
    EXPECT_EQ(templates[0].GetDescription(), "MailSubject~ & MailFrom!=");
    EXPECT_EQ(templates[1].GetDescription(), "MailSubject~ | MailFrom!=");
    EXPECT_EQ(CMailRoutingTemplate().GetDescription(), "");

    // The rule is built from "{b}" while the template ID is "{B}". The " | " in the description
    // shows it still found the second template, so the ID match ignores case.
    MailRoutingRule rule("{b}", templates);
    rule.ConditionAttributeData[0].Data = "offer";
    rule.ConditionAttributeData[1].Data = "boss@example.com";
    EXPECT_EQ(rule.GetDescription(templates), "MailSubject~offer | MailFrom!=boss@example.com");
    EXPECT_EQ(rule.GetDistributionText(templates), "FilesystemCopy");

    rule.TemplateID = "{gone}";  // a missing template joins with " & " and has no distribution text
    EXPECT_EQ(rule.GetDescription(templates), "MailSubject~offer & MailFrom!=boss@example.com");
    EXPECT_EQ(rule.GetDistributionText(templates), "");
}

TEST(MailRoutingRuleTest, RuleFromTemplateCopiesItsConditionsWithEmptyValues)
{
    const std::vector<CMailRoutingTemplate> templates = {MakeTemplate("{A}", 1)};
    const MailRoutingRule rule("{a}", templates);
    // FindTemplate gives a pointer into the vector passed in, so it is only good while that vector
    // is unchanged.
    EXPECT_EQ(rule.FindTemplate(templates), &templates[0]);
    // Active and Category come out 0, as in the template, unlike the 1 and 1 of a rule whose
    // template is unknown.
    EXPECT_EQ(rule.Active, 0);
    EXPECT_EQ(rule.Category, 0);
    EXPECT_EQ(rule.Destination, "");
    // The conditions are copied one per template condition with Type and must-match flag, but each
    // Data starts empty for the rule to fill.
    ASSERT_EQ(rule.ConditionAttributeData.size(), 2u);
    EXPECT_EQ(rule.ConditionAttributeData[1].Type, MailFrom);
    EXPECT_EQ(rule.ConditionAttributeData[1].ConditionMustMatch, 0);
    EXPECT_EQ(rule.ConditionAttributeData[1].Data, "");
}

TEST(MailRoutingRuleTest, RuleFromUnknownTemplateIsActiveWithoutConditions)
{
    std::vector<CMailRoutingTemplate> templates = {MakeTemplate("{A}", 1)};
    // No template has this ID, so the rule gets Active 1, Category 1 and no conditions at all.
    const MailRoutingRule rule("{missing}", templates);
    EXPECT_EQ(rule.Active, 1);
    EXPECT_EQ(rule.Category, 1);
    EXPECT_TRUE(rule.ConditionAttributeData.empty());

    // The rule keeps only the ID it was given, not a link. Once the template is renamed, the
    // lookup finds nothing.
    const MailRoutingRule attached("{A}", templates);
    templates[0].TemplateID = "{renamed}";
    EXPECT_EQ(attached.FindTemplate(templates), nullptr);
}
