// RuleEvaluator: judges the routing rules of the configuration against the values of one mail.
// The same evaluation serves the header rules before a download and the routing at delivery;
// the dialect chooses only the texts and log kinds of its lines. Each rule is judged in list
// order: inactive rules and rules whose template is gone or inactive are skipped; with the
// template's AllConditionsMustMatch off the first satisfied condition applies the rule, with
// it on the first unsatisfied condition rejects it; a rule without conditions never applies.
// A condition whose type has no value for this mail (MailBody before the download, an unknown
// type) never matches: it never borrows the value of another condition or mail.
// Regular expressions run through the bounded matcher (CUtility::RegexMatch).
// While the spam-lists file cannot be read, a rule whose judging reaches a condition on one of
// its lists (UsesSpamList) is not judged: it neither applies nor is refused, and the caller
// learns of it, so that no mail is judged by lists that are not there.
// Holds references to the configuration's lists; a const object may be reused for many mails.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/CMailRoutingTemplate.h"
#include "config/CMasterConfig.h"
#include "config/MailRoutingRule.h"

class CLogging;

// Which evaluation the lines belong to.
enum class RuleDialect {
    Pop3HeaderRules,  // before a POP3 download: receive log
    ImapHeaderRules,  // before an IMAP download: send log
    DeliveryRouting,  // at delivery: send log
};

// The value of each condition type for one mail; an empty optional has no value.
struct RuleMailValues {
    std::optional<std::string> header;     // MailHeader
    std::optional<std::string> recipient;  // MailRcpt
    std::optional<std::string> from;       // MailFrom
    std::optional<std::string> subject;    // MailSubject
    std::optional<std::string> body;       // MailBody: the Content-Type value at delivery; none before the download
    std::optional<std::string> size;       // MailSize, decimal bytes
    std::optional<std::string> date;       // Date and Time, "year-month-day hour:minute:second"

    const std::optional<std::string>& ValueOf(int conditionType) const;
};

// A rule that applied, with its template (so the caller acts on its DistributionType).
struct AppliedRule {
    const MailRoutingRule* rule;
    const CMailRoutingTemplate* routingTemplate;
};

// What the rules made of one mail, each list in list order.
struct RuleEvaluation {
    std::vector<AppliedRule> applied;
    // Rules that reached a condition on a list while the spam-lists file cannot be read.
    std::vector<AppliedRule> unjudged;
};

class RuleEvaluator {
public:
    RuleEvaluator(const std::vector<MailRoutingRule>& rules, const std::vector<CMailRoutingTemplate>& templates,
                  const std::vector<std::string>& keywordList, const std::vector<std::string>& regexList,
                  RuleDialect dialect, const CLogging& log, bool listsReadable = true);
    // The rules, templates and lists of the configuration; the lists are readable unless
    // m_spamListsFault says otherwise.
    RuleEvaluator(const CMasterConfig& config, RuleDialect dialect, const CLogging& log);

    // Judges every rule; logs each rule, condition and applied rule ("apply rule: %s
    // destination: %s").
    RuleEvaluation Evaluate(const RuleMailValues& values) const;

    // Whether `value` matches the condition's operator and data (before ConditionMustMatch).
    bool Matches(const ConditionAttributeValue& condition, const std::string& value) const;

private:
    enum class Verdict { Applies, DoesNotApply, Unjudged };
    Verdict Judge(const MailRoutingRule& rule, const CMailRoutingTemplate& routingTemplate,
                  const RuleMailValues& values) const;
    // Whether the condition holds; nothing when it needs a list that cannot be read.
    std::optional<bool> ConditionSatisfied(const ConditionAttributeValue& condition, const RuleMailValues& values) const;
    void LogCondition(const ConditionAttributeValue& condition, const std::string& value, bool matched) const;
    void Log(const std::string& text) const;
    int LineKind() const;

    const std::vector<MailRoutingRule>& m_rules;
    const std::vector<CMailRoutingTemplate>& m_templates;
    const std::vector<std::string>& m_keywordList;
    const std::vector<std::string>& m_regexList;
    RuleDialect m_dialect;
    const CLogging& m_log;
    bool m_listsReadable;
};
