/*
 * Builds the accounts page over CViewSettingsAccounts: the accounts and members lists in one left
 * column and a property grid of the selected account's rows to their right. List events and grid
 * edits go to the model first, then to ShowModelLater, which folds any number of them into one
 * deferred ShowModel. ShowModel redraws both lists, shows or hides the members column, and either
 * rebuilds the grid when the model's rows generation moved or only writes changed values into the
 * existing properties. Group expansion is remembered across rebuilds, and the Advanced group
 * starts collapsed.
 */
#include "console/ui/CViewSettingsAccountsView.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/CSorvane10App.h"
#include "console/model/PropertyRows.h"
#include "console/ui/CMainFrame.h"
#include "console/ui/GridProperties.h"
#include "console/ui/PageLayout.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// Import mode given to the members list, together with its multi-import flag, for Browse.
constexpr int kDirectoryUsers = 1;

// "Server" is the same word in both languages.
wxString GroupCaption(const std::string& group)
{
    // Only the Advanced group's name is translated through the string table; any other group name
    // is shown as stored.
    const bool advanced = group == CViewSettingsAccounts::kGroupAdvanced;
    return wxString::FromUTF8(advanced ? platform::LoadString(string_id::kAdvanced) : group);
}

// Turns one row into its grid property by kind; Text leaves the switch and gets the plain text row
// at the end.
wxPGProperty* MakeProperty(const AccountRow& row)
{
    const wxString caption = wxString::FromUTF8(row.caption);
    const wxString name = wxString::FromUTF8(row.name);
    const wxString help = wxString::FromUTF8(row.help);
    switch (row.kind) {
    case AccountRowKind::Option: return OptionRow(caption, name, row.options, row.value, false, help);
    case AccountRowKind::Number:
        // A value that does not parse within min and max is shown as 0.
        return NumberRow(caption, name, ParseNumberRow(row.value, row.min, row.max).value_or(0), row.min, row.max,
                         help);
    case AccountRowKind::Password: {
        auto* password = new CPasswordProp(caption, name, row.value);
        password->SetHelpString(help);
        return password;
    }
    case AccountRowKind::YesNo: return YesNoRow(caption, name, YesNoValue(row.value), help);
    case AccountRowKind::Folder: return FolderRow(caption, name, row.value, help);
    // The connection-test row gets no help string; its value is the row's stored text.
    case AccountRowKind::ConnectionTest: return new CConnectionTestProp(caption, name, wxString::FromUTF8(row.value));
    case AccountRowKind::Text: break;
    }
    return TextRow(caption, name, row.value, help);
}

// The text the page stores for a row: the password itself (not its mask), "Yes"/"No", else the
// shown text.
std::string PropertyText(const wxPGProperty& property, AccountRowKind kind)
{
    switch (kind) {
    // Reads the stored value rather than the shown text, so the comparison in ShowRowValues sees
    // the real password.
    case AccountRowKind::Password: return property.GetValue().GetString().utf8_string();
    case AccountRowKind::YesNo: return YesNoText(RowYesNo(property) != 0);
    default: return RowText(property);
    }
}

}  // namespace

// Each forwarder hands the event to the page first, so the deferred redraw reads the page's
// updated state.
void CViewSettingsAccountsView::Forward::OnSelectionChanged(int index)
{
    m_page.OnSelectionChanged(index);
    m_view.ShowModelLater();
}

void CViewSettingsAccountsView::Forward::OnItemRemoved(int index)
{
    m_page.OnItemRemoved(index);
    m_view.ShowModelLater();
}

void CViewSettingsAccountsView::Forward::OnItemRenamed(int index)
{
    m_page.OnItemRenamed(index);
    m_view.ShowModelLater();
}

void CViewSettingsAccountsView::Forward::OnItemAdded(int index)
{
    m_page.OnItemAdded(index);
    m_view.ShowModelLater();
}

// m_model is declared before the forwarders and the grid page, so it is already bound when
// GridPage's constructor reads its configuration.
CViewSettingsAccountsView::CViewSettingsAccountsView(wxWindow* parent, const wxString& name,
                                                     CViewSettingsAccounts& model, const PageServices& services)
    : CPageView(parent, name),
      m_model(model),
      m_accountForward(*this, model.AccountEvents()),
      m_memberForward(*this, model.MemberEvents()),
      m_gridPage(*this)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_accounts = new CCustomListBox(this, m_accountForward, services.prompt);
    m_grid = new CSettingsPropertyGridCtrl(this, m_gridPage);
    // The manager finds rows by name only on its pages.
    m_grid->AddPage();
    m_members = new CMemberListBox(this, m_memberForward, services.prompt, services.memberPicker);
    // Browse picks several users of the directory.
    m_members->m_bMultiImport = 1;
    m_members->m_nImportMode = kDirectoryUsers;
    // The lists share one column of a fixed width, the account list above the members, and the
    // grid takes the rest: a third column for the members would leave a domain account's grid
    // too narrow for its values, or push the members out of the page area.
    m_accounts->SetMinSize(FromDIP(wxSize(130, -1)));
    m_grid->SetMinSize(FromDIP(wxSize(140, -1)));
    m_members->SetMinSize(FromDIP(wxSize(130, -1)));
    auto* lists = new wxBoxSizer(wxVERTICAL);
    lists->Add(Captioned(this, string_id::kAccountsCaption, m_accounts), 1, wxEXPAND | wxBOTTOM, FromDIP(5));
    m_membersColumn = Captioned(this, string_id::kMembers, m_members);
    lists->Add(m_membersColumn, 1, wxEXPAND);
    sizer->Add(lists, 0, wxEXPAND | wxALL, FromDIP(5));
    sizer->Add(m_grid, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, FromDIP(5));
    SetSizer(sizer);
    // Attaches the list boxes' models to the page before the first ShowModel, which draws them.
    model.AttachLists(m_accounts->Model(), m_members->Model());
    CMainFrame& frame = services.frame;
    // The frame is captured by reference; each call makes the tasks pane reload its account tasks.
    model.m_accountsChanged = [&frame] { frame.TasksPane().RefreshAccountTasks(); };
    m_grid->SetConnectionTest([this](wxPGProperty&) { RunConnectionTest(); });
    // m_shownGeneration starts at -1, so unless the model reports that same generation this first
    // call builds the grid.
    ShowModel();
}

