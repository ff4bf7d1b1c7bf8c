/*
 * Shows and edits the receive-routing templates and rules through CViewSettingsReceiveRouting in
 * two custom grids, each with New and Delete buttons above it. Grid callbacks pass cell edits,
 * focus changes and ellipsis clicks to the model; each button asks the model for the change,
 * refills the affected grid from the model's rows, reports the grid's focus row back and updates
 * which buttons are enabled. While the lists' file cannot be read, a notice above the grids says
 * so and is wrapped in Layout.
 */
#include "console/ui/CRoutingPageView.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "console/model/RoutingConditionList.h"
#include "console/model/RoutingConditionValueList.h"
#include "console/model/RoutingTexts.h"
#include "console/ui/CCustGridWnd.h"
#include "console/ui/CPageNotice.h"
#include "console/ui/CDlgRoutingConditionValues.h"
#include "console/ui/CDlgRoutingConditions.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// Both grids share these columns: column 2 holds a template's match and a rule's destination.
enum Column { kActive = 0, kConditions = 1, kMatchOrDestination = 2, kDistribution = 3 };

constexpr int kBorder = 8;              // DIP around the grids, their buttons and the notice
constexpr int kLeastNoticeWidth = 200;  // DIP

}  // namespace

CRoutingPageView::CRoutingPageView(wxWindow* parent, const wxString& name, CViewSettingsReceiveRouting& model,
                                   const PageServices& /*services*/)
    : CPageView(parent, name), m_model(model)
{
    using Kind = CCustGridWnd::CellKind;
    m_newTemplate = new wxButton(this, wxID_ANY, WxText(string_id::kNew));
    m_deleteTemplate = new wxButton(this, wxID_ANY, WxText(string_id::kDelete));
    // Each column is a caption string id, a width, a cell kind and, for choices, the options
    // offered.
    m_templates = new CCustGridWnd(this, "routing-templates",
                                   {{string_id::kActive, 45, Kind::Check, {}},
                                    {string_id::kConditionList, 200, Kind::Ellipsis, {}},
                                    {604, 60, Kind::Choice, ConditionMatchOptions()},
                                    {605, 140, Kind::Choice, DistributionTypeOptions()}});
    m_newRule = new wxButton(this, wxID_ANY, WxText(string_id::kNew));
    m_deleteRule = new wxButton(this, wxID_ANY, WxText(string_id::kDelete));
    // A rule's distribution column is fixed text: OnRuleChanged has no case for it.
    m_rules = new CCustGridWnd(this, "routing-rules",
                               {{string_id::kActive, 45, Kind::Check, {}},
                                {string_id::kConditionList, 200, Kind::Ellipsis, {}},
                                {636, 100, Kind::Text, {}},
                                {605, 100, Kind::FixedText, {}}});
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The rules on "%LIST%" judge no mail while the lists' file cannot be read: the page says so.
    if (const std::string unreadable = m_model.UnreadableListsText(); !unreadable.empty()) {
        m_notice = new CPageNotice(this, unreadable);
        sizer->Add(m_notice, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(kBorder));
    }
    // The border around the button rows and grids is written as 8, the same as kBorder.
    sizer->Add(MakeButtonRow(m_newTemplate, m_deleteTemplate, string_id::kTemplates), 0, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(m_templates, 4, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    sizer->Add(MakeButtonRow(m_newRule, m_deleteRule, string_id::kRules), 0, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(m_rules, 5, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizer(sizer);

    m_newTemplate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewTemplate(); });
    m_deleteTemplate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteTemplate(); });
    m_newRule->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewRule(); });
    m_deleteRule->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteRule(); });
    // Filled before the grids report: the cursor a filled grid puts on its first row is no
    // focus the user gave, so New rule and both Delete buttons start disabled.
    ShowTemplates();
    ShowRules();
    m_templates->onFocus = [this](int row) {
        m_model.OnTemplateFocus(row);
        EnableButtons();
    };
    m_rules->onFocus = [this](int row) {
        m_model.OnRuleFocus(row);
        EnableButtons();
    };
    m_templates->onChanged = [this](int row, int col) { OnTemplateChanged(row, col); };
    m_rules->onChanged = [this](int row, int col) { OnRuleChanged(row, col); };
    m_templates->onEllipsis = [this](int row) { EditTemplateConditions(row); };
    m_rules->onEllipsis = [this](int row) { EditRuleValues(row); };
    // Buttons start from the model's state with no focus reported yet.
    EnableButtons();
}

bool CRoutingPageView::Layout()
{
    // The notice is wrapped before the base layout, so the layout uses its wrapped height.
    if (m_notice != nullptr)
        m_notice->WrapToPage(kBorder, kLeastNoticeWidth);
    return CPageView::Layout();
}

