/*
 * Lists each scratch condition value with its condition description and writes edited value texts
 * back into the configuration's scratch list; indexes past its end are ignored, and OK only sets
 * the modified flag.
 */
#include "console/model/RoutingConditionValueList.h"

#include "config/CMasterConfig.h"

namespace console {

std::vector<RoutingConditionValueList::Row> RoutingConditionValueList::Rows() const
{
    std::vector<Row> rows;
    for (const ConditionAttributeValue& value : m_config.m_editConditionValues)
        rows.push_back({DescribeCondition(value.Type, value.Operator, value.ConditionMustMatch), value.Data});
    return rows;
}

void RoutingConditionValueList::SetValue(size_t row, const std::string& text)
{
    if (row < m_config.m_editConditionValues.size())
        m_config.m_editConditionValues[row].Data = text;
}

void RoutingConditionValueList::Ok()
{
    m_config.m_bModified = 1;
}

}  // namespace console