void CViewSettingsAccountsView::OnShown()
{
    ShowModel();
}

void CViewSettingsAccountsView::ShowModelLater()
{
    // List events arrive inside the list's own handlers; the lists are rebuilt after them.
    if (m_bShowPending)
        return;
    // Several events in one handler queue a single redraw; the flag clears before ShowModel runs,
    // so events raised during that redraw can queue another.
    m_bShowPending = true;
    CallAfter([this] {
        m_bShowPending = false;
        ShowModel();
    });
}

void CViewSettingsAccountsView::ShowModel()
{
    // SelectItem with the current selection draws the list's model again.
    m_accounts->SelectItem(m_accounts->GetSelItem());
    m_members->SelectItem(m_members->GetSelItem());
    // The members column sits inside the lists sizer, not directly in the page sizer, so the
    // search for it must be recursive.
    GetSizer()->Show(m_membersColumn, m_model.MembersShown(), true);  // the list with its caption
    // Properties are rebuilt only when the model's rows generation differs from the one last
    // built; otherwise the existing properties just take new values.
    if (m_shownGeneration != m_model.RowsGeneration())
        BuildGrid();
    else
        ShowRowValues();
    Layout();
}

void CViewSettingsAccountsView::BuildGrid()
{
    // Remembered only after a first build, so the initial collapse below sets the starting state.
    if (m_bBuilt)
        m_expansion.Remember(*m_grid);
    m_grid->GetGrid()->Clear();
    wxPGProperty* group = nullptr;
    std::string groupName;
    for (const AccountRow& row : m_model.Rows()) {
        // Rows are grouped by consecutive group names; rows with an empty group before any named
        // one stay at top level, as group is still null.
        if (row.group != groupName) {
            groupName = row.group;
            group = m_grid->Append(new wxPropertyCategory(GroupCaption(row.group), wxString::FromUTF8(row.group)));
        }
        wxPGProperty* property = MakeProperty(row);
        if (group != nullptr)
            m_grid->AppendIn(group, property);
        else
            m_grid->Append(property);
    }
    // With no rows m_bBuilt stays false, so the first non-empty build still collapses Advanced.
    if (!m_bBuilt && !m_model.Rows().empty()) {
        // At first the Server group is open and the Advanced group closed.
        m_grid->Collapse(CViewSettingsAccounts::kGroupAdvanced);
        m_bBuilt = true;
    } else {
        m_expansion.Restore(*m_grid);
    }
    // Also sets the connection-test colour, which MakeProperty does not.
    ShowRowValues();
    m_shownGeneration = m_model.RowsGeneration();
}

void CViewSettingsAccountsView::ShowRowValues()
{
    for (const AccountRow& row : m_model.Rows()) {
        wxPGProperty* property = m_grid->GetPropertyByName(wxString::FromUTF8(row.name));
        // Compared in the page's stored form, so unchanged rows are neither written nor refreshed,
        // and a password compares as its text, not its mask.
        if (property == nullptr || PropertyText(*property, row.kind) == row.value)
            continue;
        // Yes/no rows take a bool, passwords their raw string, and other kinds parse the text as
        // the property does.
        if (row.kind == AccountRowKind::YesNo)
            property->SetValue(YesNoValue(row.value) != 0);
        else if (row.kind == AccountRowKind::Password)
            property->SetValue(wxString::FromUTF8(row.value));
        else
            property->SetValueFromString(wxString::FromUTF8(row.value));
        m_grid->GetGrid()->RefreshProperty(property);
    }
    // Found by its fixed row name; the colour is applied whether or not the row's value changed.
    if (auto* test =
            dynamic_cast<CConnectionTestProp*>(m_grid->GetPropertyByName(wxString(accountrows::kConnectionTest)))) {
        test->SetResultColour(m_model.TestColour());
        m_grid->GetGrid()->RefreshProperty(test);
    }
}

// Reached from GridPage on a grid edit: the property's text is stored before the model hears of
// the change; a name unknown to the model or the grid is ignored.
void CViewSettingsAccountsView::OnRowChanged(const std::string& name)
{
    const AccountRow* row = m_model.Row(name);
    wxPGProperty* property = m_grid->GetPropertyByName(wxString::FromUTF8(name));
    if (row == nullptr || property == nullptr)
        return;
    m_model.SetRowValue(name, PropertyText(*property, row->kind));
    m_model.OnPropertyChanged(name);
    ShowModelLater();
}

void CViewSettingsAccountsView::RunConnectionTest()
{
    // The busy cursor lasts through the model's test and the redraw of the row's result.
    wxBusyCursor wait;
    m_model.OnConnectionTest();
    // The row's result text and colour.
    ShowRowValues();
}

}  // namespace console
