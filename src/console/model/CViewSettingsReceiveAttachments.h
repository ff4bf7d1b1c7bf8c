// CViewSettingsReceiveAttachments: the attachments page. It edits whether attachments are
// extracted, who is notified, whether the type rule works as a blacklist or a whitelist
// (ScanAllExceptGoods), and the two type lists (BAD: blacklist, GOOD: whitelist) that live in
// the spam-lists file. The switches reach the configuration on the save (CommitSettings); a
// list edit reaches it at once and marks the spam lists changed, so that only a save after a
// list edit writes that file. A type is stored as ReadAttachmentType reads it, as the spam-lists
// file's reader does ("pdf" for "*.PDF"); a text that leaves nothing is refused with a message.
// An entry that is no type ("tar.gz", typed or read from the file) is taken and marked
// (MarksEntry), MarkedTypesText names it with its mend, and the save refuses to write the lists
// until it is mended or deleted. The page hears the two list boxes through
// BlacklistEvents/WhitelistEvents and corrects their entries to what it stored. While the
// spam-lists file cannot be read the lists show nothing and take no edit (the file is never
// written then), and the page says why; the switches stay editable. Main (UI) thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/EditableListModel.h"

namespace console {

class Prompt;

// A line for each entry of the Blacklist and the Whitelist that is no type, naming it and its
// mend; empty when every entry is a type.
std::string MarkedTypesText(const CMasterConfig& config);

class CViewSettingsReceiveAttachments : public CFormViewEx {
public:
    // The grid's values as shown; `fileTypes` is the option text.
    struct Values {
        bool extract = false;
        bool notifyUser = false;
        bool notifyPM = false;
        std::string fileTypes;
    };

    CViewSettingsReceiveAttachments(CMasterConfig& config, Prompt& prompt);

    // The "File types" options, by mode: 0 "Blacklist", 1 "Whitelist".
    static std::vector<std::string> FileTypeOptions();
    const Values& Shown() const { return m_values; }
    Values& Edited() { return m_values; }

    // Why the spam-lists file cannot be read and what that means; empty when it was read or is
    // missing. While it is set the lists take no edit.
    std::string UnreadableListsText() const;
    bool ListsEditable() const { return UnreadableListsText().empty(); }
    // The page's words on its marked entries (MarkedTypesText); empty while there are none.
    std::string MarkedListsText() const;
    // The view is told after each change of a list, to show its marks anew.
    std::function<void()> m_listsChanged;

    ListEvents& BlacklistEvents() { return m_blacklist; }
    ListEvents& WhitelistEvents() { return m_whitelist; }
    // The list boxes' entries, which the page fills from the configuration here.
    void AttachLists(EditableListModel& blacklist, EditableListModel& whitelist);

    void CommitSettings() override;

protected:
    void Fill() override;

private:
    // One list box and the configuration list it edits.
    class TypeList : public ListEvents {
    public:
        TypeList(CViewSettingsReceiveAttachments& page, std::vector<std::string> CMasterConfig::*types);
        void Attach(EditableListModel& box);
        void OnSelectionChanged(int) override {}
        void OnItemRemoved(int index) override;
        void OnItemRenamed(int index) override;
        void OnItemAdded(int index) override;
        bool MarksEntry(int index) const override;

    private:
        std::vector<std::string>& Types() const;
        // The type entry `index` is read as, or nothing (with the message) when that is empty.
        bool Normalise(int index, std::string& type) const;

        CViewSettingsReceiveAttachments& m_page;
        std::vector<std::string> CMasterConfig::*m_types;
        EditableListModel* m_box = nullptr;
    };

    void ListChanged();

    Prompt& m_prompt;
    Values m_values;
    TypeList m_blacklist;
    TypeList m_whitelist;
};

}  // namespace console
