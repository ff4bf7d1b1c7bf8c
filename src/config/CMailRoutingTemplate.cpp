/*
 * Builds a routing template's description by joining, for each condition, its type text, a "!"
 * when it must not match, and its operator symbol.
 */
#include "config/CMailRoutingTemplate.h"

const char* ConditionJoiner(int allConditionsMustMatch)
{
    return allConditionsMustMatch != 0 ? " & " : " | ";
}

std::string DescribeCondition(int type, int op, int mustMatch)
{
    std::string text = GetConditionTypeText(type);
    if (mustMatch == 0)
        text += "!";
    return text + GetConditionOperatorSymbol(op);
}

std::string CMailRoutingTemplate::GetDescription() const
{
    std::string description;
    for (const ConditionAttributesInfo& condition : ConditionAttribute) {
        // The joiner goes only between conditions, so a template without conditions gives an empty
        // description.
        if (!description.empty())
            description += ConditionJoiner(AllConditionsMustMatch);
        description += DescribeCondition(condition.Type, condition.Operator, condition.ConditionMustMatch);
    }
    return description;
}