// New and Delete at the left, the caption pushed to the right edge by the stretch spacer and
// aligned to the row's bottom.
wxSizer* CRoutingPageView::MakeButtonRow(wxButton* newButton, wxButton* deleteButton, int captionId)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(newButton, 0, wxRIGHT, FromDIP(6));
    row->Add(deleteButton);
    row->AddStretchSpacer();
    row->Add(new wxStaticText(this, wxID_ANY, WxText(captionId)), 0, wxALIGN_BOTTOM);
    return row;
}

void CRoutingPageView::ShowTemplates()
{
    // The grid is rebuilt from the model's rows each time: row numbers in the grid are the model's
    // indices.
    m_templates->ClearRows();
    for (const RoutingTemplateRow& shown : m_model.TemplateRows()) {
        const int row = m_templates->AppendRow();
        m_templates->SetCheck(row, kActive, shown.active);
        m_templates->SetText(row, kConditions, shown.conditions);
        m_templates->SetText(row, kMatchOrDestination, shown.match);
        m_templates->SetText(row, kDistribution, shown.distribution);
        // A fixed template's match and distribution cells are locked against edits.
        if (shown.fixed) {
            m_templates->LockCell(row, kMatchOrDestination);
            m_templates->LockCell(row, kDistribution);
        }
    }
}

void CRoutingPageView::ShowRules()
{
    m_rules->ClearRows();
    for (const RoutingRuleRow& shown : m_model.RuleRows()) {
        const int row = m_rules->AppendRow();
        m_rules->SetCheck(row, kActive, shown.active);
        m_rules->SetText(row, kConditions, shown.conditions);
        m_rules->SetText(row, kMatchOrDestination, shown.destination);
        m_rules->SetText(row, kDistribution, shown.distribution);
    }
}

void CRoutingPageView::EnableButtons()
{
    m_newRule->Enable(m_model.CanNewRule());
    m_deleteTemplate->Enable(m_model.CanDeleteTemplate());
    m_deleteRule->Enable(m_model.CanDeleteRule());
}

// The conditions column is edited only through the ellipsis dialog, so it has no case here.
void CRoutingPageView::OnTemplateChanged(int row, int col)
{
    const auto index = static_cast<size_t>(row);
    if (col == kActive)
        m_model.SetTemplateActive(index, m_templates->IsChecked(row, col));
    else if (col == kMatchOrDestination)
        m_model.SetTemplateMatch(index, m_templates->Text(row, col));
    else if (col == kDistribution)
        m_model.SetTemplateDistribution(index, m_templates->Text(row, col));
}

void CRoutingPageView::OnRuleChanged(int row, int col)
{
    const auto index = static_cast<size_t>(row);
    if (col == kActive)
        m_model.SetRuleActive(index, m_rules->IsChecked(row, col));
    else if (col == kMatchOrDestination)
        m_model.SetRuleDestination(index, m_rules->Text(row, col));
}

void CRoutingPageView::OnNewTemplate()
{
    m_model.OnNewTemplate();
    ShowTemplates();
    // The refilled grid's focus row is reported, so the model's focus matches what the grid shows.
    m_model.OnTemplateFocus(m_templates->FocusRow());
    EnableButtons();
}

void CRoutingPageView::OnDeleteTemplate()
{
    m_model.OnDeleteTemplate();
    ShowTemplates();
    ShowRules();  // the user may have deleted the template's rules with it
    m_model.OnTemplateFocus(m_templates->FocusRow());
    m_model.OnRuleFocus(m_rules->FocusRow());
    EnableButtons();
}

void CRoutingPageView::OnNewRule()
{
    m_model.OnNewRule();
    ShowRules();
    m_model.OnRuleFocus(m_rules->FocusRow());
    EnableButtons();
}

void CRoutingPageView::OnDeleteRule()
{
    m_model.OnDeleteRule();
    ShowRules();
    m_model.OnRuleFocus(m_rules->FocusRow());
    EnableButtons();
}

void CRoutingPageView::EditTemplateConditions(int row)
{
    // A negative row, or a model that refuses to begin, opens no dialog.
    if (row < 0 || !m_model.BeginTemplateConditions(static_cast<size_t>(row)))
        return;
    RoutingConditionList list(m_model.Config());
    CDlgRoutingConditions dialog(this, list);
    // OK keeps the dialog's changes and any other ending discards them; the model decides which.
    m_model.EndTemplateConditions(dialog.ShowModal() == wxID_OK);
    // The conditions cell is read back from the model after either ending, so it shows what the
    // model kept.
    m_templates->SetText(row, kConditions, m_model.TemplateRows()[static_cast<size_t>(row)].conditions);
}

void CRoutingPageView::EditRuleValues(int row)
{
    if (row < 0 || !m_model.BeginRuleValues(static_cast<size_t>(row)))
        return;
    RoutingConditionValueList list(m_model.Config());
    CDlgRoutingConditionValues dialog(this, list);
    m_model.EndRuleValues(dialog.ShowModal() == wxID_OK);
    // As for templates, the rule's conditions cell is refreshed from the model's row.
    m_rules->SetText(row, kConditions, m_model.RuleRows()[static_cast<size_t>(row)].conditions);
}

}  // namespace console
