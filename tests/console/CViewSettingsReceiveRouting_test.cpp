/*
 * Tests the routing page, which shows the configuration's routing templates and rules as
 * TemplateRows and RuleRows. It edits them through row-indexed setters, focus-driven New and
 * Delete buttons, and two dialogs. The fixture sets three templates and two rules directly in the
 * configuration, clears the modified flag, then calls InitialUpdate. Each dialog is opened with
 * BeginTemplateConditions or BeginRuleValues, edited through a RoutingConditionList or
 * RoutingConditionValueList built on the same configuration, and closed with the matching End
 * call. Some cases write and reread the configuration file; others check that indexes outside the
 * lists change nothing.
 */
#include "console/model/CViewSettingsReceiveRouting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "console/model/RoutingConditionList.h"
#include "console/model/RoutingConditionValueList.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"

using namespace console;

namespace {

// Fields not passed keep the CMailRoutingTemplate defaults.
CMailRoutingTemplate MakeTemplate(const std::string& id, int category, int distribution,
                                  std::vector<ConditionAttributesInfo> conditions)
{
    CMailRoutingTemplate routingTemplate;
    routingTemplate.TemplateID = id;
    routingTemplate.Category = category;
    routingTemplate.DistributionType = distribution;
    routingTemplate.ConditionAttribute = std::move(conditions);
    return routingTemplate;
}

// Three templates: a built-in one (category 0) of the type without a text of its own (5),
// one of an unknown type (9), and one of the admin's with two conditions; a rule of each of
// the last two.
class RoutingPageTest : public ::testing::Test {
protected:
    RoutingPageTest()
    {
        config.m_routingTemplates = {
            MakeTemplate("{BUILTIN}", 0, 5, {{MailFrom, Equals, 0}}),
            MakeTemplate("{UNKNOWN}", 1, 9, {}),
            MakeTemplate("{ADMIN}", 1, MailNoDelivery, {{MailRcpt, Equals, 1}, {MailSubject, Contains, 1}}),
        };
        // Rule 0 names its template in another case than {UNKNOWN}; the delete cases show it still
        // counts as a rule of that template.
        config.m_routingRules = {MailRoutingRule("{unknown}", config.m_routingTemplates),
                                 MailRoutingRule("{ADMIN}", config.m_routingTemplates)};
        config.m_routingRules[1].Destination = "sales@example.com";
        // Cleared after setup, so each test sees only the flag its own edits set.
        config.m_bModified = 0;
        page.InitialUpdate();
    }
    CMasterConfig::FileContext Files() const { return {fixture.logging, fixture.programFolder}; }

