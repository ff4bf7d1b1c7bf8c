/*
 * Fills a two-column grid once from the model's rows, with a fixed condition text and an editable
 * value in each. Each finished value edit is written straight into the model by row index, and OK
 * commits the edits and calls the model's Ok.
 */
#include "console/ui/CDlgRoutingConditionValues.h"

#include <wx/sizer.h>

#include "console/ui/CCustGridWnd.h"

namespace console {

namespace {

enum Column { kCondition = 0, kValue = 1 };

}  // namespace

CDlgRoutingConditionValues::CDlgRoutingConditionValues(wxWindow* parent, RoutingConditionValueList& model)
    : wxDialog(parent, wxID_ANY, "Routing Conditions Value List", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER),
      m_model(model)
{
    SetName("routing-condition-values");
    m_grid = new CCustGridWnd(this, "values",
                              {{637, 200, CCustGridWnd::CellKind::FixedText, {}},
                               {638, 150, CCustGridWnd::CellKind::Text, {}}});
    m_grid->SetMinSize(FromDIP(wxSize(460, 240)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);
    for (const RoutingConditionValueList::Row& shown : m_model.Rows()) {
        const int row = m_grid->AppendRow();
        m_grid->SetText(row, kCondition, shown.condition);
        m_grid->SetText(row, kValue, shown.value);
    }
    // Grid rows are appended in the model's order and never removed here, so a grid row equals the
    // model's row index.
    m_grid->onChanged = [this](int row, int col) {
        if (col == kValue)
            m_model.SetValue(static_cast<size_t>(row), m_grid->Text(row, col));
    };
    // Handling wxID_OK here replaces the dialog's default OK. Cancel keeps the default and never
    // calls the model's Ok.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

void CDlgRoutingConditionValues::OnOk()
{
    m_grid->SaveEditControlValue();
    m_model.Ok();
    EndModal(wxID_OK);
}

}  // namespace console
