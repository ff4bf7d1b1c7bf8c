// CViewSettingsReceiveRouting: the routing page of the Receiving area. It edits the
// configuration's routing templates and rules and holds what their two grids show, one row per
// list entry at the same index (every append and removal is done on both). A finished cell edit
// writes that row back at once and marks the configuration modified; the frame's save calls
// SaveTemplates and SaveRules, which write every row back again without touching the flag.
// Writing back changes only what the row's texts changed: a value the grid cannot show keeps
// its stored value (see RoutingTexts.h). The condition dialogs work on the configuration's
// scratch lists between Begin... and End...; only OK copies them back. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/CSettingsSaver.h"
#include "console/model/ConsoleServices.h"

class CMailRoutingTemplate;
class MailRoutingRule;

namespace console {

struct RoutingTemplateRow {
    bool active;
    std::string conditions;
    std::string match;
    std::string distribution;
    bool fixed;  // Category 0: All/One and distribution type are read-only, Delete keeps it
};

struct RoutingRuleRow {
    bool active;
    std::string conditions;
    std::string destination;
    std::string distribution;  // the template's, as it was when the page was built
};

class CViewSettingsReceiveRouting : public CFormViewEx, public RoutingStore {
public:
    CViewSettingsReceiveRouting(CMasterConfig& config, Prompt& prompt);

    // Why the spam-lists file, whose lists the rules' "%LIST%" values stand for, cannot be read;
    // empty when it was read or is missing. The rules stay editable.
    std::string UnreadableListsText() const;

    const std::vector<RoutingTemplateRow>& TemplateRows() const { return m_templateRows; }
    const std::vector<RoutingRuleRow>& RuleRows() const { return m_ruleRows; }

    // Finished cell edits of the two grids.
    void SetTemplateActive(size_t row, bool active);
    void SetTemplateMatch(size_t row, const std::string& text);
    void SetTemplateDistribution(size_t row, const std::string& text);
    void SetRuleActive(size_t row, bool active);
    void SetRuleDestination(size_t row, const std::string& text);

    // The grids' focus rows, -1 when no row has the focus. A focused template row becomes the
    // selected template; losing the focus keeps the last one.
    void OnTemplateFocus(int row);
    void OnRuleFocus(int row);
    bool CanNewRule() const { return m_templateFocus >= 0; }
    bool CanDeleteTemplate() const { return m_templateFocus >= 0; }
    bool CanDeleteRule() const { return m_ruleFocus >= 0; }
    const std::string& SelectedTemplateId() const { return m_selectedTemplateId; }

    void OnNewTemplate();
    // Removes the focused template unless it is of category 0. When rules still use it, the
    // user is asked whether to delete them too; No keeps them.
    void OnDeleteTemplate();
    // A rule from the selected template; "No template selected." when there is none.
    void OnNewRule();
    void OnDeleteRule();

    // The conditions dialog of template `row`: Begin fills the scratch list (false: no such
    // row); End copies it back only on OK and always ends the editing.
    bool BeginTemplateConditions(size_t row);
    void EndTemplateConditions(bool ok);
    bool BeginRuleValues(size_t row);
    void EndRuleValues(bool ok);
    const CMailRoutingTemplate* CurrentTemplate() const;
    const MailRoutingRule* CurrentRule() const;

    void SaveTemplates() override;
    void SaveRules() override;

protected:
    void Fill() override;

private:
    RoutingTemplateRow MakeTemplateRow(const CMailRoutingTemplate& routingTemplate) const;
    RoutingRuleRow MakeRuleRow(const MailRoutingRule& rule) const;
    void WriteTemplateRow(size_t row);
    void WriteRuleRow(size_t row);
    bool IsTemplateRow(size_t row) const;
    bool IsRuleRow(size_t row) const;
    void DeleteRulesOf(const std::string& templateId);

    Prompt& m_prompt;
    std::vector<RoutingTemplateRow> m_templateRows;
    std::vector<RoutingRuleRow> m_ruleRows;
    std::string m_selectedTemplateId;
    int m_templateFocus = -1;
    int m_ruleFocus = -1;
    std::optional<size_t> m_currentTemplate;
    std::optional<size_t> m_currentRule;
};

}  // namespace console
