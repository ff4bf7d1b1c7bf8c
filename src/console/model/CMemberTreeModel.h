// CMemberTreeModel: the entries of the member dialogs. From the accounts: a domain account is a
// group entry with its name and one entry per member address under it; a single account is an
// entry with its destination text; configuration order. The multiple pick checks entries and
// answers the checked texts in tree order (each top-level entry, then its children); "Select
// all" gives every entry the opposite of the first top-level entry's state. Main (UI) thread only.
#pragma once

#include <string>
#include <vector>

class CMasterConfig;

namespace console {

struct MemberEntry {
    std::string text;
    bool group = false;
    bool checked = false;
    std::vector<MemberEntry> children;
};

class CMemberTreeModel {
public:
    static CMemberTreeModel FromAccounts(const CMasterConfig& config);
    // Top-level entries only, in the given order (the directory's users).
    static CMemberTreeModel FromAddresses(const std::vector<std::string>& addresses);

    std::vector<MemberEntry>& Entries() { return m_entries; }
    const std::vector<MemberEntry>& Entries() const { return m_entries; }
    void SelectAll();
    std::vector<std::string> CheckedTexts() const;

private:
    std::vector<MemberEntry> m_entries;
};

}  // namespace console
