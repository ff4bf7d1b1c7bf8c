// The list boxes' events of the accounts page: selection, removal, rename and addition of
// accounts and of a domain account's members, with the limits of the lists.
#include "console/model/CViewSettingsAccounts.h"

#include <algorithm>

#include "config/CMasterConfig.h"
#include "platform/Invariant.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

namespace console {

using namespace accountrows;

// Each Events object is built with m_bMembers telling which list box it hears, so one type serves
// both lists; a selection in the members list changes nothing on the page.
void CViewSettingsAccounts::Events::OnSelectionChanged(int index)
{
    if (!m_bMembers)
        m_page.AccountSelected(index);
}

void CViewSettingsAccounts::Events::OnItemRemoved(int index)
{
    if (m_bMembers)
        m_page.MemberRemoved(index);
    else
        m_page.AccountRemoved(index);
}

void CViewSettingsAccounts::Events::OnItemRenamed(int index)
{
    if (m_bMembers)
        m_page.MemberRenamed(index);
    else
        m_page.AccountRenamed(index);
}

void CViewSettingsAccounts::Events::OnItemAdded(int index)
{
    if (m_bMembers)
        m_page.MemberAdded(index);
    else
        m_page.AccountAdded(index);
}

// CommitSettings runs before m_pAccount moves, so the rows still shown for the previous account
// reach that account and not the newly selected one.
void CViewSettingsAccounts::AccountSelected(int index)
{
    CommitSettings();
    auto& accounts = Config().m_accounts;
    // Indices are checked against the shown part of the list, at most the first 250 accounts; -1
    // (nothing selected) or any index outside it clears the grid instead of showing an account.
    if (!InList(index, std::min<std::size_t>(accounts.size(), kMaxAccounts))) {
        ClearProperties();
        return;
    }
    m_nAccount = index;
    m_pAccount = accounts[static_cast<std::size_t>(index)].get();
    FillAccountProperties();
    // Only a domain account shows the members list; for any other account it is hidden.
    ShowMembers(m_pAccount->m_bDomainAccount != 0);
}

void CViewSettingsAccounts::AccountRemoved(int index)
{
    auto& accounts = Config().m_accounts;
    if (!InList(index, std::min<std::size_t>(accounts.size(), kMaxAccounts)))
        return;
    // Only the configuration entry goes; the account's folder and spooled mails stay on disk.
    ClearProperties();
    accounts.erase(accounts.begin() + index);
    // m_nAccounts is kept equal to the vector's size after every removal.
    Config().m_nAccounts = static_cast<int>(accounts.size());
    AccountsChanged();
    MarkModified();
}

void CViewSettingsAccounts::AccountRenamed(int index)
{
    auto& accounts = Config().m_accounts;
    if (!InList(index, std::min<std::size_t>(accounts.size(), kMaxAccounts)) || m_accounts == nullptr)
        return;
    CAccounts* renamed = accounts[static_cast<std::size_t>(index)].get();
    const std::string name = m_accounts->Text(index);
    // A refused name is put back into the list box as the account's current name, so the list
    // never shows a name the account does not have.
    if (!AcceptName(name, renamed)) {
        m_accounts->SetItemText(index, renamed->m_strName);
        return;
    }
    renamed->m_strName = name;
    // Only when the renamed account is the one shown does the Name row take the new name, keeping
    // it in step with the list.
    if (renamed == m_pAccount)
        SetValue(kName, name);
    AccountsChanged();
    MarkModified();
}

void CViewSettingsAccounts::AccountAdded(int index)
{
    // The index is checked against the list box, not the configuration, because the new entry is
    // not in the configuration yet.
    if (m_accounts == nullptr || !InList(index, m_accounts->Entries().size()))
        return;
    const std::string name = m_accounts->Text(index);
    auto& config = Config();
    // With 250 accounts already, 251 exceeds the limit: the prompt explains and the typed entry is
    // taken out of the list again.
    if (config.m_accounts.size() + 1 > static_cast<std::size_t>(kMaxAccounts)) {
        m_prompt.Show(platform::LoadString(string_id::kAccountsLimit), PromptIcon::Exclamation);
        TakeOutFrom(*m_accounts, index);
        return;
    }
    if (!AcceptName(name, nullptr)) {
        TakeOutFrom(*m_accounts, index);
        return;
    }
    auto added = config.AddAccount(name);
    INVARIANT(added.Ok());  // AcceptName applies the configuration's rule
    // Committing after AddAccount but before m_pAccount is replaced lets the previously shown
    // account receive its rows; the new account then gets freshly built rows.
    CommitSettings();
    m_pAccount = added.Value();
    m_nAccount = index;
    FillAccountProperties();
    ShowMembers(false);
    AccountsChanged();
    MarkModified();
}

void CViewSettingsAccounts::MemberRemoved(int index)
{
    // The index must lie both within the listed members and within the account's member vector, so
    // a member the list does not show is never erased.
    if (m_pAccount == nullptr || !InList(index, static_cast<std::size_t>(m_nListedMembers)) ||
        !InList(index, m_pAccount->m_members.size()))
        return;
    m_pAccount->m_members.erase(m_pAccount->m_members.begin() + index);
    --m_nListedMembers;
    MarkModified();
}

void CViewSettingsAccounts::MemberRenamed(int index)
{
    if (m_pAccount == nullptr || m_members == nullptr || !InList(index, static_cast<std::size_t>(m_nListedMembers)) ||
        !InList(index, m_pAccount->m_members.size()))
        return;
    DomainMember& member = *m_pAccount->m_members[static_cast<std::size_t>(index)];
    // A member added or renamed here gets the typed text as both its name and its address.
    member.NAME = member.EMAIL = m_members->Text(index);
    MarkModified();
}

void CViewSettingsAccounts::MemberAdded(int index)
{
    // The list appends: the entries from `index` (= the listed members) on are new.
    if (m_pAccount == nullptr || m_members == nullptr || index != m_nListedMembers)
        return;
    if (m_members->Count() + 1 > kMaxMembers) {
        m_prompt.Show(platform::LoadString(string_id::kMembersLimit), PromptIcon::Exclamation);
        TakeOutFrom(*m_members, index);
        return;
    }
    // They belong after the listed members and before those the list does not show.
    auto& members = m_pAccount->m_members;
    // Each new entry is inserted at its own list position, not appended: with 1200 members and
    // 1000 listed, two entries at 1000 and 1001 land there and the 200 unlisted members follow
    // them.
    for (int i = index; i < m_members->Count(); ++i) {
        const std::string& text = m_members->Text(i);
        members.insert(members.begin() + i, std::make_unique<DomainMember>(text, text));
    }
    m_nListedMembers = m_members->Count();
    MarkModified();
}

}  // namespace console
