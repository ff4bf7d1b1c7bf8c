/*
 * Implements the accounts page model. The window's account and member lists mirror the
 * configuration, and FillAccountProperties builds the selected account's property grid as text
 * rows. Edits stay in those rows until CommitSettings parses them back into the CAccounts record:
 * a number that fails to parse keeps the old value, and a name is taken only when it is valid and
 * unique. OnPropertyChanged reacts at once to four rows: protocol resets the port, type shows or
 * hides members, name renames, and SMTP server commits its index. m_rowsGeneration rises whenever
 * the rows or their options are rebuilt.
 */
#include "console/model/CViewSettingsAccounts.h"

#include <algorithm>
#include <limits>

#include "config/CMasterConfig.h"
#include "console/model/CSetupWizardModel.h"
#include "console/model/PropertyRows.h"
#include "platform/Invariant.h"
#include "platform/PathComponent.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/Text.h"

namespace console {

using namespace accountrows;

namespace {

// These are log links for SetLogTask: a failed connection test links the receive log, and a passed
// one links none.
constexpr int kReceiveLog = 0;
constexpr int kNoLogLink = -1;
// These are the upper bounds given to number rows. Timeouts may go up to INT_MAX and ports up to
// 65535.
constexpr int kNumberMax = std::numeric_limits<int>::max();
constexpr int kPortMax = 65535;

// The index is the stored servertype (0 POP3, 1 IMAP, 2 SPOP3, 3 SIMAP). The protocol row offers
// these texts, and ServerTypeOfText maps a text back to its index.
const std::vector<std::string>& ProtocolTexts()
{
    static const std::vector<std::string> texts = {"POP3", "IMAP", "SPOP3", "SIMAP"};
    return texts;
}

// Caption and help come from the string table. A help id of 0 gives an empty help text instead of
// a lookup.
AccountRow MakeRow(const char* name, int captionId, int helpId, const char* group, AccountRowKind kind,
                   std::string value)
{
    AccountRow row;
    row.name = name;
    row.caption = platform::LoadString(captionId);
    row.help = helpId != 0 ? platform::LoadString(helpId) : std::string();
    row.group = group;
    row.kind = kind;
    row.value = std::move(value);
    return row;
}

AccountRow NumberRow(const char* name, int captionId, int helpId, const char* group, int value, int max)
{
    // The value is written with FormatNumberRow, so CommittedNumber can read it back with
    // ParseNumberRow against row.max.
    AccountRow row = MakeRow(name, captionId, helpId, group, AccountRowKind::Number, FormatNumberRow(value));
    row.max = max;
    return row;
}

AccountRow OptionRow(const char* name, int captionId, int helpId, const char* group, std::vector<std::string> options,
                     std::string value)
{
    AccountRow row = MakeRow(name, captionId, helpId, group, AccountRowKind::Option, std::move(value));
    row.options = std::move(options);
    return row;
}

AccountRow YesNoRow(const char* name, int captionId, int helpId, const char* group, int value)
{
    // Any nonzero stored flag shows as yes.
    return MakeRow(name, captionId, helpId, group, AccountRowKind::YesNo, YesNoText(value != 0));
}

}  // namespace

bool CViewSettingsAccounts::InList(int index, std::size_t size)
{
    // A negative index, such as -1 for no server, is never in the list.
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Removes every entry from `index` to the end; a list already shorter than that is left unchanged.
void CViewSettingsAccounts::TakeOutFrom(EditableListModel& list, int index)
{
    // No entry may stand for a missing account or member, so a later removal cannot hit another.
    while (list.Count() > index)
        list.RemoveItem(index);
}

std::string SmtpServerNameAt(const CMasterConfig& config, int index)
{
    // An index outside the server list, such as -1, gives an empty name, which matches no option
    // of the SMTP server row.
    return CViewSettingsAccounts::InList(index, config.m_smtpServers.size()) ? config.m_smtpServers[static_cast<std::size_t>(index)].Name
                                                      : std::string();
}

std::optional<int> ServerTypeOfText(const std::string& text)
{
    const auto& texts = ProtocolTexts();
    // The match ignores case, so "imap" gives 1. Unknown text gives no value, and the commit then
    // keeps the old type.
    for (std::size_t type = 0; type < texts.size(); ++type)
        if (util::EqualsNoCase(texts[type], text))
            return static_cast<int>(type);
    return std::nullopt;
}

CViewSettingsAccounts::CViewSettingsAccounts(CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt,
                                             StatusPane& statusPane)
    : CFormViewEx(config), m_backend(backend), m_prompt(prompt), m_statusPane(statusPane)
{
}

void CViewSettingsAccounts::AttachLists(EditableListModel& accounts, EditableListModel& members)
{
    m_accounts = &accounts;
    m_members = &members;
    // The window may come after the first Fill.
    FillAccountList();
}

void CViewSettingsAccounts::Fill()
{
    FillAccountList();
    ShowMembers(false);
}

// At most kMaxAccounts accounts are listed; any further accounts stay in the configuration without
// a list entry.
void CViewSettingsAccounts::FillAccountList()
{
    if (m_accounts == nullptr)
        return;
    m_accounts->RemoveAllItems();
    const auto& accounts = Config().m_accounts;
    const std::size_t shown = std::min<std::size_t>(accounts.size(), kMaxAccounts);
    for (std::size_t i = 0; i < shown; ++i)
        m_accounts->AddItem(accounts[i]->m_strName);
}

void CViewSettingsAccounts::FillMemberList()
{
    if (m_pAccount == nullptr || m_members == nullptr)
        return;
    m_members->RemoveAllItems();
    const auto& members = m_pAccount->m_members;
    const std::size_t shown = std::min<std::size_t>(members.size(), kMaxMembers);
    for (std::size_t i = 0; i < shown; ++i)
        m_members->AddItem(members[i]->EMAIL);
    // This records how many members the list stands for. CommitMembers uses it to keep the members
    // after them unchanged.
    m_nListedMembers = static_cast<int>(shown);
}

void CViewSettingsAccounts::ShowMembers(bool shown)
{
    m_bMembersShown = shown;
    if (shown) {
        FillMemberList();
        return;
    }
    if (m_members != nullptr)
        m_members->RemoveAllItems();
    // A count of 0 makes a later CommitMembers of a domain account keep every member as it is.
    m_nListedMembers = 0;
}

std::vector<std::string> CViewSettingsAccounts::SmtpServerNames() const
{
    // Names are in configuration order, so an option's position equals its server index.
    std::vector<std::string> names;
    for (const CSMTPConfig& server : Config().m_smtpServers)
        names.push_back(server.Name);
    return names;
}

void CViewSettingsAccounts::FillAccountProperties()
{
    m_rows.clear();
    // The generation rises even when no account is selected, so the grid also drops rows that have
    // gone.
    ++m_rowsGeneration;
    if (m_pAccount == nullptr)
        return;
    const CAccounts& a = *m_pAccount;
    // A stored type outside 0..3 shows as POP3.
    const int type = InList(a.servertype, ProtocolTexts().size()) ? a.servertype : ServerTypePop3;
    m_testColour = kConnectionTestUntested;
    // Remembers the name as shown, so CommitSmtpServer can tell a choice the user made from an
    // unchanged row.
    m_shownSmtpServer = SmtpServerNameAt(Config(), a.m_nSmtpServer);
    // The rows appear in the grid in this order. Port is bounded by 65535 and Days by
    // CAccounts::kMaxScheduledDeletingDays.
    m_rows = {
        MakeRow(kName, 136, 137, "", AccountRowKind::Text, a.m_strName),
        OptionRow(kType, 138, 139, "",
                  {platform::LoadString(string_id::kSingleAccount), platform::LoadString(string_id::kDomainAccount)},
                  platform::LoadString(a.m_bDomainAccount != 0 ? string_id::kDomainAccount
                                                               : string_id::kSingleAccount)),
        MakeRow(kDestination, 651, 652, "", AccountRowKind::Text, a.dest),
        MakeRow(kConnectionTest, 155, 0, kGroupServer, AccountRowKind::ConnectionTest,
                platform::LoadString(string_id::kClickToVerify)),
        MakeRow(kHostName, 653, 654, kGroupServer, AccountRowKind::Text, a.m_POPHOST),
        OptionRow(kProtocolType, 655, 656, kGroupServer, ProtocolTexts(), ProtocolTexts()[static_cast<std::size_t>(type)]),
        NumberRow(kPort, 657, 658, kGroupServer, a.port, kPortMax),
        MakeRow(kUserName, 659, 660, kGroupServer, AccountRowKind::Text, a.m_UID),
        MakeRow(kPassword, 661, 662, kGroupServer, AccountRowKind::Password, a.m_PWD),
        YesNoRow(kActive, 667, 668, kGroupAdvanced, a.pull),
        NumberRow(kTimeout, 280, 281, kGroupAdvanced, a.timeout, kNumberMax),
        MakeRow(kDirectory, 673, 674, kGroupAdvanced, AccountRowKind::Folder, a.datadir),
        YesNoRow(kKeepEMails, 663, 664, kGroupAdvanced, a.leavemail),
        YesNoRow(kDelayedDeleting, 665, 666, kGroupAdvanced, a.usescheduleddeleting),
        NumberRow(kDays, 669, 670, kGroupAdvanced, a.scheduleddeletingdays, CAccounts::kMaxScheduledDeletingDays),
        OptionRow(kSmtpServer, 671, 672, kGroupAdvanced, SmtpServerNames(), m_shownSmtpServer),
        YesNoRow(kAllowAnonymous, 675, 676, kGroupAdvanced, a.allowanonymous),
        YesNoRow(kSendToPostmaster, 677, 678, kGroupAdvanced, a.sendtopostmaster),
        MakeRow(kReplaceDestination, 255, 256, kGroupAdvanced, AccountRowKind::Text, a.destreplace),
    };
}

void CViewSettingsAccounts::ClearProperties()
{
    // Clears the selection, leaving no rows and an empty member list.
    m_pAccount = nullptr;
    m_nAccount = -1;
    FillAccountProperties();
    ShowMembers(false);
}

AccountRow* CViewSettingsAccounts::FindRow(const std::string& name)
{
    // Returns the first row with that name, or null when there is none (for example, no account is
    // selected).
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const AccountRow& row) { return row.name == name; });
    return it != m_rows.end() ? &*it : nullptr;
}

