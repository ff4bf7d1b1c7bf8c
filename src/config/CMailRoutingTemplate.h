// CMailRoutingTemplate: what a routing rule tests (its conditions) and what it does when the
// test passes (the distribution type). A copyable value held in CMasterConfig. One thread.
#pragma once

#include <string>
#include <vector>

#include "config/RoutingTypes.h"

class CMailRoutingTemplate {
public:
    // Conditions joined as "MailSubject~ & MailFrom!=" (" | " when one condition is enough).
    std::string GetDescription() const;

    int AllConditionsMustMatch = 1;
    std::vector<ConditionAttributesInfo> ConditionAttribute;
    int DistributionType = MailCopy;
    int Category = 1;  // 0: the console does not let the user delete it
    std::string TemplateID;
    std::string m_strPluginName;  // set for templates made for a loaded plug-in; not stored
    int Active = 1;
};

// The text that joins the conditions of a description.
const char* ConditionJoiner(int allConditionsMustMatch);

// One condition as the description shows it: type text, "!" when it must not hold, symbol.
std::string DescribeCondition(int type, int op, int mustMatch);
