/*
 * Mirrors the configuration's routing templates and rules in two row vectors, one for each grid,
 * kept at the same indices. Fill builds the rows from the configuration. Each cell-edit setter
 * changes its row, writes that row back through WriteTemplateRow or WriteRuleRow, and marks the
 * configuration modified. IsTemplateRow and IsRuleRow bound every index by both the row vector and
 * the configuration list, so an index valid in only one of them is refused. The focus handlers
 * choose the rows that the delete commands act on, and the last focused template's ID is what
 * OnNewRule builds from. The condition dialogs work on the configuration's scratch fields, and
 * m_currentTemplate or m_currentRule holds the index being edited in the meantime.
 */
#include "console/model/CViewSettingsReceiveRouting.h"

#include <algorithm>

#include "config/CMasterConfig.h"
#include "console/model/PageText.h"
#include "console/model/RoutingTexts.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace console {

CViewSettingsReceiveRouting::CViewSettingsReceiveRouting(CMasterConfig& config, Prompt& prompt)
    : CFormViewEx(config), m_prompt(prompt)
{
}

std::string CViewSettingsReceiveRouting::UnreadableListsText() const
{
    return UnreadableFileText(string_id::kSpamListsUnreadable, Config().m_spamListsFault);
}

void CViewSettingsReceiveRouting::Fill()
{
    // The rows are cleared first, so a refill replaces them instead of appending.
    m_templateRows.clear();
    m_ruleRows.clear();
    for (const CMailRoutingTemplate& routingTemplate : Config().m_routingTemplates)
        m_templateRows.push_back(MakeTemplateRow(routingTemplate));
    for (const MailRoutingRule& rule : Config().m_routingRules)
        m_ruleRows.push_back(MakeRuleRow(rule));
}

RoutingTemplateRow CViewSettingsReceiveRouting::MakeTemplateRow(const CMailRoutingTemplate& routingTemplate) const
{
    // The last field marks category 0 templates as fixed; their match and distribution are never
    // written back.
    return {routingTemplate.Active != 0, routingTemplate.GetDescription(),
            GetConditionMatchText(routingTemplate.AllConditionsMustMatch),
            GetDistributionTypeText(routingTemplate.DistributionType), routingTemplate.Category == 0};
}

RoutingRuleRow CViewSettingsReceiveRouting::MakeRuleRow(const MailRoutingRule& rule) const
{
    const auto& templates = Config().m_routingTemplates;
    // The distribution text is taken from the rule's template when the row is built and is not
    // refreshed later.
    return {rule.Active != 0, rule.GetDescription(templates), rule.Destination, rule.GetDistributionText(templates)};
}

bool CViewSettingsReceiveRouting::IsTemplateRow(size_t row) const
{
    // Both sizes are checked because the grid and the configuration could differ in length.
    return row < m_templateRows.size() && row < Config().m_routingTemplates.size();
}

bool CViewSettingsReceiveRouting::IsRuleRow(size_t row) const
{
    return row < m_ruleRows.size() && row < Config().m_routingRules.size();
}

// Only the fields the grid shows as editable are written; a text equal to the one the stored
// value shows keeps the stored value.
void CViewSettingsReceiveRouting::WriteTemplateRow(size_t row)
{
    // Callers check the row first; the index is not bounded here.
    const RoutingTemplateRow& shown = m_templateRows[row];
    CMailRoutingTemplate& routingTemplate = Config().m_routingTemplates[row];
    routingTemplate.Active = shown.active ? 1 : 0;
    if (shown.fixed)
        return;
    // Each conversion also receives the stored value, so a text the grid shows for that value can
    // leave it as it is.
    routingTemplate.AllConditionsMustMatch = ConditionMatchFromText(shown.match, routingTemplate.AllConditionsMustMatch);
    routingTemplate.DistributionType = DistributionTypeFromText(shown.distribution, routingTemplate.DistributionType);
}

void CViewSettingsReceiveRouting::WriteRuleRow(size_t row)
{
    MailRoutingRule& rule = Config().m_routingRules[row];
    rule.Active = m_ruleRows[row].active ? 1 : 0;
    // The destination text is copied as typed, without any check.
    rule.Destination = m_ruleRows[row].destination;
}

void CViewSettingsReceiveRouting::SetTemplateActive(size_t row, bool active)
{
    if (!IsTemplateRow(row))
        return;
    m_templateRows[row].active = active;
    WriteTemplateRow(row);
    MarkModified();
}

