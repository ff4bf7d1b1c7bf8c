// The one evaluator of routing rules, judged in each of its dialects: header rules before a
// POP3 or IMAP download and routing at delivery decide alike and differ only in log lines.
#include "engine/RuleEvaluator.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineTestContext.h"
#include "engine/RoutingFixtures.h"
#include "platform/LogLine.h"
#include "testsupport/ParamLabel.h"

namespace {

using testsupport::Condition;
using testsupport::CountOf;
using testsupport::EngineTestContext;
using testsupport::Rule;
using testsupport::Template;

// Fixed values for every mail. The size is text that Bigger and Smaller compare as a number, for
// example 100001 > 100000. Date and Time conditions read the date text "2026-3-1 10:0:0".
RuleMailValues Mail()
{
    RuleMailValues values;
    values.header = "Subject: Invoice 17\r\nFrom: anna@example.test\r\n";
    values.recipient = "bert@example.test";
    values.from = "anna@example.test";
    values.subject = "Invoice 17";
    values.size = "100001";
    values.date = "2026-3-1 10:0:0";
    return values;
}

// "any" needs one satisfied condition and "all" needs every one. Rules find their template by ID
// without regard to case, so "ANY" matches; "gone" matches none.
const std::vector<CMailRoutingTemplate> kTemplates = {Template("any", 0), Template("all", 1)};

struct Case {
    const char* label;
    std::vector<MailRoutingRule> rules;
    std::vector<std::string> keywords;
    std::vector<std::string> regexes;
    // The indexes are in rule order; the test rebuilds them from the pointers the evaluator
    // returns.
    std::vector<size_t> applied;  // indexes of the rules that apply
};

// Comparisons: Equals and OperatorPlugin ignore case, Contains does not, and Bigger is strict, so
// 100001 passes "Bigger 100000" but not "Bigger 100001". Regex must match the whole value ("Inv.*"
// yes, "Inv" no), and an invalid pattern such as "(" matches nothing instead of failing. Type 42
// never matches, even negated.
std::vector<Case> Cases()
{
    // %LIST% in any case stands for the keyword list, or for the regex list with Regex, and one
    // matching entry is enough. An empty list never matches with Equals, Contains or Regex, but
    // Bigger compares against zero, so 100001 > 0 applies.
    return {
        {"EqualsIgnoresCase", {Rule("any", {Condition(MailSubject, Equals, "invoice 17")})}, {}, {}, {0}},
        {"ContainsIsCaseSensitive",
         {Rule("any", {Condition(MailSubject, Contains, "invoice")}),
          Rule("any", {Condition(MailSubject, Contains, "Invoice")})},
         {}, {}, {1}},
        {"MustMatchOffNegates",
         {Rule("any", {Condition(MailFrom, Contains, "spam", 0)}),
          Rule("any", {Condition(MailFrom, Contains, "anna", 0)})},
         {}, {}, {0}},
        {"SizeBiggerIsStrict",
         {Rule("any", {Condition(MailSize, Bigger, "100000")}), Rule("any", {Condition(MailSize, Bigger, "100001")})},
         {}, {}, {0}},
        {"SizeSmaller", {Rule("any", {Condition(MailSize, Smaller, "100002")})}, {}, {}, {0}},
        {"ListInLowerCaseUsesTheKeywords", {Rule("any", {Condition(MailSubject, Equals, "%list%")})},
         {"other", "INVOICE 17"}, {}, {0}},
        {"ContainsListEntry", {Rule("any", {Condition(MailFrom, Contains, "%LIST%")})}, {"nobody", "@example"}, {},
         {0}},
        {"EmptyListNeverMatches",
         {Rule("any", {Condition(MailSubject, Equals, "%LIST%")}),
          Rule("any", {Condition(MailSubject, Contains, "%LIST%")}),
          Rule("any", {Condition(MailSubject, Regex, "%LIST%")})},
         {}, {}, {}},
        {"ListWithBiggerComparesAgainstZero", {Rule("any", {Condition(MailSize, Bigger, "%LIST%")})}, {}, {}, {0}},
        {"RegexMatchesTheWholeValue",
         {Rule("any", {Condition(MailSubject, Regex, "Inv.*")}), Rule("any", {Condition(MailSubject, Regex, "Inv")})},
         {}, {}, {0}},
        {"RegexList", {Rule("any", {Condition(MailFrom, Regex, "%LIST%")})}, {}, {"^x.*", ".*@example\\.test"}, {0}},
        {"InvalidRegexDoesNotMatch", {Rule("any", {Condition(MailSubject, Regex, "(")})}, {}, {}, {}},
        {"PluginOperatorComparesLikeEquals", {Rule("any", {Condition(MailRcpt, OperatorPlugin, "BERT@example.test")})},
         {}, {}, {0}},
        {"DateAndTimeReadTheDateText",
         {Rule("all", {Condition(Date, Contains, "2026-3-1"), Condition(Time, Contains, "10:0:0")})}, {}, {}, {0}},
        {"HeaderTextContains", {Rule("any", {Condition(MailHeader, Contains, "From: anna")})}, {}, {}, {0}},
        {"FirstSatisfiedConditionDecidesWhenOneIsEnough",
         {Rule("any", {Condition(MailSubject, Contains, "Invoice"), Condition(MailFrom, Equals, "nobody")})}, {}, {},
         {0}},
        {"OneUnsatisfiedConditionRejectsWhenAllMustMatch",
         {Rule("all", {Condition(MailSubject, Contains, "Invoice"), Condition(MailFrom, Equals, "nobody")})}, {}, {},
         {}},
        {"NoSatisfiedConditionRejectsWhenOneIsEnough",
         {Rule("any", {Condition(MailSubject, Contains, "x"), Condition(MailFrom, Equals, "nobody")})}, {}, {}, {}},
        {"RuleWithoutConditionsNeverApplies",
         {Rule("any", {Condition(MailSubject, Contains, "Invoice")}), Rule("any", {}), Rule("all", {})}, {}, {},
         {0}},
        {"DeletedTemplateSkipsTheRule",
         {Rule("gone", {Condition(MailSubject, Contains, "Invoice")}),
          Rule("ANY", {Condition(MailSubject, Contains, "Invoice")})},
         {}, {}, {1}},
        {"UnknownTypeNeverMatchesNorTakesTheValueBefore",
         {Rule("any", {Condition(MailSubject, Equals, "Invoice 17")}),
          Rule("any", {Condition(42, Equals, "Invoice 17")}), Rule("any", {Condition(42, Equals, "x", 0)})},
         {}, {}, {0}},
    };
}

class RuleEvaluatorTable : public ::testing::TestWithParam<Case> {};

// All three dialects must pick the same rules for the same table row.
TEST_P(RuleEvaluatorTable, SameRulesApplyInEveryDialect)
{
    const Case& c = GetParam();
    for (RuleDialect dialect :
         {RuleDialect::Pop3HeaderRules, RuleDialect::ImapHeaderRules, RuleDialect::DeliveryRouting}) {
        // A fresh context for each dialect keeps one dialect's log lines out of the next one's
        // log.
        EngineTestContext test;
        // No readability flag is passed here, and the test expects that no rule is left unjudged.
        const RuleEvaluator evaluator(c.rules, kTemplates, c.keywords, c.regexes, dialect, test.m_logs.Log());
        std::vector<size_t> applied;
        const RuleEvaluation evaluation = evaluator.Evaluate(Mail());
        for (const AppliedRule& rule : evaluation.applied)
            applied.push_back(static_cast<size_t>(rule.rule - c.rules.data()));
        // The dialect is printed as a number so that a failure names the dialect that picked
        // differently.
        EXPECT_EQ(applied, c.applied) << "dialect " << static_cast<int>(dialect);
        EXPECT_TRUE(evaluation.unjudged.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleEvaluatorTable, ::testing::ValuesIn(Cases()), testsupport::ByLabel());

struct UnreadableCase {
    const char* label;
    std::vector<MailRoutingRule> rules;
    std::vector<size_t> applied;
    // Indexes of the rules that were neither applied nor rejected because they reached a list that
    // could not be read.
    std::vector<size_t> unjudged;
};

// When the lists cannot be read, a rule that reaches an Equals, Contains or Regex condition on
// %LIST% is left unjudged. A Bigger comparison still uses zero. A rule already decided by an
// earlier condition ("any" with a satisfied one, "all" with an unsatisfied one) is judged as
// usual. A rule that reaches the list after passing another condition is unjudged. A MailBody
// condition has no value, so it stops before the list is read.
std::vector<UnreadableCase> UnreadableCases()
{
    return {
        {"EachListOperatorLeavesItsRuleUnjudged",
         {Rule("any", {Condition(MailSubject, Equals, "%LIST%")}),
          Rule("any", {Condition(MailFrom, Contains, "%list%", 0)}),
          Rule("all", {Condition(MailSubject, Regex, "%LIST%")})},
         {}, {0, 1, 2}},
        {"OtherRulesAreStillJudged",
         {Rule("any", {Condition(MailSubject, Equals, "%LIST%")}),
          Rule("any", {Condition(MailSubject, Contains, "Invoice")})},
         {1}, {0}},
        {"ListOperandOfAComparisonIsNoList", {Rule("any", {Condition(MailSize, Bigger, "%LIST%")})}, {0}, {}},
        {"DecidedBeforeTheListConditionIsJudged",
         {Rule("any", {Condition(MailSubject, Contains, "Invoice"), Condition(MailFrom, Equals, "%LIST%")}),
          Rule("all", {Condition(MailSubject, Contains, "x"), Condition(MailFrom, Equals, "%LIST%")})},
         {0}, {}},
        {"ReachedAfterAnotherConditionIsUnjudged",
         {Rule("all", {Condition(MailSubject, Contains, "Invoice"), Condition(MailFrom, Contains, "%LIST%")}),
          Rule("any", {Condition(MailSubject, Contains, "x"), Condition(MailFrom, Contains, "%LIST%")})},
         {}, {0, 1}},
        {"ListConditionWithoutAValueIsNotJudged", {Rule("any", {Condition(MailBody, Contains, "%LIST%")})}, {}, {}},
    };
}

class RuleEvaluatorUnreadableLists : public ::testing::TestWithParam<UnreadableCase> {};

// Fault guarded: with a spam-lists file that could not be read every list was empty, so a rule
// "sender does not contain a keyword of %LIST%" applied to every mail.
TEST_P(RuleEvaluatorUnreadableLists, ARuleThatReachesAListIsNotJudged)
{
    const UnreadableCase& c = GetParam();
    EngineTestContext test;
    // The trailing false marks the lists as unreadable; the keyword and regex lists are empty as
    // well.
    const RuleEvaluator evaluator(c.rules, kTemplates, {}, {}, RuleDialect::DeliveryRouting, test.m_logs.Log(), false);
    const RuleEvaluation evaluation = evaluator.Evaluate(Mail());
    // Turns both result lists back into rule indexes, as the table test does.
    const auto indexes = [&](const std::vector<AppliedRule>& rules) {
        std::vector<size_t> found;
        for (const AppliedRule& rule : rules)
            found.push_back(static_cast<size_t>(rule.rule - c.rules.data()));
        return found;
    };
    EXPECT_EQ(indexes(evaluation.applied), c.applied);
    EXPECT_EQ(indexes(evaluation.unjudged), c.unjudged);
    // Exactly one send-log line per unjudged rule, because DeliveryRouting writes to LogKindSend.
    EXPECT_EQ(CountOf(test.LogOf(LogKindSend), "needs the spam-lists file, which cannot be read"),
              static_cast<int>(c.unjudged.size()));
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleEvaluatorUnreadableLists, ::testing::ValuesIn(UnreadableCases()),
                         testsupport::ByLabel());

// The body is not there before the download: a MailBody condition never matches, also when
// negated, and keeps no value from the condition judged before it (in this rule, an earlier
// rule or an earlier mail).
TEST(RuleEvaluator, MailBodyWithoutAValueNeverMatches)
{
    EngineTestContext test;
    const std::vector<MailRoutingRule> rules = {
        Rule("any", {Condition(MailSubject, Equals, "Invoice 17")}),
        Rule("all", {Condition(MailSubject, Equals, "Invoice 17"), Condition(MailBody, Equals, "Invoice 17")}),
        Rule("any", {Condition(MailBody, Contains, "zzz", 0)}),
    };
    const RuleEvaluator evaluator(rules, kTemplates, {}, {}, RuleDialect::Pop3HeaderRules, test.m_logs.Log());
    // Two passes show that the second mail takes no value left from the first; each time only rule
    // 0 applies.
    for (int mail = 0; mail < 2; ++mail) {
        const std::vector<AppliedRule> applied = evaluator.Evaluate(Mail()).applied;
        ASSERT_EQ(applied.size(), 1U);
        EXPECT_EQ(applied[0].rule, &rules[0]);
    }
    RuleMailValues withBody = Mail();
    withBody.body = "multipart/mixed";
    // With a body, rule 1 still fails because "multipart/mixed" is not "Invoice 17", while rule
    // 2's negated "contains zzz" is satisfied. Rules 0 and 2 apply.
    EXPECT_EQ(evaluator.Evaluate(withBody).applied.size(), 2U) << "a body value is judged like any other";
}

TEST(RuleEvaluator, InactiveRuleAndInactiveTemplateAreSkippedUnlogged)
{
    EngineTestContext test;
    std::vector<CMailRoutingTemplate> templates = kTemplates;
    templates.push_back(Template("off", 0));
    // Only the template is switched off; the second rule itself stays active.
    templates.back().Active = 0;
    std::vector<MailRoutingRule> rules = {Rule("any", {Condition(MailSubject, Contains, "Invoice")}),
                                          Rule("off", {Condition(MailSubject, Contains, "Invoice")})};
    rules[0].Active = 0;
    const RuleEvaluator evaluator(rules, templates, {}, {}, RuleDialect::DeliveryRouting, test.m_logs.Log());
    EXPECT_TRUE(evaluator.Evaluate(Mail()).applied.empty());
    // No "conditions" text in the send log shows that neither skipped rule wrote its rule line.
    EXPECT_EQ(test.LogOf(LogKindSend).find("conditions"), std::string::npos);
}

// ruleLine and valueLine are each dialect's prefixes; kind is the log that dialect must write to.
struct DialectLines {
    const char* label;
    RuleDialect dialect;
    int kind;
    const char* ruleLine;
    const char* valueLine;
};

class RuleEvaluatorLines : public ::testing::TestWithParam<DialectLines> {};

TEST_P(RuleEvaluatorLines, EachDialectWritesItsLinesToItsLog)
{
    const DialectLines& d = GetParam();
    EngineTestContext test;
    // Rule 0 passes its header condition and then fails "Subject equals x", so "all" stops. Rule 1
    // is decided by its first condition, so its second is never judged, and it is the one rule
    // applied.
    const std::vector<MailRoutingRule> rules = {
        Rule("all", {Condition(MailHeader, Contains, "Invoice"), Condition(MailSubject, Equals, "x")}),
        Rule("any", {Condition(MailFrom, Contains, "anna"), Condition(MailSubject, Equals, "never judged")},
             "copy@example.test"),
    };
    const RuleEvaluator evaluator(rules, kTemplates, {}, {}, d.dialect, test.m_logs.Log());
    ASSERT_EQ(evaluator.Evaluate(Mail()).applied.size(), 1U);

    const std::string log = test.LogOf(d.kind);
    const std::string expected[] = {
        std::string(d.ruleLine) + "0, 2 conditions",
        "mail value is mailheader ~ Invoice condition value: 1, must match: 1",
        std::string(d.valueLine) + "Invoice 17 = x condition value: 0, must match: 1",
        "all conditions must match, but one doesnt - break",
        std::string(d.ruleLine) + "1, 2 conditions",
        std::string(d.valueLine) + "anna@example.test ~ anna condition value: 1, must match: 1",
        "only one condition must match - break",
        "apply rule: " + GetDistributionTypeText(MailNotPull) + " destination: copy@example.test",
    };
    // Each search starts after the previous match, so the lines must appear in this order and not
    // merely somewhere in the log.
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
    EXPECT_EQ(log.find("never judged"), std::string::npos) << "a condition after the decision was judged";
    // The dialect's lines must not appear in the other log as well.
    const int otherKind = d.kind == LogKindSend ? LogKindReceive : LogKindSend;
    EXPECT_EQ(test.LogOf(otherKind).find("conditions"), std::string::npos);
}

// POP3 header rules log to the receive log, IMAP header rules and delivery routing to the send
// log. Only the two header dialects add "Header"/"header" to their prefixes.
INSTANTIATE_TEST_SUITE_P(
    Dialects, RuleEvaluatorLines,
    ::testing::Values(DialectLines{"Pop3HeaderRules", RuleDialect::Pop3HeaderRules, LogKindReceive, "Header rule ",
                                   "header mail value "},
                      DialectLines{"ImapHeaderRules", RuleDialect::ImapHeaderRules, LogKindSend, "Header rule ",
                                   "header mail value "},
                      DialectLines{"DeliveryRouting", RuleDialect::DeliveryRouting, LogKindSend, "rule ",
                                   "mail value "}),
    testsupport::ByLabel());

// The configuration's constructor judges m_routingRules with m_routingTemplates and m_keywordList.
// "invoice 17" equals the subject without regard to case.
TEST(RuleEvaluator, ConfigurationListsAreTheOnesJudged)
{
    EngineTestContext test;
    test.m_config.m_routingTemplates = kTemplates;
    test.m_config.m_routingRules = {Rule("any", {Condition(MailSubject, Equals, "%LIST%")})};
    test.m_config.m_keywordList = {"invoice 17"};
    const RuleEvaluator evaluator(test.m_config, RuleDialect::DeliveryRouting, test.m_logs.Log());
    EXPECT_EQ(evaluator.Evaluate(Mail()).applied.size(), 1U);
    EXPECT_EQ(CountOf(test.LogOf(LogKindSend), "apply rule: "), 1);

    // A non-empty m_spamListsFault makes the configuration's lists unreadable, so the same rule
    // moves from applied to unjudged.
    test.m_config.m_spamListsFault = "the spam-lists file /x cannot be read (it is empty (0 bytes))";
    const RuleEvaluator unreadable(test.m_config, RuleDialect::DeliveryRouting, test.m_logs.Log());
    const RuleEvaluation evaluation = unreadable.Evaluate(Mail());
    EXPECT_TRUE(evaluation.applied.empty());
    EXPECT_EQ(evaluation.unjudged.size(), 1U) << "the configuration's fault makes its lists unreadable";
}

}  // namespace