const AccountRow* CViewSettingsAccounts::Row(const std::string& name) const
{
    // Reuses FindRow; the row is handed out as const only.
    return const_cast<CViewSettingsAccounts*>(this)->FindRow(name);
}

const std::string& CViewSettingsAccounts::Value(const std::string& name) const
{
    // A missing row reads as an empty string. The static object keeps the returned reference
    // valid.
    static const std::string none;
    const AccountRow* row = Row(name);
    return row != nullptr ? row->value : none;
}

void CViewSettingsAccounts::SetValue(const std::string& name, std::string value)
{
    if (AccountRow* row = FindRow(name))
        row->value = std::move(value);
}

void CViewSettingsAccounts::SetRowValue(const std::string& name, std::string value)
{
    SetValue(name, std::move(value));
}

int CViewSettingsAccounts::CommittedNumber(const std::string& row, int previous) const
{
    const AccountRow* number = Row(row);
    // A missing row, or a value ParseNumberRow rejects within the row's min and max, keeps
    // `previous`; for example, a Port of "110" commits 110.
    return number != nullptr ? ParseNumberRow(number->value, number->min, number->max).value_or(previous) : previous;
}

void CViewSettingsAccounts::CommitSettings()
{
    if (m_pAccount == nullptr)
        return;
    CAccounts& a = *m_pAccount;
    // The Name row holds a refused name only until OnPropertyChanged put the old one back.
    if (Value(kName) != a.m_strName && platform::CheckPathComponent(Value(kName)) && !NameTaken(Value(kName), &a))
        a.m_strName = Value(kName);
    // Any text other than the single-account text counts as a domain account.
    a.m_bDomainAccount = util::EqualsNoCase(Value(kType), platform::LoadString(string_id::kSingleAccount)) ? 0 : 1;
    a.dest = Value(kDestination);
    // Runs after dest is assigned, so it works on the new text.
    a.SplitDestinations();
    a.destreplace = Value(kReplaceDestination);
    a.m_POPHOST = Value(kHostName);
    // An unknown protocol text leaves servertype unchanged.
    if (const auto type = ServerTypeOfText(Value(kProtocolType)))
        a.servertype = *type;
    a.port = CommittedNumber(kPort, a.port);
    a.timeout = CommittedNumber(kTimeout, a.timeout);
    a.scheduleddeletingdays = CommittedNumber(kDays, a.scheduleddeletingdays);
    a.m_UID = Value(kUserName);
    a.m_PWD = Value(kPassword);
    a.leavemail = YesNoValue(Value(kKeepEMails));
    a.usescheduleddeleting = YesNoValue(Value(kDelayedDeleting));
    a.pull = YesNoValue(Value(kActive));
    a.allowanonymous = YesNoValue(Value(kAllowAnonymous));
    a.sendtopostmaster = YesNoValue(Value(kSendToPostmaster));
    CommitSmtpServer();
    a.datadir = Value(kDirectory);
    // Reads m_bDomainAccount, which was set above from the Type row, so it must stay after that
    // line.
    CommitMembers();
}

