/*
 * Builds the header-fields page: a two-column list grid filled from the model's fields, with New
 * and Delete buttons beside it. The grid's top-level rows stay in the same order as the model's
 * field list, so RowIndex turns a row into the model index used by delete, rename and check-state
 * calls. A rename is checked on the changing event, so a refused name never reaches the grid.
 * Check-box states are read back by a deferred SyncChecks, after the grid has handled the click or
 * key.
 */
#include "console/ui/CViewSettingsReceiveHeaderView.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/sizer.h>

#include "console/ui/GridProperties.h"
#include "console/ui/PageLayout.h"

namespace console {

CViewSettingsReceiveHeaderView::CViewSettingsReceiveHeaderView(wxWindow* parent, const wxString& name,
                                                               CViewSettingsReceiveHeader& page,
                                                               const PageServices& /*services*/)
    : CPageView(parent, name), m_page(page)
{
    // Rows are appended in the model's order, so a row's position under the grid root equals its
    // field's index in the model.
    m_grid = new CListPropertyGridCtrl(this, page);
    m_grid->SetColumnTitle(0, WxText(string_id::kActive));
    m_grid->SetColumnTitle(1, WxText(string_id::kFieldName));
    for (const CViewSettingsReceiveHeader::Field& field : page.Fields())
        AddRow(field);
    // Sets the first column, which holds the check box, to 40 DIP.
    m_grid->GetGrid()->SetSplitterPosition(FromDIP(40));

    auto* add = new wxButton(this, wxID_NEW, WxText(string_id::kNew));
    auto* remove = new wxButton(this, wxID_DELETE, WxText(string_id::kDelete));
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressNew(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressDelete(); });
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(add, 0, wxEXPAND | wxBOTTOM, FromDIP(6));
    buttons->Add(remove, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, FromDIP(10));
    sizer->Add(buttons, 0, wxTOP | wxRIGHT, FromDIP(10));
    SetSizer(sizer);

    m_grid->Bind(wxEVT_PG_CHANGING, &CViewSettingsReceiveHeaderView::OnChanging, this);
    // The grid toggles a box on these (CPageGrid); the model takes the states once it has.
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK})
        m_grid->GetGrid()->Bind(type, [this](wxMouseEvent& event) {
            // Skip lets the grid toggle the box itself; CallAfter runs SyncChecks only after that
            // handling, so IsChecked already reads the new state.
            event.Skip();
            CallAfter([this] { SyncChecks(); });
        });
    // The keyboard can toggle a box too, so key presses get the same deferred sync as clicks.
    m_grid->GetGrid()->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
        event.Skip();
        CallAfter([this] { SyncChecks(); });
    });
}

void CViewSettingsReceiveHeaderView::AddRow(const CViewSettingsReceiveHeader::Field& field)
{
    // The counter only grows, so names stay unique after deletes: after field0 to field2 exist and
    // field1 is deleted, the next row is field3.
    auto* row = new CCheckBoxEditProp("field" + std::to_string(m_nextRow++), field.name, field.checked);
    m_grid->Append(row);
    // wxPG_DONT_RECURSE makes only this row read-only.
    if (field.builtIn)
        m_grid->GetGrid()->SetPropertyReadOnly(row, true, wxPG_DONT_RECURSE);
}

// Scans only the root's direct children, which are exactly the field rows; any other property
// gives -1.
int CViewSettingsReceiveHeaderView::RowIndex(wxPGProperty* property) const
{
    if (property == nullptr)
        return -1;
    const wxPGProperty* root = m_grid->GetGrid()->GetRoot();
    for (unsigned index = 0; index < root->GetChildCount(); ++index)
        if (root->Item(index) == property)
            return static_cast<int>(index);
    return -1;
}

void CViewSettingsReceiveHeaderView::PressNew()
{
    // Nothing is added when the model refuses. The model appends its new field at the end, so the
    // new row goes last and positions stay matched.
    if (m_page.NewField())
        AddRow(m_page.Fields().back());
}

void CViewSettingsReceiveHeaderView::PressDelete()
{
    wxPGProperty* selected = m_grid->GetSelection();
    // With no selection RowIndex gives -1 and the model decides. The grid row is removed only when
    // the model accepted, so both lists keep the same length.
    if (m_page.DeleteField(RowIndex(selected)))
        m_grid->DeleteProperty(selected);
}

void CViewSettingsReceiveHeaderView::OnChanging(wxPropertyGridEvent& event)
{
    const int index = RowIndex(event.GetProperty());
    // A negative index means the property is not a field row, so the edit passes unchecked.
    if (index >= 0 && !m_page.RenameField(index, event.GetValue().GetString().utf8_string())) {
        // The page has told the user why; the row keeps its name.
        event.SetValidationFailureBehavior(0);
        event.Veto();
    }
}

void CViewSettingsReceiveHeaderView::SyncChecks()
{
    const wxPGProperty* root = m_grid->GetGrid()->GetRoot();
    // Sends every row's state each time, not only the clicked one; rows of another type are
    // skipped by the cast.
    for (unsigned index = 0; index < root->GetChildCount(); ++index)
        if (const auto* row = dynamic_cast<const CCheckBoxEditProp*>(root->Item(index)))
            m_page.SetChecked(static_cast<int>(index), row->IsChecked());
}

}  // namespace console