    // Sets LC_ALL for each test's lifetime and is declared first, so it is in place before the
    // page is built.
    testsupport::ScopedEnv language{"LC_ALL", "en_US.UTF-8"};
    consoletest::PageFixture fixture;
    CMasterConfig& config = fixture.config;
    consoletest::ScriptedPrompt prompt;
    CViewSettingsReceiveRouting page{config, prompt};
};

TEST_F(RoutingPageTest, RowsShowTheLists)
{
    ASSERT_EQ(page.TemplateRows().size(), 3u);
    // The category 0 template is fixed. A condition shows as its type and an operator sign, and
    // conditions are joined by " & ". {MailFrom, Equals, 0} shows "MailFrom!=" because its
    // must-match flag is 0, Contains shows "~", and type 5 shows as MailCopy.
    EXPECT_TRUE(page.TemplateRows()[0].fixed);
    EXPECT_EQ(page.TemplateRows()[0].conditions, "MailFrom!=");
    EXPECT_EQ(page.TemplateRows()[0].distribution, "MailCopy");
    EXPECT_EQ(page.TemplateRows()[2].conditions, "MailRcpt= & MailSubject~");
    ASSERT_EQ(page.RuleRows().size(), 2u);
    EXPECT_EQ(page.RuleRows()[1].conditions, "MailRcpt= & MailSubject~");
    EXPECT_EQ(page.RuleRows()[1].distribution, "MailNoDelivery");
    EXPECT_EQ(page.RuleRows()[1].destination, "sales@example.com");
    // With nothing focused yet, New rule and both Delete buttons are off.
    EXPECT_FALSE(page.CanNewRule() || page.CanDeleteTemplate() || page.CanDeleteRule());
}

// Saving an untouched page writes every row back, and the types the grid cannot show (5, 9)
// survive the file: written, read by the configuration's own reader, and still 5 and 9.
TEST_F(RoutingPageTest, SaveKeepsTypesTheGridCannotShowThroughTheFile)
{
    ASSERT_TRUE(config.WriteMasterXml(Files()).Ok());
    CMasterConfig loaded;
    loaded.m_strDataFolder = config.m_strDataFolder;
    loaded.ReadMasterXml(fixture.dataFolder + "TelmoraSorvane.xml", Files());
    ASSERT_EQ(loaded.m_bLoaded, 1) << loaded.m_strLoadError;
    ASSERT_EQ(loaded.m_routingTemplates.size(), 3u);
    consoletest::ScriptedPrompt loadedPrompt;
    CViewSettingsReceiveRouting loadedPage(loaded, loadedPrompt);
    loadedPage.InitialUpdate();
    // One edit gives the save something to write; types 5 and 9 must still pass through unchanged.
    loadedPage.SetTemplateActive(1, false);  // the one edit of this session
    loadedPage.SaveTemplates();
    loadedPage.SaveRules();
    ASSERT_TRUE(loaded.WriteMasterXml(Files()).Ok());

    CMasterConfig reloaded;
    reloaded.ReadMasterXml(fixture.dataFolder + "TelmoraSorvane.xml", Files());
    ASSERT_EQ(reloaded.m_routingTemplates.size(), 3u);
    EXPECT_EQ(reloaded.m_routingTemplates[0].DistributionType, 5);
    EXPECT_EQ(reloaded.m_routingTemplates[1].DistributionType, 9);
    EXPECT_EQ(reloaded.m_routingTemplates[1].Active, 0);
    EXPECT_EQ(reloaded.m_routingTemplates[2].DistributionType, MailNoDelivery);
    ASSERT_EQ(reloaded.m_routingRules.size(), 2u);
    EXPECT_EQ(reloaded.m_routingRules[1].Destination, "sales@example.com");
}

TEST_F(RoutingPageTest, CellEditsWriteTheirFieldAndMarkModified)
{
    // Distribution names are matched without regard to case.
    page.SetTemplateDistribution(1, "mailoriginal");
    EXPECT_EQ(config.m_routingTemplates[1].DistributionType, MailOriginal);
    EXPECT_EQ(config.m_bModified, 1);
    page.SetTemplateMatch(2, "One");
    EXPECT_EQ(config.m_routingTemplates[2].AllConditionsMustMatch, 0);
    // The destination is stored verbatim, spaces included.
    page.SetRuleDestination(0, "  archive folder ");
    page.SetRuleActive(0, false);
    EXPECT_EQ(config.m_routingRules[0].Destination, "  archive folder ");
    EXPECT_EQ(config.m_routingRules[0].Active, 0);

    // The setters write straight into the configuration, so the later save keeps what they wrote.
    config.m_bModified = 0;
    page.SaveTemplates();
    page.SaveRules();
    EXPECT_EQ(config.m_bModified, 0) << "the save clears the flag itself";
    EXPECT_EQ(config.m_routingTemplates[1].DistributionType, MailOriginal);
}

// A built-in template keeps its All/One and distribution type and cannot be deleted; its
// active flag stays editable.
TEST_F(RoutingPageTest, BuiltInTemplateKeepsTypeAndCannotBeDeleted)
{
    page.SetTemplateDistribution(0, "MailDelete");
    page.SetTemplateMatch(0, "One");
    page.SetTemplateActive(0, false);
    EXPECT_EQ(config.m_routingTemplates[0].DistributionType, 5);
    EXPECT_EQ(config.m_routingTemplates[0].AllConditionsMustMatch, 1);
    EXPECT_EQ(config.m_routingTemplates[0].Active, 0);

    config.m_bModified = 0;
    // Delete is enabled on the focused built-in row, but pressing it deletes nothing, asks nothing
    // and marks nothing.
    page.OnTemplateFocus(0);
    EXPECT_TRUE(page.CanDeleteTemplate());
    page.OnDeleteTemplate();
    EXPECT_EQ(config.m_routingTemplates.size(), 3u);
    EXPECT_EQ(page.TemplateRows().size(), 3u);
    EXPECT_EQ(config.m_bModified, 0);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(RoutingPageTest, NewTemplatesGetDistinctIds)
{
    // New templates are appended after the three with category 1, MailCopy, All and active. Their
    // row shows "Edit" in place of an empty condition list.
    page.OnNewTemplate();
    page.OnNewTemplate();
    ASSERT_EQ(config.m_routingTemplates.size(), 5u);
    const CMailRoutingTemplate& first = config.m_routingTemplates[3];
    const CMailRoutingTemplate& second = config.m_routingTemplates[4];
    EXPECT_FALSE(first.TemplateID.empty());
    EXPECT_NE(first.TemplateID, second.TemplateID);
    EXPECT_EQ(first.Category, 1);
    EXPECT_EQ(first.DistributionType, MailCopy);
    EXPECT_EQ(first.AllConditionsMustMatch, 1);
    EXPECT_EQ(first.Active, 1);
    const RoutingTemplateRow& row = page.TemplateRows()[4];
    EXPECT_TRUE(row.active);
    EXPECT_EQ(row.conditions, "Edit");
    EXPECT_EQ(row.match, "All");
    EXPECT_EQ(row.distribution, "MailCopy");
    EXPECT_EQ(config.m_bModified, 1);
}

// Focus past the end, buttons without a focus, edits and dialogs on a row just deleted, and a
// save run twice: nothing lands on a row that moved up, and grids and lists stay one to one.
TEST_F(RoutingPageTest, RowsOutsideTheListsChangeNothing)
{
    // 7 is past the three templates, and -1 means no rule is focused.
    page.OnTemplateFocus(7);
    EXPECT_FALSE(page.CanDeleteTemplate());
    page.OnDeleteTemplate();
    page.OnRuleFocus(-1);
    page.OnDeleteRule();
    page.OnRuleFocus(1);
    // Rule 1 is deleted here, so the calls below that name rule 1 or template 3 point past the
    // end.
    page.OnDeleteRule();
    page.SetRuleDestination(1, "lost@example.com");
    page.SetRuleActive(1, false);
    page.SetTemplateMatch(3, "One");
    page.SetTemplateActive(3, false);
    EXPECT_FALSE(page.BeginTemplateConditions(3));
    EXPECT_FALSE(page.BeginRuleValues(1));
    // End calls without a matching Begin must do nothing.
    page.EndTemplateConditions(true);
    page.EndRuleValues(true);
    for (int save = 0; save < 2; ++save) {
        page.SaveTemplates();
        page.SaveRules();
    }
    ASSERT_EQ(config.m_routingRules.size(), 1u);
    EXPECT_EQ(page.RuleRows().size(), 1u);
    EXPECT_EQ(config.m_routingRules[0].TemplateID, "{unknown}");
    EXPECT_EQ(config.m_routingRules[0].Destination, "");
    EXPECT_EQ(config.m_routingRules[0].Active, 1);
    ASSERT_EQ(config.m_routingTemplates.size(), 3u);
    EXPECT_EQ(page.TemplateRows().size(), 3u);
    EXPECT_EQ(config.m_routingTemplates[2].DistributionType, MailNoDelivery);
    EXPECT_TRUE(prompt.asked.empty());
}

// label names the instance, row is the focused template, answer is the scripted reply, questions
// is how many confirmations are expected, and rulesLeft holds the template ids of the remaining
// rules.
struct DeleteCase {
    const char* label;
    int row;
    bool answer;
    size_t questions;
    std::vector<std::string> rulesLeft;
};

class RoutingDeleteTest : public RoutingPageTest, public ::testing::WithParamInterface<DeleteCase> {};

// Deleting a template whose rules remain asks whether those rules go too.
TEST_P(RoutingDeleteTest, DeletingTemplateAsksAboutItsRules)
{
    const DeleteCase& c = GetParam();
    // A fourth template with no rules, at index 3, is added and the page reinitialised so it
    // shows.
    config.m_routingTemplates.push_back(MakeTemplate("{UNUSED}", 1, MailCopy, {}));
    page.InitialUpdate();
    prompt.answers = {c.answer};
    page.OnTemplateFocus(c.row);
    page.OnDeleteTemplate();
    EXPECT_EQ(prompt.asked.size(), c.questions);
    // Each case deletes exactly one template, so four become three whatever the answer.
    EXPECT_EQ(config.m_routingTemplates.size(), 3u);
    std::vector<std::string> left;
    for (const MailRoutingRule& rule : config.m_routingRules)
        left.push_back(rule.TemplateID);
    EXPECT_EQ(left, c.rulesLeft);
    EXPECT_EQ(page.RuleRows().size(), left.size());
    EXPECT_EQ(config.m_bModified, 1);
}

// Row 1 is {UNKNOWN}, whose rule is stored as {unknown}; row 3 is the unused template.
INSTANTIATE_TEST_SUITE_P(Cases, RoutingDeleteTest,
                         ::testing::Values(DeleteCase{"YesDeletesItsRules", 1, true, 1, {"{ADMIN}"}},
                                           DeleteCase{"NoKeepsItsRules", 1, false, 1, {"{unknown}", "{ADMIN}"}},
                                           DeleteCase{"UnusedTemplateAsksNothing", 3, true, 0, {"{unknown}", "{ADMIN}"}}),
                         testsupport::ByLabel());

TEST_F(RoutingPageTest, NewRuleNeedsASelectedTemplate)
{
    // With no template ever focused, New rule shows one message and adds nothing.
    page.OnNewRule();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "No template selected.");
    EXPECT_EQ(config.m_routingRules.size(), 2u);
    EXPECT_EQ(config.m_bModified, 0);

    page.OnTemplateFocus(2);
    page.OnTemplateFocus(-1);  // the focus left every row: New is off, the selection stays
    EXPECT_FALSE(page.CanNewRule());
    EXPECT_EQ(page.SelectedTemplateId(), "{ADMIN}");
    // The new rule copies {ADMIN}'s two conditions and its distribution.
    page.OnNewRule();
    ASSERT_EQ(config.m_routingRules.size(), 3u);
    EXPECT_EQ(config.m_routingRules[2].ConditionAttributeData.size(), 2u);
    EXPECT_EQ(page.RuleRows()[2].conditions, "MailRcpt= & MailSubject~");
    EXPECT_EQ(page.RuleRows()[2].distribution, "MailNoDelivery");
    EXPECT_EQ(config.m_bModified, 1);

    // Deleting rule 0 moves the {ADMIN} rule from index 1 to 0.
    page.OnRuleFocus(0);
    page.OnDeleteRule();
    ASSERT_EQ(config.m_routingRules.size(), 2u);
    EXPECT_EQ(config.m_routingRules[0].TemplateID, "{ADMIN}");
    EXPECT_EQ(page.RuleRows().size(), 2u);
}

// The conditions dialog: New twice, Delete row 0; Cancel leaves the template as it was and
// ends the editing like OK does, OK takes the edited list.
TEST_F(RoutingPageTest, ConditionDialogChangesTemplateOnlyOnOk)
{
    // Kept to compare against the cancelled run; the loop runs Cancel first, then OK, on the same
    // template.
    const std::vector<ConditionAttributesInfo> before = config.m_routingTemplates[2].ConditionAttribute;
    for (const bool ok : {false, true}) {
        config.m_bModified = 0;
        ASSERT_TRUE(page.BeginTemplateConditions(2));
        EXPECT_EQ(page.CurrentTemplate(), &config.m_routingTemplates[2]);
        RoutingConditionList list(config);
        // From two conditions, two New rows (each shown as MailRcpt=) are added, Delete(0) drops
        // the first and Delete(-1) does nothing, leaving three. SetOperator(0, "Regex") turns
        // MailSubject~ into MailSubjectRegEx, and SetMustMatch(1, false) turns row 1 into
        // MailRcpt!=.
        list.New();
        list.New();
        list.Delete(0);
        list.Delete(-1);
        list.SetOperator(0, "Regex");
        list.SetMustMatch(1, false);
        ASSERT_EQ(list.Rows().size(), 3u);
        EXPECT_EQ(list.Rows()[1].type, "MailRcpt");
        // OK is pressed on the dialog list only in the second run; EndTemplateConditions runs in
        // both and clears CurrentTemplate each time.
        if (ok)
            list.Ok();
        page.EndTemplateConditions(ok);
        EXPECT_EQ(page.CurrentTemplate(), nullptr);
        if (!ok) {
            EXPECT_EQ(config.m_routingTemplates[2].ConditionAttribute.size(), before.size());
            EXPECT_EQ(page.TemplateRows()[2].conditions, "MailRcpt= & MailSubject~");
            EXPECT_EQ(config.m_bModified, 0);
        }
    }
    const auto& conditions = config.m_routingTemplates[2].ConditionAttribute;
    ASSERT_EQ(conditions.size(), 3u);
    EXPECT_EQ(conditions[0].Type, MailSubject);
    EXPECT_EQ(conditions[0].Operator, Regex);
    EXPECT_EQ(conditions[1].ConditionMustMatch, 0);
    EXPECT_EQ(page.TemplateRows()[2].conditions, "MailSubjectRegEx & MailRcpt!= & MailRcpt=");
    EXPECT_EQ(config.m_bModified, 1);
}

TEST_F(RoutingPageTest, OkWithoutRowsLeavesNoConditions)
{
    ASSERT_TRUE(page.BeginTemplateConditions(0));
    RoutingConditionList list(config);
    // Deleting the built-in template's only condition and pressing OK leaves it with none, shown
    // as an empty text.
    list.Delete(0);
    list.Ok();
    page.EndTemplateConditions(true);
    EXPECT_TRUE(config.m_routingTemplates[0].ConditionAttribute.empty());
    EXPECT_EQ(page.TemplateRows()[0].conditions, "");
    // Index 3 is past the three templates.
    EXPECT_FALSE(page.BeginTemplateConditions(3));
}

TEST_F(RoutingPageTest, ValueDialogChangesRuleOnlyOnOk)
{
    for (const bool ok : {false, true}) {
        ASSERT_TRUE(page.BeginRuleValues(1));
        RoutingConditionValueList list(config);
        // The dialog holds one value row per condition of rule 1, which has {ADMIN}'s two.
        ASSERT_EQ(list.Rows().size(), 2u);
        EXPECT_EQ(list.Rows()[1].condition, "MailSubject~");
        list.SetValue(0, "sales@example.com");
        list.SetValue(1, "");
        if (ok)
            list.Ok();
        page.EndRuleValues(ok);
        EXPECT_EQ(page.CurrentRule(), nullptr);
        EXPECT_EQ(config.m_routingRules[1].ConditionAttributeData[0].Data, ok ? "sales@example.com" : "");
        EXPECT_EQ(config.m_bModified, ok ? 1 : 0);
    }
    // A value shows after its condition's sign; an empty value shows nothing.
    EXPECT_EQ(page.RuleRows()[1].conditions, "MailRcpt=sales@example.com & MailSubject~");
}

}  // namespace
