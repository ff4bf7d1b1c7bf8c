// CMemberTreeCtrl: the tree of the member dialogs over a CMemberTreeModel. Each top-level entry
// and its children become items in the model's order, with the person image (an address) or
// the two-persons image (a domain account). With check boxes (the multiple pick) every item
// shows its entry's check state as a state image, and a click on that image toggles the entry.
// The model stays the record of what is checked, so it answers for items scrolled out of view
// or under a collapsed account alike. The model must outlive the control and keep its entries
// (the items point at them). Main (UI) thread only.
#pragma once

#include <functional>
#include <string>

#include <wx/treectrl.h>

#include "console/model/CMemberTreeModel.h"

namespace console {

class CMemberTreeCtrl : public wxTreeCtrl {
public:
    CMemberTreeCtrl(wxWindow* parent, CMemberTreeModel& model, bool checkBoxes);

    // The entry behind an item; null for the hidden root or an invalid item. Nothing is selected
    // at first: wx's tree then reports its hidden root as the selection.
    MemberEntry* EntryOf(const wxTreeItemId& item) const;
    // The first item (in tree order) showing `text`; invalid when there is none.
    wxTreeItemId FindItem(const std::string& text) const;
    // Flips the item's entry and its check box.
    void Toggle(const wxTreeItemId& item);
    // Shows every entry's check state again, after the model changed them (Select all).
    void ShowChecks();

private:
    void Fill();
    void ForEachItem(const std::function<bool(const wxTreeItemId&)>& visit) const;

    CMemberTreeModel& m_model;
    bool m_checkBoxes;
};

}  // namespace console
