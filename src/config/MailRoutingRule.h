// MailRoutingRule: applies one routing template (by its TemplateID) with a value for each of
// its conditions and a destination. A copyable value held in CMasterConfig; it refers to its
// template by text only, so renaming a template detaches its rules. One thread.
#pragma once

#include <string>
#include <vector>

#include "config/CMailRoutingTemplate.h"
#include "config/RoutingTypes.h"

class MailRoutingRule {
public:
    MailRoutingRule() = default;
    // A rule for the template of that ID: its conditions with empty values, its Active and
    // Category; active with Category 1 and no conditions when no template has that ID.
    MailRoutingRule(const std::string& templateId, const std::vector<CMailRoutingTemplate>& templates);
    virtual ~MailRoutingRule() = default;
    MailRoutingRule(const MailRoutingRule&) = default;
    MailRoutingRule& operator=(const MailRoutingRule&) = default;

    // The first template whose TemplateID equals ours without regard to case, or null.
    const CMailRoutingTemplate* FindTemplate(const std::vector<CMailRoutingTemplate>& templates) const;
    // Like the template's description, each condition followed by its value.
    std::string GetDescription(const std::vector<CMailRoutingTemplate>& templates) const;
    // The template's distribution text; "" when the template is gone.
    std::string GetDistributionText(const std::vector<CMailRoutingTemplate>& templates) const;

    std::vector<ConditionAttributeValue> ConditionAttributeData;
    int Active = 1;
    std::string TemplateID;
    std::string Destination;
    int Category = 1;
};
