// EditableListModel: the entries of an editable list box (accounts, members, SMTP servers,
// mailing lists, feeds, plug-ins, attachment lists) and the events it gives its page. The page
// hears of every change the user makes, synchronously: a removal before the entry goes (after
// "Really delete %1?" was answered Yes; No changes nothing), an addition or rename after it
// happened. A new entry left empty is dropped without an event. The page may mark entries
// (ListEvents::MarksEntry), which the box shows in red. The member list box's Browse
// button applies the picks of the member dialogs through ApplyPicks. The wx list box renders
// this model and forwards its clicks. Main (UI) thread only.
#pragma once

#include <string>
#include <vector>

namespace console {

class Prompt;

// The page's side of a list box; `index` is the entry concerned.
class ListEvents {
public:
    virtual ~ListEvents() = default;
    // -1 when nothing is selected.
    virtual void OnSelectionChanged(int index) = 0;
    // The entry is still in the list while this runs and is removed right after.
    virtual void OnItemRemoved(int index) = 0;
    virtual void OnItemRenamed(int index) = 0;
    // After several entries were appended at once, `index` is the first of them.
    virtual void OnItemAdded(int index) = 0;
    // Whether the box shows entry `index` marked, as one the page cannot save as it is.
    virtual bool MarksEntry(int /*index*/) const { return false; }
};

enum class BrowseAction { Append, Replace };

// What a Browse does with the dialog's picks: append them (event "added" at `index`, the first
// new entry) or replace entry `index` (event "renamed").
struct BrowseDecision {
    BrowseAction action;
    int index;
};

// `multi`: the multiple-pick dialog was shown; `count` entries, `selected` the selected index
// (count, or none, when no existing entry is selected); `picks` the number of returned texts.
BrowseDecision DecideBrowse(bool multi, int count, int selected, int picks);

class EditableListModel {
public:
    explicit EditableListModel(ListEvents& events) : m_events(events) {}

    int Count() const { return static_cast<int>(m_entries.size()); }
    int Selected() const { return m_selected; }
    const std::string& Text(int index) const;
    const std::vector<std::string>& Entries() const { return m_entries; }
    bool IsMarked(int index) const { return m_events.MarksEntry(index); }

    // Filling by the page: no events.
    int AddItem(std::string text);
    void SetItemText(int index, std::string text);
    void RemoveAllItems();
    // Takes entry `index` out (an entry the page refused); no event. Outside the list: nothing.
    void RemoveItem(int index);
    void SelectItem(int index);

    // The user's actions.
    void UserSelect(int index);
    // Asks before removing the selected entry; answers whether it was removed. After a removal
    // the entry in its place (or the new last one) is selected and the page hears of it.
    bool UserDelete(Prompt& prompt);
    // The label editor of a new entry ended with `text`; an empty text adds nothing.
    void UserAdded(std::string text);
    // The label editor of entry `index` ended with `text`; an empty text renames nothing.
    void UserRenamed(int index, std::string text);
    // The picks of a member dialog after OK (`multi`: the multiple-pick dialog). Empty texts
    // add no entry and replace none.
    void ApplyPicks(bool multi, const std::vector<std::string>& picks);

private:
    bool IsEntry(int index) const { return index >= 0 && index < Count(); }

    ListEvents& m_events;
    std::vector<std::string> m_entries;
    int m_selected = -1;
};

}  // namespace console
