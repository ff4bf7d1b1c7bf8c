// Builders of routing conditions, templates and rules for the tests of the rule evaluator, the
// header rules and routing at delivery.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/CMailRoutingTemplate.h"
#include "config/MailRoutingRule.h"
#include "config/RoutingTypes.h"

namespace testsupport {

// mustMatch 0 makes the condition count as satisfied when the comparison fails; the default of 1
// keeps it as written.
inline ConditionAttributeValue Condition(int type, int op, std::string data, int mustMatch = 1)
{
    ConditionAttributeValue condition;
    condition.Type = type;
    condition.Operator = op;
    condition.Data = std::move(data);
    condition.ConditionMustMatch = mustMatch;
    return condition;
}

// An allMustMatch of 0 lets one satisfied condition apply the rule; 1 needs every condition.
inline CMailRoutingTemplate Template(std::string id, int allMustMatch, int distribution = MailNotPull)
{
    CMailRoutingTemplate routingTemplate;
    routingTemplate.TemplateID = std::move(id);
    routingTemplate.AllConditionsMustMatch = allMustMatch;
    routingTemplate.DistributionType = distribution;
    return routingTemplate;
}

// The rule joins its template through templateId. The destination has a default so that only tests
// about lines need one.
inline MailRoutingRule Rule(std::string templateId, std::vector<ConditionAttributeValue> conditions,
                            std::string destination = "dest@example.test")
{
    MailRoutingRule rule;
    rule.TemplateID = std::move(templateId);
    rule.ConditionAttributeData = std::move(conditions);
    rule.Destination = std::move(destination);
    return rule;
}

}  // namespace testsupport
