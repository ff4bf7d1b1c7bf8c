/*
 * Shows an EditableListModel in a one-column list and turns the buttons, the selection and the
 * label edits into calls on it. Each change goes to the model first, and Render then rebuilds the
 * list from the model, so the only state the view keeps is the New row while it is being edited.
 * The page fills the list through the plain setters, and the user acts through the model's User*
 * calls. CMemberListBox adds a Browse button whose picks go into the same model.
 */
#include "console/ui/CCustomListBox.h"

#include <wx/sizer.h>
#include <wx/utils.h>

namespace console {

CCustomListBox::CCustomListBox(wxWindow* parent, ListEvents& page, Prompt& prompt)
    : wxPanel(parent), m_model(page), m_prompt(prompt)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_buttons = new wxBoxSizer(wxHORIZONTAL);
    // wxBU_EXACTFIT keeps the one-character buttons as narrow as their labels.
    auto* add = new wxButton(this, wxID_NEW, "+", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    auto* remove = new wxButton(this, wxID_DELETE, "-", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_buttons->AddStretchSpacer();
    m_buttons->Add(add);
    m_buttons->Add(remove);
    sizer->Add(m_buttons, 0, wxEXPAND);
    m_list = new wxListView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
    m_list->AppendColumn(wxString());
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { NewItem(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CCustomListBox::OnSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CCustomListBox::OnSelected, this);
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, &CCustomListBox::OnEndLabelEdit, this);
    // Keeps the one column as wide as the list's client area, since the list shows no header to
    // resize it by.
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_list->SetColumnWidth(0, m_list->GetClientSize().GetWidth());
        event.Skip();
    });
}

int CCustomListBox::AddItem(const std::string& text)
{
    const int index = m_model.AddItem(text);
    Render();
    return index;
}

void CCustomListBox::SetItemText(int index, const std::string& text)
{
    m_model.SetItemText(index, text);
    Render();
}

void CCustomListBox::RemoveAllItems()
{
    m_model.RemoveAllItems();
    Render();
}

void CCustomListBox::SelectItem(int index)
{
    m_model.SelectItem(index);
    Render();
}

void CCustomListBox::NewItem()
{
    // The empty row exists only in the view until its editor ends with a text.
    m_newItem = m_list->InsertItem(m_list->GetItemCount(), wxString());
    m_list->EditLabel(m_newItem);
}

void CCustomListBox::DeleteSelected()
{
    if (m_model.UserDelete(m_prompt))
        Render();
}

void CCustomListBox::Render()
{
    // While m_bRendering is set, OnSelected ignores the events that DeleteAllItems and Select
    // raise, so a rebuild is never reported as the user's choice.
    m_bRendering = true;
    m_list->DeleteAllItems();
    for (int index = 0; index < m_model.Count(); ++index) {
        m_list->InsertItem(index, wxString::FromUTF8(m_model.Text(index)));
        if (m_model.IsMarked(index))
            m_list->SetItemTextColour(index, wxColour(255, 0, 0));
    }
    if (m_model.Selected() >= 0)
        m_list->Select(m_model.Selected());
    m_bRendering = false;
}

void CCustomListBox::OnSelected(wxListEvent& event)
{
    // A deselection also lands here; GetFirstSelected then gives -1, so the model hears that
    // nothing is selected.
    if (!m_bRendering)
        m_model.UserSelect(static_cast<int>(m_list->GetFirstSelected()));
    event.Skip();
}

void CCustomListBox::OnEndLabelEdit(wxListEvent& event)
{
    const long row = event.GetIndex();
    // A cancelled edit is passed on as the empty text, the same as an edit that left the field
    // empty.
    const std::string text = event.IsEditCancelled() ? std::string() : event.GetLabel().utf8_string();
    const bool isNew = row == m_newItem;
    m_newItem = -1;
    // The view is rebuilt from the model after the editor has closed.
    event.Veto();
    // A New row goes to the model as an addition; any other row goes as a rename of that index.
    if (isNew)
        m_model.UserAdded(text);
    else
        m_model.UserRenamed(static_cast<int>(row), text);
    CallAfter([this] { Render(); });
}

CMemberListBox::CMemberListBox(wxWindow* parent, ListEvents& page, Prompt& prompt, MemberPicker& picker)
    : CCustomListBox(parent, page, prompt), m_picker(picker)
{
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    ButtonRow()->Add(browse);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
}

void CMemberListBox::Browse()
{
    wxBusyCursor wait;
    // Any non-zero m_bMultiImport chooses the multiple pick. A picker that returns no value leaves
    // the model untouched, but the list is rendered anyway.
    if (m_bMultiImport != 0) {
        if (const auto picks = m_picker.PickMany(m_nImportMode))
            Model().ApplyPicks(true, *picks);
    } else if (const auto pick = m_picker.PickOne()) {
        Model().ApplyPicks(false, {*pick});
    }
    Render();
}

}  // namespace console
