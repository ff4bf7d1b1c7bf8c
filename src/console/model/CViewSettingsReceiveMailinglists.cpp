/*
 * Keeps the two list boxes and the configuration's singly linked chain of mailing lists in step.
 * Each box event arrives through the Lists or Members handler, is applied to the chain at once,
 * and then marks the configuration modified. Box entry i is found by walking i links from the
 * chain's head. A removal acts only when the box's text at that index equals the chain entry, so a
 * box out of step leaves the chain alone. The selected list is kept as an index plus a name, and
 * Selected() resolves it again on every use. AttachLists stores both boxes; until then the rename
 * and add handlers return without change.
 */
#include "console/model/CViewSettingsReceiveMailinglists.h"

#include "config/CMasterConfig.h"
#include "console/model/ConsoleServices.h"
#include "console/model/ListBoxItems.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/CUtility.h"

namespace console {

namespace {

// Walks `index` links from the list's first address and yields null when the chain ends first.
// Example: index 2 on a list of two addresses takes two steps, lands on null, and returns null.
MailingListAddress* AddressAt(const MailingList& list, int index)
{
    MailingListAddress* address = list.first;
    for (; address != nullptr && index > 0; --index)
        address = address->next;
    // The index reaches 0 only when every step was taken; a negative index never does, so it
    // yields null.
    return index == 0 ? address : nullptr;
}

}  // namespace

CViewSettingsReceiveMailinglists::CViewSettingsReceiveMailinglists(CMasterConfig& config, Prompt& prompt)
    : CFormViewEx(config), m_prompt(prompt)
{
}

void CViewSettingsReceiveMailinglists::AttachLists(EditableListModel& lists, EditableListModel& members)
{
    m_lists = &lists;
    m_members = &members;
    lists.RemoveAllItems();
    for (const MailingList* list = Config().m_mailingLists; list != nullptr; list = list->next)
        lists.AddItem(list->name);
    // Clears the selection and empties the members box, so the page starts with no list chosen.
    ShowMembers(-1);
}

MailingList* CViewSettingsReceiveMailinglists::ListAt(int index) const
{
    if (index < 0)
        return nullptr;
    MailingList* list = Config().m_mailingLists;
    // An index past the end runs off the chain, and the result is null.
    for (; list != nullptr && index > 0; --index)
        list = list->next;
    return list;
}

MailingList* CViewSettingsReceiveMailinglists::Selected() const
{
    MailingList* list = ListAt(m_selectedList);
    // The name check catches a chain that changed under the stored index. Example: "b@x" was
    // selected at index 2; if another list now stands there, the names differ and the result is
    // null.
    return list != nullptr && list->name == m_selectedName ? list : nullptr;
}

const MailingList* CViewSettingsReceiveMailinglists::SelectedList() const
{
    return Selected();
}

bool CViewSettingsReceiveMailinglists::CheckAddress(const std::string& text) const
{
    // IsValidEmailAddress reports a valid text with a nonzero result.
    if (CUtility::IsValidEmailAddress(text) != 0)
        return true;
    m_prompt.Show(platform::LoadString(string_id::kInvalidAddress), PromptIcon::Exclamation);
    return false;
}

void CViewSettingsReceiveMailinglists::ShowMembers(int index)
{
    const MailingList* list = ListAt(index);
    m_selectedList = list != nullptr ? index : -1;
    m_selectedName = list != nullptr ? list->name : std::string();
    // The selection is recorded even while the members box is not attached.
    if (m_members == nullptr)
        return;
    m_members->RemoveAllItems();
    if (list != nullptr)
        for (const MailingListAddress* address = list->first; address != nullptr; address = address->next)
            m_members->AddItem(address->address);
}

void CViewSettingsReceiveMailinglists::RemoveMailingList(int index)
{
    // Walking a pointer to the link lets the head and any inner entry be unlinked by the same
    // rewrite of *link.
    MailingList** link = &Config().m_mailingLists;
    for (int at = 0; *link != nullptr && at < index; ++at)
        link = &(*link)->next;
    // Only the entry the box names: a box out of step with the chain removes nothing.
    if (index < 0 || *link == nullptr || (m_lists != nullptr && m_lists->Text(index) != (*link)->name))
        return;
    MailingList* list = *link;
    *link = list->next;
    // Each address is taken from the front and freed before the list itself.
    while (MailingListAddress* address = list->first) {
        list->first = address->next;
        delete address;
    }
    delete list;
    // The box selects the entry that moves into the removed one's place (or the new last one)
    // once this returns; the members box shows that list.
    int count = 0;
    for (const MailingList* rest = Config().m_mailingLists; rest != nullptr; rest = rest->next)
        ++count;
    // Example: with three lists, removing index 2 leaves two and selects index 1, while removing
    // index 0 selects the new index 0; removing the only list gives count 0 and selects -1, which
    // means none.
    ShowMembers(index < count ? index : count - 1);
    MarkModified();
}

void CViewSettingsReceiveMailinglists::RemoveMailingListAddress(int index)
{
    MailingList* list = Selected();
    if (list == nullptr || index < 0)
        return;
    MailingListAddress** link = &list->first;
    for (int at = 0; *link != nullptr && at < index; ++at)
        link = &(*link)->next;
    // Like list removal, an address is unlinked only when the members box names it at that index.
    if (*link == nullptr || (m_members != nullptr && m_members->Text(index) != (*link)->address))
        return;
    MailingListAddress* address = *link;
    *link = address->next;
    delete address;
    --list->count;
    MarkModified();
}

void CViewSettingsReceiveMailinglists::RenameList(int index)
{
    MailingList* list = ListAt(index);
    if (list == nullptr || m_lists == nullptr)
        return;
    const std::string& text = m_lists->Text(index);
    if (CheckAddress(text)) {
        // If the renamed list is the selected one, its stored name follows the rename, so
        // Selected() still finds it.
        if (index == m_selectedList && list->name == m_selectedName)
            m_selectedName = text;
        list->name = text;
    } else {
        // A refused name puts the stored name back into the box.
        m_lists->SetItemText(index, list->name);
    }
    MarkModified();
}

void CViewSettingsReceiveMailinglists::RenameMember(int index)
{
    const MailingList* list = Selected();
    // AddressAt yields null when the index is outside the list.
    MailingListAddress* address = list != nullptr ? AddressAt(*list, index) : nullptr;
    if (address == nullptr || m_members == nullptr)
        return;
    const std::string& text = m_members->Text(index);
    if (CheckAddress(text))
        address->address = text;
    else
        m_members->SetItemText(index, address->address);
    MarkModified();
}

void CViewSettingsReceiveMailinglists::AddLists(int index)
{
    if (m_lists == nullptr || index < 0 || index >= m_lists->Count())
        return;
    // The text is copied before anything can drop the entry from the box.
    const std::string text = m_lists->Text(index);
    if (!CheckAddress(text)) {
        // A refused new entry leaves the box and never reaches the chain.
        DropItem(*m_lists, index);
        return;
    }
    Config().AddMailingList(text);
    // The box selects its new entry.
    ShowMembers(index);
    MarkModified();
}

void CViewSettingsReceiveMailinglists::AddMembers(int index)
{
    if (m_members == nullptr || index < 0)
        return;
    MailingList* list = Selected();
    if (list == nullptr) {
        // Nothing to add to: the box shows the configuration again.
        ShowMembers(-1);
        return;
    }
    // Entry `index` and any after it are new (an import adds several at once); a refused one is
    // taken out and the next moves up.
    for (int entry = index; entry < m_members->Count();) {
        if (CheckAddress(m_members->Text(entry))) {
            Config().AddMailingListAddress(m_members->Text(entry), list);
            ++entry;
        } else {
            DropItem(*m_members, entry);
        }
    }
    MarkModified();
}

}  // namespace console
