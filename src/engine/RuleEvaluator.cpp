/*
 * Decides which routing rules apply to one mail. Evaluate walks the rules in list order and hands
 * each usable one to Judge, which asks ConditionSatisfied about each condition in turn.
 * ConditionSatisfied takes the mail's value for the condition's type from RuleMailValues::ValueOf,
 * tests it with Matches against the condition's data or against the keyword or regex list, and
 * inverts the result for a negated condition. Rules come back sorted into applied and unjudged,
 * the latter held up by an unreadable spam-lists file. Every step writes an old-style log line
 * whose kind follows the dialect.
 */
#include "engine/RuleEvaluator.h"

#include <cstdlib>

#include "logging/CLogging.h"
#include "platform/AsciiText.h"
#include "platform/LogLine.h"
#include "util/CUtility.h"

namespace {

// Integer value of a text like the C conversion of leading decimal digits: optional blanks
// and sign, 0 without digits. Out-of-range values saturate instead of being undefined.
long long LeadingInteger(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// True as soon as `test` accepts one entry; an empty list gives false.
bool AnyEntry(const std::vector<std::string>& list, const auto& test)
{
    for (const std::string& entry : list)
        if (test(entry))
            return true;
    return false;
}

}  // namespace

const std::optional<std::string>& RuleMailValues::ValueOf(int conditionType) const
{
    // Static, so the reference returned for an unknown type stays valid after the call.
    static const std::optional<std::string> kNoValue;
    switch (conditionType) {
    case MailHeader: return header;
    case MailRcpt: return recipient;
    case MailFrom: return from;
    case MailSubject: return subject;
    case MailBody: return body;
    case MailSize: return size;
    // Date and Time conditions both read the same date value.
    case Date:
    case Time: return date;
    default: return kNoValue;
    }
}

RuleEvaluator::RuleEvaluator(const std::vector<MailRoutingRule>& rules,
                             const std::vector<CMailRoutingTemplate>& templates,
                             const std::vector<std::string>& keywordList, const std::vector<std::string>& regexList,
                             RuleDialect dialect, const CLogging& log, bool listsReadable)
    : m_rules(rules), m_templates(templates), m_keywordList(keywordList), m_regexList(regexList),
      m_dialect(dialect), m_log(log), m_listsReadable(listsReadable)
{
}

// The lists count as readable only while the configuration records no spam-lists fault.
RuleEvaluator::RuleEvaluator(const CMasterConfig& config, RuleDialect dialect, const CLogging& log)
    : RuleEvaluator(config.m_routingRules, config.m_routingTemplates, config.m_keywordList, config.m_regexList,
                    dialect, log, config.m_spamListsFault.empty())
{
}

RuleEvaluation RuleEvaluator::Evaluate(const RuleMailValues& values) const
{
    const std::string rulePrefix = m_dialect == RuleDialect::DeliveryRouting ? "rule " : "Header rule ";
    RuleEvaluation evaluation;
    // The logged index is the rule's position in the full list, so skipped rules still use up
    // numbers.
    for (size_t index = 0; index < m_rules.size(); ++index) {
        const MailRoutingRule& rule = m_rules[index];
        const CMailRoutingTemplate* routingTemplate = rule.FindTemplate(m_templates);
        // A rule that is off, whose template is not found, or whose template is off is skipped
        // without a log line.
        if (!rule.Active || routingTemplate == nullptr || !routingTemplate->Active)
            continue;
        Log(rulePrefix + std::to_string(index) + ", " + std::to_string(rule.ConditionAttributeData.size()) +
            " conditions");
        switch (Judge(rule, *routingTemplate, values)) {
        case Verdict::Applies:
            Log("apply rule: " + GetDistributionTypeText(routingTemplate->DistributionType) +
                " destination: " + rule.Destination);
            // Applied rules keep the order of the rule list.
            evaluation.applied.push_back({&rule, routingTemplate});
            break;
        case Verdict::Unjudged:
            evaluation.unjudged.push_back({&rule, routingTemplate});
            break;
        case Verdict::DoesNotApply:
            break;
        }
    }
    return evaluation;
}

// With AllConditionsMustMatch off the first satisfied condition decides for the rule; with it
// on the first unsatisfied one decides against it. Judging stops at the decision, so later
// conditions are neither judged nor logged. A rule with no condition has nothing that could
// satisfy it and never applies.
// A condition that cannot be judged leaves the rule unjudged, whatever its later conditions say.
RuleEvaluator::Verdict RuleEvaluator::Judge(const MailRoutingRule& rule, const CMailRoutingTemplate& routingTemplate,
                                            const RuleMailValues& values) const
{
    const bool allMustMatch = routingTemplate.AllConditionsMustMatch != 0;
    for (const ConditionAttributeValue& condition : rule.ConditionAttributeData) {
        const std::optional<bool> satisfied = ConditionSatisfied(condition, values);
        if (!satisfied)
            return Verdict::Unjudged;
        if (*satisfied && !allMustMatch) {
            Log("only one condition must match - break");
            return Verdict::Applies;
        }
        if (!*satisfied && allMustMatch) {
            Log("all conditions must match, but one doesnt - break");
            return Verdict::DoesNotApply;
        }
    }
    // Reached only when no condition decided. In all-must-match mode, two satisfied conditions
    // give Applies. In any-one mode, two unsatisfied ones give DoesNotApply. An empty list gives
    // DoesNotApply in both modes.
    return allMustMatch && !rule.ConditionAttributeData.empty() ? Verdict::Applies : Verdict::DoesNotApply;
}

std::optional<bool> RuleEvaluator::ConditionSatisfied(const ConditionAttributeValue& condition,
                                                      const RuleMailValues& values) const
{
    const std::optional<std::string>& value = values.ValueOf(condition.Type);
    // A type without a value (the body before the download, an unknown type) is not judged:
    // it matches nothing, also when negated, and takes no value of another condition.
    if (!value) {
        LogCondition(condition, {}, false);
        return false;
    }
    // This check follows the value check, so a condition with no value yields false rather than
    // leaving the rule unjudged.
    if (!m_listsReadable && UsesSpamList(condition)) {
        Log("rule not judged: its condition " + GetConditionOperatorSymbol(condition.Operator) + " " + condition.Data +
            " needs the spam-lists file, which cannot be read");
        return std::nullopt;
    }
    const bool matched = Matches(condition, *value);
    LogCondition(condition, *value, matched);
    // A condition with ConditionMustMatch at 0 is satisfied when the test fails.
    return condition.ConditionMustMatch ? matched : !matched;
}

bool RuleEvaluator::Matches(const ConditionAttributeValue& condition, const std::string& value) const
{
    const std::string& data = condition.Data;
    // The one test that also decides, while the lists cannot be read, which conditions wait.
    const bool isList = UsesSpamList(condition);
    const auto equals = [&](const std::string& entry) { return platform::EqualsNoCaseAscii(value, entry); };
    const auto contains = [&](const std::string& entry) { return value.find(entry) != std::string::npos; };
    const auto regex = [&](const std::string& pattern) {
        return CUtility::RegexMatch(pattern, value, [this](int level, int kind, std::string_view text) {
                   m_log.WriteOldLogEntry(level, kind, text);
               }) != 0;
    };
    switch (condition.Operator) {
    // With a list, the value must equal any keyword, ignoring ASCII case. Without one, it must
    // equal the condition's data.
    case Equals: return isList ? AnyEntry(m_keywordList, equals) : equals(data);
    // Unlike Equals, this is a case-sensitive substring test.
    case Contains: return isList ? AnyEntry(m_keywordList, contains) : contains(data);
    // Only leading integers are compared, and never against a list. For example, value "1500
    // bytes" against data "1000" compares 1500 with 1000, so Bigger holds and Smaller does not.
    case Smaller: return LeadingInteger(value) < LeadingInteger(data);
    case Bigger: return LeadingInteger(value) > LeadingInteger(data);
    case Regex: return isList ? AnyEntry(m_regexList, regex) : regex(data);
    // Any other operator falls back to the case-insensitive equality with the data.
    default: return equals(data);
    }
}

void RuleEvaluator::LogCondition(const ConditionAttributeValue& condition, const std::string& value,
                                 bool matched) const
{
    const std::string tail = GetConditionOperatorSymbol(condition.Operator) + " " + condition.Data +
                             " condition value: " + std::to_string(matched ? 1 : 0) +
                             ", must match: " + std::to_string(condition.ConditionMustMatch);
    // A header condition logs no mail value, whatever the dialect.
    if (condition.Type == MailHeader) {
        Log("mail value is mailheader " + tail);
        return;
    }
    const char* prefix = m_dialect == RuleDialect::DeliveryRouting ? "mail value " : "header mail value ";
    Log(prefix + value + " " + tail);
}

void RuleEvaluator::Log(const std::string& text) const
{
    m_log.WriteOldLogEntry(LogLevelNormal, LineKind(), text);
}

int RuleEvaluator::LineKind() const
{
    // Pop3HeaderRules lines are logged as receive lines, and lines of any other dialect as send
    // lines.
    return m_dialect == RuleDialect::Pop3HeaderRules ? LogKindReceive : LogKindSend;
}
