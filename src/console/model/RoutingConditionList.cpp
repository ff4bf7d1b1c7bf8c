/*
 * Reads and edits the conditions dialog's rows directly in the configuration's scratch condition
 * list, turning stored type and operator numbers into their texts and back. Every setter ignores a
 * row index past the list's end, and OK only raises the modified flag.
 */
#include "console/model/RoutingConditionList.h"

#include "config/CMasterConfig.h"
#include "console/model/RoutingTexts.h"

namespace console {

std::vector<RoutingConditionList::Row> RoutingConditionList::Rows() const
{
    std::vector<Row> rows;
    for (const ConditionAttributesInfo& condition : m_config.m_editConditions)
        rows.push_back({GetConditionTypeText(condition.Type), GetConditionOperatorText(condition.Operator),
                        condition.ConditionMustMatch != 0});
    return rows;
}

void RoutingConditionList::New()
{
    m_config.m_editConditions.push_back({MailRcpt, Equals, 1});
}

void RoutingConditionList::Delete(int row)
{
    auto& conditions = m_config.m_editConditions;
    // The signed index is checked before the cast, so -1 is rejected instead of turning into a
    // huge size_t.
    if (row >= 0 && static_cast<size_t>(row) < conditions.size())
        conditions.erase(conditions.begin() + row);
}

void RoutingConditionList::SetType(size_t row, const std::string& text)
{
    if (row < m_config.m_editConditions.size()) {
        int& type = m_config.m_editConditions[row].Type;
        // The current type is the fallback, so a text that names no type leaves the stored value
        // as it was.
        type = ConditionTypeFromText(text, type);
    }
}

void RoutingConditionList::SetOperator(size_t row, const std::string& text)
{
    if (row < m_config.m_editConditions.size()) {
        int& op = m_config.m_editConditions[row].Operator;
        op = ConditionOperatorFromText(text, op);
    }
}

void RoutingConditionList::SetMustMatch(size_t row, bool mustMatch)
{
    if (row < m_config.m_editConditions.size())
        m_config.m_editConditions[row].ConditionMustMatch = mustMatch ? 1 : 0;
}

void RoutingConditionList::Ok()
{
    m_config.m_bModified = 1;
}

}  // namespace console
