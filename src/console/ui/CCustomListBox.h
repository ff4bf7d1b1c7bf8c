// CCustomListBox: the editable list box beside a page's grid: a one-column list with New and
// Delete buttons above it and in-place label editing. It renders an EditableListModel and
// forwards the user's actions to it, so the page hears of selection, removal (before, after
// "Really delete %1?"), rename and addition (after) synchronously through ListEvents. Entries
// the page marks show in red.
// CMemberListBox adds a Browse button that fills the list from the member dialogs: the
// multiple-pick dialog in its import mode when `m_bMultiImport` is set, else the single pick.
// Main (UI) thread only.
#pragma once

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "console/model/ConsoleServices.h"
#include "console/model/EditableListModel.h"

namespace console {

class CCustomListBox : public wxPanel {
public:
    CCustomListBox(wxWindow* parent, ListEvents& page, Prompt& prompt);

    EditableListModel& Model() { return m_model; }
    // Filling by the page, without events.
    int AddItem(const std::string& text);
    void SetItemText(int index, const std::string& text);
    void RemoveAllItems();
    void SelectItem(int index);
    int GetCount() const { return m_model.Count(); }
    int GetSelItem() const { return m_model.Selected(); }
    std::string GetItemText(int index) const { return m_model.Text(index); }

    // The buttons' actions (also what a test presses).
    void NewItem();
    void DeleteSelected();
    wxListView& List() { return *m_list; }

protected:
    // Shows the model's entries and selection again.
    void Render();
    wxBoxSizer* ButtonRow() { return m_buttons; }

private:
    void OnSelected(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);

    EditableListModel m_model;
    Prompt& m_prompt;
    wxListView* m_list = nullptr;
    wxBoxSizer* m_buttons = nullptr;
    long m_newItem = -1;  // the row of a New entry while its label is edited
    bool m_bRendering = false;
};

class CMemberListBox : public CCustomListBox {
public:
    CMemberListBox(wxWindow* parent, ListEvents& page, Prompt& prompt, MemberPicker& picker);

    void Browse();

    int m_bMultiImport = 0;
    int m_nImportMode = 0;

private:
    MemberPicker& m_picker;
};

}  // namespace console