// Only a row value that differs from the shown name is looked up by name. An unchanged row keeps
// the stored index, which the SMTP servers page re-points; an index no longer in the list becomes
// -1.
void CViewSettingsAccounts::CommitSmtpServer()
{
    CAccounts& a = *m_pAccount;
    const std::string& server = Value(kSmtpServer);
    if (server != m_shownSmtpServer)
        a.m_nSmtpServer = Config().FindSMTPServerIndex(server);
    else if (!InList(a.m_nSmtpServer, Config().m_smtpServers.size()))
        a.m_nSmtpServer = -1;
}

void CViewSettingsAccounts::CommitMembers()
{
    auto& members = m_pAccount->m_members;
    if (m_pAccount->m_bDomainAccount == 0 || m_members == nullptr) {
        // A single account has no members (the user switched the type).
        members.clear();
        m_nListedMembers = 0;
        return;
    }
    // The list stands for the first m_nListedMembers members; an entry that still shows a
    // member's address keeps that member (and its display name). Members after the listed ones
    // were never shown and stay as they are.
    std::vector<std::unique_ptr<DomainMember>> rebuilt;
    const auto& entries = m_members->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Example: two members a and b were listed, and the list now reads a, c, d. Then a is
        // kept, while c and d become new members made from the address alone. Members from the
        // third onward are appended after them.
        const bool same = InList(static_cast<int>(i), static_cast<std::size_t>(m_nListedMembers)) &&
                          i < members.size() && members[i]->EMAIL == entries[i];
        rebuilt.push_back(same ? std::move(members[i]) : std::make_unique<DomainMember>(entries[i], entries[i]));
    }
    for (std::size_t i = static_cast<std::size_t>(m_nListedMembers); i < members.size(); ++i)
        rebuilt.push_back(std::move(members[i]));
    members = std::move(rebuilt);
    // From now on the list stands for all of its entries.
    m_nListedMembers = static_cast<int>(entries.size());
}

