/*
 * Builds routing rules from their templates and describes them. Every lookup goes through
 * FindTemplate, a linear case-insensitive search by TemplateID, so a rule whose template is gone
 * falls back to defaults rather than failing.
 */
#include "config/MailRoutingRule.h"

#include "util/Text.h"

MailRoutingRule::MailRoutingRule(const std::string& templateId,
                                 const std::vector<CMailRoutingTemplate>& templates)
    : TemplateID(templateId)
{
    const CMailRoutingTemplate* found = FindTemplate(templates);
    if (found == nullptr)
        return;
    Active = found->Active;
    Category = found->Category;
    for (const ConditionAttributesInfo& condition : found->ConditionAttribute)
        ConditionAttributeData.push_back({condition.Type, condition.Operator, condition.ConditionMustMatch, {}});
}

const CMailRoutingTemplate* MailRoutingRule::FindTemplate(const std::vector<CMailRoutingTemplate>& templates) const
{
    for (const CMailRoutingTemplate& candidate : templates)
        if (util::EqualsNoCase(candidate.TemplateID, TemplateID))
            return &candidate;
    return nullptr;
}

std::string MailRoutingRule::GetDescription(const std::vector<CMailRoutingTemplate>& templates) const
{
    const CMailRoutingTemplate* found = FindTemplate(templates);
    // Without a template, the joiner for "all conditions must match" is used.
    const char* joiner = ConditionJoiner(found == nullptr ? 1 : found->AllConditionsMustMatch);
    std::string description;
    for (const ConditionAttributeValue& value : ConditionAttributeData) {
        if (!description.empty())
            description += joiner;
        // For example, two conditions with values "x" and "y" give the first condition's text plus
        // "x", the joiner, then the second's text plus "y".
        description += DescribeCondition(value.Type, value.Operator, value.ConditionMustMatch) + value.Data;
    }
    return description;
}

std::string MailRoutingRule::GetDistributionText(const std::vector<CMailRoutingTemplate>& templates) const
{
    const CMailRoutingTemplate* found = FindTemplate(templates);
    return found == nullptr ? std::string() : GetDistributionTypeText(found->DistributionType);
}