void CViewSettingsReceiveRouting::SetTemplateMatch(size_t row, const std::string& text)
{
    // Fixed rows ignore match edits even when the grid sends one.
    if (!IsTemplateRow(row) || m_templateRows[row].fixed)
        return;
    m_templateRows[row].match = text;
    WriteTemplateRow(row);
    MarkModified();
}

void CViewSettingsReceiveRouting::SetTemplateDistribution(size_t row, const std::string& text)
{
    if (!IsTemplateRow(row) || m_templateRows[row].fixed)
        return;
    m_templateRows[row].distribution = text;
    WriteTemplateRow(row);
    MarkModified();
}

void CViewSettingsReceiveRouting::SetRuleActive(size_t row, bool active)
{
    if (!IsRuleRow(row))
        return;
    m_ruleRows[row].active = active;
    WriteRuleRow(row);
    MarkModified();
}

void CViewSettingsReceiveRouting::SetRuleDestination(size_t row, const std::string& text)
{
    if (!IsRuleRow(row))
        return;
    m_ruleRows[row].destination = text;
    WriteRuleRow(row);
    MarkModified();
}

void CViewSettingsReceiveRouting::OnTemplateFocus(int row)
{
    // A negative or invalid row clears the focus. Only a valid focus updates m_selectedTemplateId,
    // so a lost focus keeps the last ID.
    m_templateFocus = row >= 0 && IsTemplateRow(static_cast<size_t>(row)) ? row : -1;
    if (m_templateFocus >= 0)
        m_selectedTemplateId = Config().m_routingTemplates[static_cast<size_t>(row)].TemplateID;
}

void CViewSettingsReceiveRouting::OnRuleFocus(int row)
{
    m_ruleFocus = row >= 0 && IsRuleRow(static_cast<size_t>(row)) ? row : -1;
}

void CViewSettingsReceiveRouting::OnNewTemplate()
{
    CMailRoutingTemplate routingTemplate;
    // The new template gets a fresh GUID as its ID. Category 1 makes the row non-fixed and the
    // template deletable.
    routingTemplate.TemplateID = CUtility::CreateGuidText();
    routingTemplate.AllConditionsMustMatch = 1;
    routingTemplate.DistributionType = MailCopy;
    routingTemplate.Category = 1;
    routingTemplate.Active = 1;
    RoutingTemplateRow row = MakeTemplateRow(routingTemplate);
    // The conditions cell shows the Edit caption in place of the description MakeTemplateRow
    // produced.
    row.conditions = platform::LoadString(string_id::kEdit);
    // The template and its row are appended together, so their indices stay matched.
    Config().m_routingTemplates.push_back(std::move(routingTemplate));
    m_templateRows.push_back(std::move(row));
    MarkModified();
}

void CViewSettingsReceiveRouting::OnDeleteTemplate()
{
    if (m_templateFocus < 0 || !IsTemplateRow(static_cast<size_t>(m_templateFocus)))
        return;
    auto& templates = Config().m_routingTemplates;
    // Category 0 templates are never deleted.
    if (templates[static_cast<size_t>(m_templateFocus)].Category == 0)
        return;
    // The ID is copied because the template is erased below. Rules are matched to it without
    // regard to case.
    const std::string templateId = templates[static_cast<size_t>(m_templateFocus)].TemplateID;
    const bool used = std::any_of(Config().m_routingRules.begin(), Config().m_routingRules.end(),
                                  [&](const MailRoutingRule& rule) { return util::EqualsNoCase(rule.TemplateID, templateId); });
    // The user is asked only when rules use the template; on No those rules are kept.
    if (used && m_prompt.AskYesNo(platform::LoadString(string_id::kDeleteRulesToo), PromptIcon::Question))
        DeleteRulesOf(templateId);
    templates.erase(templates.begin() + m_templateFocus);
    m_templateRows.erase(m_templateRows.begin() + m_templateFocus);
    m_templateFocus = -1;
    MarkModified();
}