void CViewSettingsAccounts::OnShow()
{
    // Server names and their order may have changed on the SMTP servers page; the account keeps
    // its server by index, which that page re-points.
    AccountRow* row = FindRow(kSmtpServer);
    // Without a selected account or an SMTP server row there is nothing to refresh.
    if (row == nullptr || m_pAccount == nullptr)
        return;
    row->options = SmtpServerNames();
    m_shownSmtpServer = SmtpServerNameAt(Config(), m_pAccount->m_nSmtpServer);
    row->value = m_shownSmtpServer;
    // Raised so the grid reloads the row's options and value.
    ++m_rowsGeneration;
}

void CViewSettingsAccounts::OnPropertyChanged(const std::string& property)
{
    // Changes to unknown rows, and changes while no account is selected, return before the base
    // class is told.
    if (m_pAccount == nullptr || FindRow(property) == nullptr)
        return;
    if (property == kProtocolType) {
        if (const auto type = ServerTypeOfText(Value(kProtocolType)))
            SetValue(kPort, FormatNumberRow(DefaultPortOfServerType(*type)));
    } else if (property == kType) {
        ShowMembers(!util::EqualsNoCase(Value(kType), platform::LoadString(string_id::kSingleAccount)));
    } else if (property == kName) {
        // A refused rename has already prompted. Either way the row then shows the record's name,
        // while the list entry is updated only when the rename succeeded.
        if (RenameAccount(Value(kName)) && m_accounts != nullptr && InList(m_nAccount, m_accounts->Entries().size()))
            m_accounts->SetItemText(m_nAccount, m_pAccount->m_strName);
        SetValue(kName, m_pAccount->m_strName);
    } else if (property == kSmtpServer) {
        // Commits at once so the account's index follows the choice. Updating the shown name
        // afterwards makes a later CommitSettings see no change.
        CommitSmtpServer();
        m_shownSmtpServer = Value(kSmtpServer);
    }
    CFormViewEx::OnPropertyChanged(property);
}

