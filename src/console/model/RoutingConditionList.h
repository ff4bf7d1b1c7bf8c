// RoutingConditionList: what the conditions dialog of a routing template edits. It works on the
// configuration's scratch list (CMasterConfig::m_editConditions), which the routing page fills
// from the template before the dialog opens and copies back only after OK; row i is scratch
// entry i. Every type, operator and check state is accepted; a text that names no entry keeps
// the entry's value. Main thread only.
#pragma once

#include <string>
#include <vector>

class CMasterConfig;

namespace console {

class RoutingConditionList {
public:
    struct Row {
        std::string type;
        std::string op;
        bool mustMatch;
    };

    explicit RoutingConditionList(CMasterConfig& config) : m_config(config) {}

    std::vector<Row> Rows() const;
    // Appends MailRcpt / Equals / must match; duplicates are allowed.
    void New();
    // Removes the row; a row outside the list (-1: no focus row) removes nothing.
    void Delete(int row);
    void SetType(size_t row, const std::string& text);
    void SetOperator(size_t row, const std::string& text);
    void SetMustMatch(size_t row, bool mustMatch);
    // OK marks the configuration modified, changed or not.
    void Ok();

private:
    CMasterConfig& m_config;
};

}  // namespace console