void CViewSettingsReceiveRouting::DeleteRulesOf(const std::string& templateId)
{
    auto& rules = Config().m_routingRules;
    // Walks backwards, so an erase never shifts an index not yet visited, and stops at the shorter
    // vector. Example: if rules 1 and 3 match, 3 is erased first and then 1.
    for (size_t index = std::min(rules.size(), m_ruleRows.size()); index-- > 0;)
        if (util::EqualsNoCase(rules[index].TemplateID, templateId)) {
            rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(index));
            m_ruleRows.erase(m_ruleRows.begin() + static_cast<std::ptrdiff_t>(index));
        }
    // The focused index may have been erased, so the focus is cleared.
    m_ruleFocus = -1;
}

void CViewSettingsReceiveRouting::OnNewRule()
{
    // The ID stays empty until a valid template row has had the focus.
    if (m_selectedTemplateId.empty()) {
        m_prompt.Show(platform::LoadString(string_id::kNoTemplateSelected), PromptIcon::Information);
        return;
    }
    MailRoutingRule rule(m_selectedTemplateId, Config().m_routingTemplates);
    // The row is built before `rule` is moved into the configuration.
    m_ruleRows.push_back(MakeRuleRow(rule));
    Config().m_routingRules.push_back(std::move(rule));
    MarkModified();
}

void CViewSettingsReceiveRouting::OnDeleteRule()
{
    if (m_ruleFocus < 0 || !IsRuleRow(static_cast<size_t>(m_ruleFocus)))
        return;
    Config().m_routingRules.erase(Config().m_routingRules.begin() + m_ruleFocus);
    m_ruleRows.erase(m_ruleRows.begin() + m_ruleFocus);
    // The focus is cleared because the row it named is gone.
    m_ruleFocus = -1;
    MarkModified();
}

bool CViewSettingsReceiveRouting::BeginTemplateConditions(size_t row)
{
    if (!IsTemplateRow(row))
        return false;
    m_currentTemplate = row;
    // The dialog edits this copy; the template is left untouched until End is called with OK.
    Config().m_editConditions = Config().m_routingTemplates[row].ConditionAttribute;
    return true;
}

void CViewSettingsReceiveRouting::EndTemplateConditions(bool ok)
{
    // The index is checked again, since rows may have been removed while the dialog was open.
    // Without OK, the scratch copy is discarded.
    if (ok && m_currentTemplate && IsTemplateRow(*m_currentTemplate)) {
        CMailRoutingTemplate& routingTemplate = Config().m_routingTemplates[*m_currentTemplate];
        routingTemplate.ConditionAttribute = Config().m_editConditions;
        // The conditions cell is refreshed from the new description.
        m_templateRows[*m_currentTemplate].conditions = routingTemplate.GetDescription();
    }
    // Editing ends whatever the outcome, so CurrentTemplate() returns null afterwards.
    m_currentTemplate.reset();
}

bool CViewSettingsReceiveRouting::BeginRuleValues(size_t row)
{
    if (!IsRuleRow(row))
        return false;
    m_currentRule = row;
    // The rule's values are copied into scratch for the dialog, just as template conditions are.
    Config().m_editConditionValues = Config().m_routingRules[row].ConditionAttributeData;
    return true;
}

void CViewSettingsReceiveRouting::EndRuleValues(bool ok)
{
    if (ok && m_currentRule && IsRuleRow(*m_currentRule)) {
        MailRoutingRule& rule = Config().m_routingRules[*m_currentRule];
        rule.ConditionAttributeData = Config().m_editConditionValues;
        m_ruleRows[*m_currentRule].conditions = rule.GetDescription(Config().m_routingTemplates);
    }
    m_currentRule.reset();
}

const CMailRoutingTemplate* CViewSettingsReceiveRouting::CurrentTemplate() const
{
    // Non-null only between a successful Begin and the matching End.
    return m_currentTemplate ? &Config().m_routingTemplates[*m_currentTemplate] : nullptr;
}

const MailRoutingRule* CViewSettingsReceiveRouting::CurrentRule() const
{
    return m_currentRule ? &Config().m_routingRules[*m_currentRule] : nullptr;
}

void CViewSettingsReceiveRouting::SaveTemplates()
{
    // The loop stops at the first index missing from either vector. Unlike the cell edits, it
    // leaves the modified flag alone.
    for (size_t row = 0; IsTemplateRow(row); ++row)
        WriteTemplateRow(row);
}

void CViewSettingsReceiveRouting::SaveRules()
{
    for (size_t row = 0; IsRuleRow(row); ++row)
        WriteRuleRow(row);
}

}  // namespace console
