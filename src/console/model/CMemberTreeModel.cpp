/*
 * Builds the member dialogs' check tree from the accounts or from a plain address list, toggles
 * all checks at once and collects the checked texts. Only FromAccounts creates groups, and they
 * are one level deep.
 */
#include "console/model/CMemberTreeModel.h"

#include "config/CMasterConfig.h"

namespace console {

CMemberTreeModel CMemberTreeModel::FromAccounts(const CMasterConfig& config)
{
    CMemberTreeModel tree;
    for (const auto& account : config.m_accounts) {
        // A non-domain account becomes a single leaf showing its dest text.
        if (account->m_bDomainAccount == 0) {
            tree.m_entries.push_back({account->dest, false, false, {}});
            continue;
        }
        MemberEntry group{account->m_strName, true, false, {}};
        for (const auto& member : account->m_members)
            group.children.push_back({member->EMAIL, false, false, {}});
        tree.m_entries.push_back(std::move(group));
    }
    return tree;
}

CMemberTreeModel CMemberTreeModel::FromAddresses(const std::vector<std::string>& addresses)
{
    CMemberTreeModel tree;
    for (const std::string& address : addresses)
        tree.m_entries.push_back({address, false, false, {}});
    return tree;
}

void CMemberTreeModel::SelectAll()
{
    if (m_entries.empty())
        return;
    // One toggle for the whole tree, read from the first top-level entry: if it is checked,
    // everything is unchecked, including entries checked separately.
    const bool state = !m_entries.front().checked;
    for (MemberEntry& entry : m_entries) {
        entry.checked = state;
        for (MemberEntry& child : entry.children)
            child.checked = state;
    }
}

std::vector<std::string> CMemberTreeModel::CheckedTexts() const
{
    std::vector<std::string> texts;
    for (const MemberEntry& entry : m_entries) {
        // A checked group contributes its own name as well as each checked child, in tree order.
        if (entry.checked)
            texts.push_back(entry.text);
        for (const MemberEntry& child : entry.children)
            if (child.checked)
                texts.push_back(child.text);
    }
    return texts;
}

}  // namespace console
