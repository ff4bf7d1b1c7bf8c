/*
 * Edits a list of routing conditions in a grid of two drop-downs and a check box, with New and
 * Delete above it. Each finished cell edit is written into the model by row index. New and Delete
 * change the model, and ShowRows then rebuilds the whole grid from it. Delete is enabled only
 * while a grid row has the focus.
 */
#include "console/ui/CDlgRoutingConditions.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "console/model/RoutingTexts.h"
#include "console/ui/CCustGridWnd.h"
#include "platform/StringTable.h"

namespace console {

namespace {

enum Column { kType = 0, kOperator = 1, kMustMatch = 2 };

}  // namespace

CDlgRoutingConditions::CDlgRoutingConditions(wxWindow* parent, RoutingConditionList& model)
    : wxDialog(parent, wxID_ANY, "Routing Conditions Type List", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER),
      m_model(model)
{
    SetName("routing-conditions");
    auto* newButton = new wxButton(this, wxID_ANY, WxText(string_id::kNew));
    m_delete = new wxButton(this, wxID_ANY, WxText(string_id::kDelete));
    m_delete->Disable();
    m_grid = new CCustGridWnd(this, "conditions",
                              {{614, 150, CCustGridWnd::CellKind::Choice, ConditionTypeOptions()},
                               {615, 150, CCustGridWnd::CellKind::Choice, ConditionOperatorOptions()},
                               {616, 100, CCustGridWnd::CellKind::Check, {}}});
    m_grid->SetMinSize(FromDIP(wxSize(460, 220)));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(newButton, 0, wxRIGHT, FromDIP(6));
    buttons->Add(m_delete);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(buttons, 0, wxALL, FromDIP(8));
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);

    newButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNew(); });
    m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    // Binding wxID_OK here replaces the default OK handling, so the model's Ok runs only on OK and
    // Cancel ends without it.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_grid->onFocus = [this](int row) { m_delete->Enable(row >= 0); };
    m_grid->onChanged = [this](int row, int col) { OnCellChanged(row, col); };
    ShowRows();
}

void CDlgRoutingConditions::ShowRows()
{
    // ClearRows reports the focus to onFocus, which can disable Delete before the rows are
    // refilled.
    m_grid->ClearRows();
    for (const RoutingConditionList::Row& shown : m_model.Rows()) {
        const int row = m_grid->AppendRow();
        m_grid->SetText(row, kType, shown.type);
        m_grid->SetText(row, kOperator, shown.op);
        m_grid->SetCheck(row, kMustMatch, shown.mustMatch);
    }
    // Set again after refilling, since the cursor row may differ from what ClearRows reported.
    m_delete->Enable(m_grid->FocusRow() >= 0);
}

void CDlgRoutingConditions::OnCellChanged(int row, int col)
{
    // Rows are shown in the model's order, so the grid row is the model index; a column other than
    // these three is ignored.
    const auto index = static_cast<size_t>(row);
    if (col == kType)
        m_model.SetType(index, m_grid->Text(row, col));
    else if (col == kOperator)
        m_model.SetOperator(index, m_grid->Text(row, col));
    else if (col == kMustMatch)
        m_model.SetMustMatch(index, m_grid->IsChecked(row, col));
}

void CDlgRoutingConditions::OnNew()
{
    m_model.New();
    ShowRows();
}

void CDlgRoutingConditions::OnDelete()
{
    // Deletes the row that holds the grid cursor, the one whose focus enabled this button.
    m_model.Delete(m_grid->FocusRow());
    ShowRows();
}

void CDlgRoutingConditions::OnOk()
{
    m_grid->SaveEditControlValue();  // a cell still being edited counts
    m_model.Ok();
    EndModal(wxID_OK);
}

}  // namespace console
