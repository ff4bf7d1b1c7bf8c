/*
 * Turns a CMemberTreeModel's entries into tree items and keeps the model as the only record of
 * check state. Fill puts each top-level entry under the hidden root and its direct children one
 * level below. Each item carries an EntryData that refers to its entry, so EntryOf, Toggle and
 * ShowChecks read and write the model's entries directly. ForEachItem walks those two levels in
 * tree order and stops as soon as its visitor returns false. State images and the click handler
 * exist only when the control was made with check boxes.
 */
#include "console/ui/CMemberTreeCtrl.h"

#include <wx/imaglist.h>

#include "console/ui/MemberImages.h"

namespace console {

namespace {

// Holds a reference, not a copy: the entry must stay at its address for as long as the item
// exists.
struct EntryData : wxTreeItemData {
    explicit EntryData(MemberEntry& member) : entry(member) {}
    MemberEntry& entry;
};

constexpr long kStyle = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE;

}  // namespace

CMemberTreeCtrl::CMemberTreeCtrl(wxWindow* parent, CMemberTreeModel& model, bool checkBoxes)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kStyle | wxBORDER_THEME),
      m_model(model),
      m_checkBoxes(checkBoxes)
{
    // Both image lists are square at 16 DIP, so a display at 150 % draws 24-pixel images.
    const int side = FromDIP(16);
    const wxColour background = GetBackgroundColour();
    // The images are added in the order of the indices named beside them, which the item images
    // and state images refer to.
    auto* images = new wxImageList(side, side, false);
    images->Add(DrawPersonImage(background, side));      // PersonImage
    images->Add(DrawTwoPersonsImage(background, side));  // TwoPersonsImage
    AssignImageList(images);
    if (m_checkBoxes) {
        auto* states = new wxImageList(side, side, false);
        states->Add(DrawCheckImage(*this, side, false));  // UncheckedImage
        states->Add(DrawCheckImage(*this, side, true));   // CheckedImage
        AssignStateImageList(states);
        // A click on an item's state image flips that item's entry.
        Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [this](wxTreeEvent& event) { Toggle(event.GetItem()); });
    }
    Fill();
}

void CMemberTreeCtrl::Fill()
{
    const wxTreeItemId root = AddRoot(wxString());
    auto add = [this](const wxTreeItemId& parent, MemberEntry& entry) {
        // A group entry shows the two-persons image both normally and when selected.
        const int image = entry.group ? TwoPersonsImage : PersonImage;
        const wxTreeItemId item =
            AppendItem(parent, wxString::FromUTF8(entry.text), image, image, new EntryData(entry));
        if (m_checkBoxes)
            SetItemState(item, entry.checked ? CheckedImage : UncheckedImage);
        return item;
    };
    for (MemberEntry& entry : m_model.Entries()) {
        const wxTreeItemId item = add(root, entry);
        // Only one level of children is added; children of a child get no items.
        for (MemberEntry& child : entry.children)
            add(item, child);
    }
}

MemberEntry* CMemberTreeCtrl::EntryOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    // The hidden root has no item data, so the cast yields null and so does EntryOf.
    auto* data = dynamic_cast<EntryData*>(GetItemData(item));
    return data != nullptr ? &data->entry : nullptr;
}

void CMemberTreeCtrl::ForEachItem(const std::function<bool(const wxTreeItemId&)>& visit) const
{
    wxTreeItemIdValue topCookie;
    for (wxTreeItemId top = GetFirstChild(GetRootItem(), topCookie); top.IsOk();
         top = GetNextChild(GetRootItem(), topCookie)) {
        if (!visit(top))
            return;
        wxTreeItemIdValue childCookie;
        for (wxTreeItemId child = GetFirstChild(top, childCookie); child.IsOk(); child = GetNextChild(top, childCookie))
            if (!visit(child))
                return;
    }
}

wxTreeItemId CMemberTreeCtrl::FindItem(const std::string& text) const
{
    wxTreeItemId found;
    ForEachItem([&](const wxTreeItemId& item) {
        // Every visited item was made by Fill and has an entry, so EntryOf is not null here;
        // returning false after the first match keeps the first item in tree order.
        if (EntryOf(item)->text == text)
            found = item;
        return !found.IsOk();
    });
    return found;
}

void CMemberTreeCtrl::Toggle(const wxTreeItemId& item)
{
    MemberEntry* entry = EntryOf(item);
    // Without check boxes a toggle changes neither the entry nor the item.
    if (entry == nullptr || !m_checkBoxes)
        return;
    entry->checked = !entry->checked;
    SetItemState(item, entry->checked ? CheckedImage : UncheckedImage);
}

void CMemberTreeCtrl::ShowChecks()
{
    if (!m_checkBoxes)
        return;
    ForEachItem([this](const wxTreeItemId& item) {
        SetItemState(item, EntryOf(item)->checked ? CheckedImage : UncheckedImage);
        return true;
    });
}

}  // namespace console
