// RoutingConditionValueList: what the value dialog of a routing rule edits. It works on the
// configuration's scratch list (CMasterConfig::m_editConditionValues), filled from the rule
// before the dialog opens and copied back only after OK. The conditions themselves are fixed by
// the rule's template; only the value texts change, and any text (also an empty one) is taken.
// Main thread only.
#pragma once

#include <string>
#include <vector>

class CMasterConfig;

namespace console {

class RoutingConditionValueList {
public:
    struct Row {
        std::string condition;  // "MailFrom!=": type text, "!" when it must not hold, symbol
        std::string value;
    };

    explicit RoutingConditionValueList(CMasterConfig& config) : m_config(config) {}

    std::vector<Row> Rows() const;
    void SetValue(size_t row, const std::string& text);
    // OK marks the configuration modified, changed or not.
    void Ok();

private:
    CMasterConfig& m_config;
};

}  // namespace console