bool CViewSettingsAccounts::NameTaken(const std::string& name, const CAccounts* renamed) const
{
    const auto& accounts = Config().m_accounts;
    // The match ignores case and skips the renamed account itself, so keeping one's own name or
    // changing only its case is allowed.
    return std::any_of(accounts.begin(), accounts.end(), [&](const std::unique_ptr<CAccounts>& account) {
        return account.get() != renamed && util::EqualsNoCase(account->m_strName, name);
    });
}

bool CViewSettingsAccounts::AcceptName(const std::string& name, const CAccounts* renamed)
{
    // The configuration's own rule for names that become folder names.
    auto check = platform::CheckPathComponent(name);
    if (!check) {
        m_prompt.Show("Invalid account name '" + name + "': " + check.Error().text, PromptIcon::Exclamation);
        return false;
    }
    if (NameTaken(name, renamed)) {
        m_prompt.Show("Invalid account name '" + name + "': another account has this name", PromptIcon::Exclamation);
        return false;
    }
    return true;
}

bool CViewSettingsAccounts::RenameAccount(const std::string& name)
{
    // An unchanged name is accepted without checks and without notifying anyone.
    if (name == m_pAccount->m_strName)
        return true;
    if (!AcceptName(name, m_pAccount))
        return false;
    m_pAccount->m_strName = name;
    AccountsChanged();
    return true;
}

void CViewSettingsAccounts::AccountsChanged()
{
    // The callback is optional; when it is unset, nobody is told.
    if (m_accountsChanged)
        m_accountsChanged();
}

int CViewSettingsAccounts::OnConnectionTest()
{
    // Commits first so the test uses the grid's values. Returns 0 on a pass, and 1 when no account
    // is selected or the test failed.
    CommitSettings();
    if (m_pAccount == nullptr)
        return 1;
    RunConnectionTest();
    return m_testColour == kConnectionTestPassed ? 0 : 1;
}

void CViewSettingsAccounts::RunConnectionTest()
{
    const CAccounts& a = *m_pAccount;
    bool passed = false;
    // If host, user or password is empty, no login is tried and nothing is logged; the row still
    // shows the error text.
    if (!a.m_POPHOST.empty() && !a.m_UID.empty() && !a.m_PWD.empty()) {
        const int type = InList(a.servertype, ProtocolTexts().size()) ? a.servertype : ServerTypePop3;
        const MailboxEndpoint endpoint = ProtocolEndpoint(static_cast<WizardProtocol>(type));
        // A false or zero result from TestLogin counts as a pass. The account's timeout is taken
        // as seconds.
        passed = !m_backend.TestLogin({a.m_POPHOST, a.port, endpoint.tls, endpoint.mailboxProtocol, a.m_UID, a.m_PWD,
                                       std::chrono::seconds(a.timeout)});
        // Only a failure links the receive log.
        m_statusPane.SetLogTask(platform::LoadString(passed ? string_id::kSuccessful : string_id::kError), true,
                                passed ? kNoLogLink : kReceiveLog);
    }
    SetValue(kConnectionTest, platform::LoadString(passed ? string_id::kSuccessful : string_id::kError));
    m_testColour = passed ? kConnectionTestPassed : kConnectionTestFailed;
}

}  // namespace console
