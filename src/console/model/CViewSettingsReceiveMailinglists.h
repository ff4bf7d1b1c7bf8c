// CViewSettingsReceiveMailinglists: the mailing lists page. The lists box shows the
// configuration's mailing lists (each named by its own address) in chain order, the members box
// the addresses of the selected list in their order; every change goes into the configuration
// at once (CommitSettings has nothing to do). Entry i of a box is list i, or address i of the
// selected list, so removals and renames act on the entry the box names, exactly once. The
// selected list is held by index and name and checked on every use: after its removal or a
// change of the chain it is no longer taken. Members can be added only while a list is
// selected (the view disables the members box otherwise). Names and members must be valid
// addresses (several joined by ';' pass too); an invalid text gets "Please specify a valid email
// address." and the box shows the configuration's state again. Main (UI) thread only.
#pragma once

#include <string>

#include "console/model/CFormViewEx.h"
#include "console/model/EditableListModel.h"

struct MailingList;
struct MailingListAddress;

namespace console {

class Prompt;

class CViewSettingsReceiveMailinglists : public CFormViewEx {
public:
    CViewSettingsReceiveMailinglists(CMasterConfig& config, Prompt& prompt);

    ListEvents& ListsEvents() { return m_listsEvents; }
    ListEvents& MembersEvents() { return m_membersEvents; }
    // The two boxes' entries; the lists box is filled from the configuration here.
    void AttachLists(EditableListModel& lists, EditableListModel& members);

    // The selected list, when it still stands at its index under its name; else null.
    const MailingList* SelectedList() const;
    bool CanAddMembers() const { return SelectedList() != nullptr; }

private:
    class Lists : public ListEvents {
    public:
        explicit Lists(CViewSettingsReceiveMailinglists& page) : m_page(page) {}
        void OnSelectionChanged(int index) override { m_page.ShowMembers(index); }
        void OnItemRemoved(int index) override { m_page.RemoveMailingList(index); }
        void OnItemRenamed(int index) override { m_page.RenameList(index); }
        void OnItemAdded(int index) override { m_page.AddLists(index); }

    private:
        CViewSettingsReceiveMailinglists& m_page;
    };
    class Members : public ListEvents {
    public:
        explicit Members(CViewSettingsReceiveMailinglists& page) : m_page(page) {}
        void OnSelectionChanged(int) override {}
        void OnItemRemoved(int index) override { m_page.RemoveMailingListAddress(index); }
        void OnItemRenamed(int index) override { m_page.RenameMember(index); }
        void OnItemAdded(int index) override { m_page.AddMembers(index); }

    private:
        CViewSettingsReceiveMailinglists& m_page;
    };

    MailingList* ListAt(int index) const;
    MailingList* Selected() const;
    // Selects list `index` (-1 or no such list: none) and shows its members.
    void ShowMembers(int index);
    // Unlinks and frees list `index` with its addresses.
    void RemoveMailingList(int index);
    // Unlinks and frees address `index` of the selected list.
    void RemoveMailingListAddress(int index);
    void RenameList(int index);
    void RenameMember(int index);
    void AddLists(int index);
    void AddMembers(int index);
    // True for a valid address; otherwise shows the message.
    bool CheckAddress(const std::string& text) const;

    Prompt& m_prompt;
    Lists m_listsEvents{*this};
    Members m_membersEvents{*this};
    EditableListModel* m_lists = nullptr;
    EditableListModel* m_members = nullptr;
    int m_selectedList = -1;
    std::string m_selectedName;
};

}  // namespace console
