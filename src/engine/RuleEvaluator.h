// RuleEvaluator: judges the routing rules of the configuration against the values of one mail.
// The same evaluation serves the header rules before a download and the routing at delivery;
// the dialect chooses only the texts and log kinds of its lines. Each rule is judged in list
// order: inactive rules and rules whose template is gone or inactive are skipped; with the
// template's AllConditionsMustMatch off the first satisfied condition applies the rule, with
// it on the first unsatisfied condition rejects it; a rule without conditions never applies.
// A condition whose type has no value for this mail (MailBody before the download, an unknown
// type) never matches: it never borrows the value of another condition or mail.
// Regular expressions run through the bounded matcher (CUtility::RegexMatch).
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

class RuleEvaluator {
public:
    RuleEvaluator(const std::vector<MailRoutingRule>& rules, const std::vector<CMailRoutingTemplate>& templates,
                  const std::vector<std::string>& keywordList, const std::vector<std::string>& regexList,
                  RuleDialect dialect, const CLogging& log);
    // The rules, templates and lists of the configuration.
    RuleEvaluator(const CMasterConfig& config, RuleDialect dialect, const CLogging& log);

    // Judges every rule; logs each rule, condition and applied rule ("apply rule: %s
    // destination: %s"); returns the applied rules in list order.
    std::vector<AppliedRule> Evaluate(const RuleMailValues& values) const;

    // Whether `value` matches the condition's operator and data (before ConditionMustMatch).
    bool Matches(const ConditionAttributeValue& condition, const std::string& value) const;

private:
    bool RuleApplies(const MailRoutingRule& rule, const CMailRoutingTemplate& routingTemplate,
                     const RuleMailValues& values) const;
    bool ConditionSatisfied(const ConditionAttributeValue& condition, const RuleMailValues& values) const;
    void LogCondition(const ConditionAttributeValue& condition, const std::string& value, bool matched) const;
    void Log(const std::string& text) const;
    int LineKind() const;

    const std::vector<MailRoutingRule>& m_rules;
    const std::vector<CMailRoutingTemplate>& m_templates;
    const std::vector<std::string>& m_keywordList;
    const std::vector<std::string>& m_regexList;
    RuleDialect m_dialect;
    const CLogging& m_log;
};
