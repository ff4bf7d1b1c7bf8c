// CViewSettingsAccounts: the accounts page. It shows the accounts of the configuration in a list
// (at most the first 250), the settings of the selected account as grid rows and, for a domain
// account, its members in a second list (at most the first 1000). List edits and the Name and
// SMTP Server rows change the configuration at once; the other rows reach the account on
// CommitSettings (before every change of selection, before a log-in test and on save).
// Accounts and members beyond what the lists show are never touched, so none is lost.
// Account names become folder names: a name the configuration refuses is refused with a message
// and the list and the Name row keep the name the account has.
// The list boxes are EditableListModels that the window owns and attaches (AttachLists); the
// grid's rows live here as texts that the window renders and reports edits into (SetRowValue,
// then OnPropertyChanged). Main (UI) thread only; the log-in test blocks for at most the
// account's time-out per wait.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleServices.h"
#include "console/model/EditableListModel.h"

class CAccounts;

namespace console {

enum class AccountRowKind { Text, Option, Number, Password, YesNo, Folder, ConnectionTest };

// One row of the account grid: `name` is its key and English caption, `group` the group row it
// belongs to ("" for the top level).
struct AccountRow {
    std::string name;
    std::string caption;
    std::string help;
    std::string group;
    AccountRowKind kind = AccountRowKind::Text;
    std::string value;
    std::vector<std::string> options;
    int min = 0;
    int max = 0;
};

// The keys of the account grid's rows; their captions come from the string table.
namespace accountrows {
inline constexpr const char* kName = "Name";
inline constexpr const char* kType = "Type";
inline constexpr const char* kDestination = "Destination";
inline constexpr const char* kConnectionTest = "ConnectionTest";
inline constexpr const char* kHostName = "HostName";
inline constexpr const char* kProtocolType = "ProtocolType";
inline constexpr const char* kPort = "Port";
inline constexpr const char* kUserName = "UserName";
inline constexpr const char* kPassword = "Password";
inline constexpr const char* kActive = "Active";
inline constexpr const char* kTimeout = "Timeout";
inline constexpr const char* kDirectory = "Directory";
inline constexpr const char* kKeepEMails = "KeepEMails";
inline constexpr const char* kDelayedDeleting = "DelayedDeleting";
inline constexpr const char* kDays = "Days";
inline constexpr const char* kSmtpServer = "SMTPServer";
inline constexpr const char* kAllowAnonymous = "AllowAnonymous";
inline constexpr const char* kSendToPostmaster = "SendToPostmaster";
inline constexpr const char* kReplaceDestination = "ReplaceDestinationDomain";

}  // namespace accountrows

// The name of the SMTP server an account refers to by its index; "" for an index outside the
// list. (CMasterConfig::FindSMTPServerIndex is the other direction.)
std::string SmtpServerNameAt(const CMasterConfig& config, int index);
// The server type of a Protocol Type text (case-insensitive), or no value for another text.
std::optional<int> ServerTypeOfText(const std::string& text);

class CViewSettingsAccounts : public CFormViewEx {
public:
    static constexpr int kMaxAccounts = 250;
    static constexpr int kMaxMembers = 1000;
    static bool InList(int index, std::size_t size);
    inline static const char* const kGroupServer = "Server";
    inline static const char* const kGroupAdvanced = "Advanced";

    CViewSettingsAccounts(CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt, StatusPane& statusPane);

    // The events of the two list boxes, and the list models they feed.
    ListEvents& AccountEvents() { return m_accountEvents; }
    ListEvents& MemberEvents() { return m_memberEvents; }
    // Fills the accounts list at once.
    void AttachLists(EditableListModel& accounts, EditableListModel& members);

    void CommitSettings() override;
    // Another page may have renamed, added or removed SMTP servers: the server row is built anew.
    void OnShow() override;
    void OnPropertyChanged(const std::string& property) override;
    // The grid's edit of a row's text (before OnPropertyChanged). Unknown rows are ignored.
    void SetRowValue(const std::string& name, std::string value);
    // The log-in test of the current account: 0 for success, 1 otherwise.
    int OnConnectionTest();

    const std::vector<AccountRow>& Rows() const { return m_rows; }
    const AccountRow* Row(const std::string& name) const;
    // Grows each time the rows are built anew (selection, removal), so the window rebuilds its grid.
    int RowsGeneration() const { return m_rowsGeneration; }
    bool MembersShown() const { return m_bMembersShown; }
    CAccounts* CurrentAccount() const { return m_pAccount; }
    std::uint32_t TestColour() const { return m_testColour; }
    // The tasks pane lists the accounts; it is told when they changed.
    std::function<void()> m_accountsChanged;

protected:
    void Fill() override;

private:
    struct Events : ListEvents {
        Events(CViewSettingsAccounts& page, bool members) : m_page(page), m_bMembers(members) {}
        void OnSelectionChanged(int index) override;
        void OnItemRemoved(int index) override;
        void OnItemRenamed(int index) override;
        void OnItemAdded(int index) override;
        CViewSettingsAccounts& m_page;
        bool m_bMembers;
    };

    void FillAccountList();
    void FillMemberList();
    void FillAccountProperties();
    void ClearProperties();
    void ShowMembers(bool shown);
    AccountRow* FindRow(const std::string& name);
    const std::string& Value(const std::string& name) const;
    void SetValue(const std::string& name, std::string value);
    std::vector<std::string> SmtpServerNames() const;
    // The account's server index from the SMTP Server row; see m_shownSmtpServer.
    void CommitSmtpServer();
    void CommitMembers();
    void AccountsChanged();
    // Whether another account than `renamed` has `name` (in any case): the name keys the account's
    // spool folder, its scheduled deletions and its mail view, so it must be its own.
    bool NameTaken(const std::string& name, const CAccounts* renamed) const;
    // Whether `name` can be the name of account `renamed` (none for a new account): a valid folder
    // name that no other account has; says why not.
    bool AcceptName(const std::string& name, const CAccounts* renamed);
    // Renames the current account when the configuration accepts the name as a folder name;
    // otherwise says why and answers false.
    bool RenameAccount(const std::string& name);
    int CommittedNumber(const std::string& row, int previous) const;
    static void TakeOutFrom(EditableListModel& list, int index);

    void AccountSelected(int index);
    void AccountRemoved(int index);
    void AccountRenamed(int index);
    void AccountAdded(int index);
    void MemberRemoved(int index);
    void MemberRenamed(int index);
    void MemberAdded(int index);
    void RunConnectionTest();

    ConsoleBackend& m_backend;
    Prompt& m_prompt;
    StatusPane& m_statusPane;
    Events m_accountEvents{*this, false};
    Events m_memberEvents{*this, true};
    EditableListModel* m_accounts = nullptr;
    EditableListModel* m_members = nullptr;
    CAccounts* m_pAccount = nullptr;
    int m_nAccount = -1;
    // How many of the current account's members the members list stands for (the first ones);
    // members after them are kept as they are.
    int m_nListedMembers = 0;
    // The SMTP Server row's text as the page last showed it. The SMTP servers page may rename
    // or remove servers after that (and re-points the accounts); an unchanged row keeps the
    // account's index instead of looking the old name up again.
    std::string m_shownSmtpServer;
    std::vector<AccountRow> m_rows;
    int m_rowsGeneration = 0;
    bool m_bMembersShown = false;
    std::uint32_t m_testColour = 0;
};

}  // namespace console
