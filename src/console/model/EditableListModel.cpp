#include "console/model/EditableListModel.h"

#include "console/model/ConsoleServices.h"
#include "console/model/PageText.h"
#include "platform/Invariant.h"
#include "platform/StringIds.h"

namespace console {

BrowseDecision DecideBrowse(bool multi, int count, int selected, int picks)
{
    const bool existing = selected >= 0 && selected < count;
    // One pick replaces the selected entry; several (or none) are appended after the last.
    if (!existing || (multi && picks != 1))
        return {BrowseAction::Append, count};
    return {BrowseAction::Replace, selected};
}

const std::string& EditableListModel::Text(int index) const
{
    INVARIANT(IsEntry(index));
    return m_entries[static_cast<std::size_t>(index)];
}

int EditableListModel::AddItem(std::string text)
{
    m_entries.push_back(std::move(text));
    return Count() - 1;
}

void EditableListModel::SetItemText(int index, std::string text)
{
    INVARIANT(IsEntry(index));
    m_entries[static_cast<std::size_t>(index)] = std::move(text);
}

void EditableListModel::RemoveAllItems()
{
    m_entries.clear();
    m_selected = -1;
}

void EditableListModel::RemoveItem(int index)
{
    if (!IsEntry(index))
        return;
    m_entries.erase(m_entries.begin() + index);
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
}

void EditableListModel::SelectItem(int index)
{
    m_selected = IsEntry(index) ? index : -1;
}

void EditableListModel::UserSelect(int index)
{
    SelectItem(index);
    m_events.OnSelectionChanged(m_selected);
}

bool EditableListModel::UserDelete(Prompt& prompt)
{
    const int index = m_selected;
    if (!IsEntry(index) || !prompt.AskYesNo(PageText(string_id::kReallyDelete, {Text(index)}), PromptIcon::Question))
        return false;
    m_events.OnItemRemoved(index);
    m_entries.erase(m_entries.begin() + index);
    // The entry that moved into the removed one's place (or the new last one) is selected, and
    // the page is told: it has let go of the removed entry and shows the one the box marks.
    m_selected = IsEntry(index) ? index : Count() - 1;
    m_events.OnSelectionChanged(m_selected);
    return true;
}

void EditableListModel::UserAdded(std::string text)
{
    if (text.empty())
        return;
    const int index = AddItem(std::move(text));
    m_selected = index;
    m_events.OnItemAdded(index);
}

void EditableListModel::UserRenamed(int index, std::string text)
{
    if (text.empty() || !IsEntry(index))
        return;
    SetItemText(index, std::move(text));
    m_events.OnItemRenamed(index);
}

void EditableListModel::ApplyPicks(bool multi, const std::vector<std::string>& picks)
{
    INVARIANT(multi || picks.size() == 1);  // the single-pick dialog returns one text on OK
    // A pick without text (OK with nothing selected, an account without a destination) adds no
    // empty entry and never wipes the entry it would replace.
    const BrowseDecision decision = DecideBrowse(multi, Count(), m_selected, static_cast<int>(picks.size()));
    if ((decision.action == BrowseAction::Replace || !multi) && picks.front().empty())
        return;
    if (decision.action == BrowseAction::Replace) {
        SetItemText(decision.index, picks.front());
        m_events.OnItemRenamed(decision.index);
        return;
    }
    for (const std::string& pick : picks)
        if (!pick.empty())
            AddItem(pick);
    // The single-pick dialog selects its new entry; the multiple pick leaves the selection.
    if (!multi)
        m_selected = decision.index;
    m_events.OnItemAdded(decision.index);
}

}  // namespace console
