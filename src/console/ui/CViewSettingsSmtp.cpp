/*
 * Builds the SMTP servers page: a fixed-width list of server names beside a settings grid for the
 * current server, both filled from CSmtpServersPage. The page is the list box's event sink.
 * Selection, add and remove go to the model and then rebuild the whole grid, while a rename only
 * rewrites the Description row. On the changing event a grid edit is copied into the model's rows
 * by row name; ShowModelState runs deferred after the changed event to show the rows the model
 * adjusted. Expanded and collapsed groups are remembered across rebuilds.
 */
#include "console/ui/CViewSettingsSmtp.h"
#include "console/ui/WxText.h"

#include <climits>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "console/model/PropertyRows.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/GridProperties.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// Parses within 0 to max; any text that ParseNumberRow rejects is stored as 0.
int Number(const wxString& text, int max)
{
    return ParseNumberRow(text.utf8_string(), 0, max).value_or(0);
}

// Stores a committed grid value in the row of the same name.
void StoreRow(SmtpServerRows& rows, const wxString& name, const wxString& text, bool yes)
{
    // Names must match those given to the rows in FillServerProperties. An unknown name, such as
    // ConnectionTest or a group, stores nothing. The yes flag is read only for the yes/no rows.
    if (name == CSmtpServersPage::kDescription) rows.name = text.utf8_string();
    else if (name == CSmtpServersPage::kDefaultServer) rows.defaultServer = yes;
    else if (name == "Postmaster") rows.postmaster = text.utf8_string();
    else if (name == "Server") rows.host = text.utf8_string();
    else if (name == "Port") rows.port = Number(text, 65535);
    else if (name == "SSL") rows.ssl = yes;
    else if (name == "Timeout") rows.timeout = Number(text, INT_MAX);
    else if (name == CSmtpServersPage::kAuthMethod) rows.authMethod = text.utf8_string();
    else if (name == CSmtpServersPage::kUser) rows.user = text.utf8_string();
    else if (name == CSmtpServersPage::kPassword) rows.password = text.utf8_string();
    else if (name == "Retries") rows.retries = Number(text, INT_MAX);
    else if (name == "SendFromPostmaster") rows.sendFromPostmaster = yes;
    else if (name == "NotifyEnable") rows.notify = yes;
    else if (name == "NotifySmtp") rows.notifySmtp = yes;
    else if (name == "NotifyPop3") rows.notifyPop3 = yes;
}

}  // namespace

CViewSettingsSmtp::CViewSettingsSmtp(wxWindow* parent, const wxString& name, CSmtpServersPage& model,
                                     const PageServices& services)
    : CPageView(parent, name), m_model(model)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* listColumn = new wxBoxSizer(wxVERTICAL);
    listColumn->Add(new wxStaticText(this, wxID_ANY, "SMTP servers"), 0, wxBOTTOM, FromDIP(2));
    // The page itself receives the list box's events through its ListEvents overrides.
    m_list = new CCustomListBox(this, *this, services.prompt);
    // The list keeps a fixed width and the grid takes the rest: the list's own best width
    // follows its column and would squeeze the grid, and shares by proportion would make the
    // page wider than the smallest window's page area (a box sizer's minimum keeps every share).
    m_list->SetMinSize(FromDIP(wxSize(110, 100)));
    listColumn->Add(m_list, 1, wxEXPAND);
    sizer->Add(listColumn, 0, wxEXPAND | wxALL, FromDIP(7));
    // The grid is given the model, so the grid itself reports committed edits to it.
    m_grid = new CSettingsPropertyGridCtrl(this, m_model, 4);
    m_grid->SetMinSize(FromDIP(wxSize(200, 100)));
    sizer->Add(m_grid, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, FromDIP(7));
    SetSizer(sizer);
    // The list model is attached before the first fill, so ServerNames and Current already refer
    // to it.
    m_model.AttachList(m_list->Model());
    // The grid's test row calls back here, and the page runs the test through the model.
    m_grid->SetConnectionTest([this](wxPGProperty& row) { RunConnectionTest(row); });
    m_grid->Bind(wxEVT_PG_CHANGING, &CViewSettingsSmtp::OnChanging, this);
    // After the grid has told the model (CPageGrid), show what the model made of the edit.
    m_grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) {
        // The grid's own changed handling tells the model; deferring ShowModelState puts it after
        // that handling, and Skip lets that handling go on.
        CallAfter([this] { ShowModelState(); });
        event.Skip();
    });
    FillServerList();
    FillServerProperties();
}

void CViewSettingsSmtp::OnShown()
{
    FillServerList();
    FillServerProperties();
}

void CViewSettingsSmtp::FillServerList()
{
    // The list is emptied and filled again in full, then the model's current server is selected.
    m_list->RemoveAllItems();
    for (const std::string& server : m_model.ServerNames())
        m_list->AddItem(server);
    m_list->SelectItem(m_model.Current());
}

void CViewSettingsSmtp::FillServerProperties()
{
    wxPropertyGrid& grid = *m_grid->GetGrid();
    // The group states are taken before Clear and put back after the rows are appended, so the
    // user's open and closed groups survive a rebuild.
    m_expansion.Remember(*m_grid);
    grid.Clear();
    const auto& rows = m_model.Rows();
    // With no current server the grid stays empty.
    if (!rows)
        return;
    grid.Append(TextRow(WxText(511), CSmtpServersPage::kDescription, rows->name, WxText(512)));
    grid.Append(YesNoRow(WxText(509), CSmtpServersPage::kDefaultServer, rows->defaultServer, WxText(510)));
    grid.Append(TextRow(WxText(495), "Postmaster", rows->postmaster, WxText(496)));
    grid.Append(TextRow(WxText(503), "Server", rows->host, WxText(504)));
    grid.Append(NumberRow(WxText(493), "Port", rows->port, 0, 65535, WxText(494)));
    grid.Append(YesNoRow(WxText(505), "SSL", rows->ssl, WxText(506)));
    grid.Append(NumberRow(WxText(280), "Timeout", rows->timeout, 0, INT_MAX, WxText(281)));
    // The test row takes its value, help text and colour from the model's last test result.
    auto* test = new CConnectionTestProp(WxText(155), "ConnectionTest", wxString::FromUTF8(rows->testValue));
    test->SetHelpString(wxString::FromUTF8(rows->testDescription));
    grid.Append(test);
    test->SetResultColour(rows->testColour);  // colours need the row in its grid
    wxPGProperty* authentication = grid.Append(new wxPropertyCategory(WxText(199), "Authentication"));
    grid.AppendIn(authentication, OptionRow(WxText(485), CSmtpServersPage::kAuthMethod,
                                               CSmtpServersPage::AuthMethodTexts(), rows->authMethod, false, WxText(486)));
    grid.AppendIn(authentication, TextRow(WxText(507), CSmtpServersPage::kUser, rows->user, WxText(508)));
    auto* password = new CPasswordProp(WxText(491), CSmtpServersPage::kPassword, rows->password);
    password->SetHelpString(WxText(492));
    grid.AppendIn(authentication, password);
    wxPGProperty* errors = grid.Append(new wxPropertyCategory(WxText(201), "Errors"));
    grid.AppendIn(errors, NumberRow(WxText(497), "Retries", rows->retries, 0, INT_MAX, WxText(498)));
    grid.AppendIn(errors, YesNoRow(WxText(499), "SendFromPostmaster", rows->sendFromPostmaster, WxText(500)));
    // Notifications sits inside Errors, so collapsing Errors hides it as well.
    wxPGProperty* notifications = grid.AppendIn(errors, new wxPropertyCategory(WxText(200), "Notifications"));
    grid.AppendIn(notifications, YesNoRow(WxText(501), "NotifyEnable", rows->notify, WxText(502)));
    grid.AppendIn(notifications, YesNoRow(WxText(489), "NotifySmtp", rows->notifySmtp, WxText(490)));
    grid.AppendIn(notifications, YesNoRow(WxText(487), "NotifyPop3", rows->notifyPop3, WxText(488)));
    // Only the first build collapses Errors; after that the remembered states decide.
    if (!m_bGridBuilt)
        grid.Collapse("Errors");  // Authentication and Notifications start expanded
    m_bGridBuilt = true;
    m_expansion.Restore(*m_grid);
    m_grid->FitToRows();
    // Shows the model's Default server value and the enabled state of User and Password for the
    // new rows.
    ShowModelState();
}

void CViewSettingsSmtp::OnChanging(wxPropertyGridEvent& event)
{
    wxPGProperty* row = event.GetProperty();
    auto& rows = m_model.Rows();
    if (row != nullptr && rows) {
        wxVariant value = event.GetValue();
        // yes is true only for a bool value that is set; text rows pass false, which StoreRow
        // ignores for them.
        const bool yes = value.GetType() == "bool" && value.GetBool();
        // The full value: a password row's shown text is its mask.
        StoreRow(*rows, row->GetName(), row->ValueToString(value, wxPG_FULL_VALUE), yes);
    }
    // Skip lets the grid take the value and go on to its changed event.
    event.Skip();
}

void CViewSettingsSmtp::ShowModelState()
{
    const auto& rows = m_model.Rows();
    wxPropertyGrid& grid = *m_grid->GetGrid();
    // ShowModelState runs deferred, so the grid may be empty by then; it returns when there are no
    // rows or no Default server row.
    if (!rows || grid.GetPropertyByName(CSmtpServersPage::kDefaultServer) == nullptr)
        return;
    // Writing the model's value back makes a Default server choice the model refused snap back in
    // the grid.
    grid.SetPropertyValue(CSmtpServersPage::kDefaultServer, rows->defaultServer);
    const bool credentials = m_model.UserAndPasswordEnabled();
    grid.EnableProperty(CSmtpServersPage::kUser, credentials);
    grid.EnableProperty(CSmtpServersPage::kPassword, credentials);
}

void CViewSettingsSmtp::RunConnectionTest(wxPGProperty& row)
{
    // The busy cursor lasts until the method returns. When the test call reports false, the row is
    // left unchanged.
    wxBusyCursor wait;
    if (!m_model.OnConnectionTest())
        return;
    auto* test = dynamic_cast<CConnectionTestProp*>(&row);
    const auto& rows = m_model.Rows();
    if (test == nullptr || !rows)
        return;
    test->SetValue(wxString::FromUTF8(rows->testValue));
    test->SetResultColour(rows->testColour);
    test->SetHelpString(wxString::FromUTF8(rows->testDescription));
    // The help text has changed, so the description pane is rewritten for the test row.
    m_grid->SetDescription(row.GetLabel(), test->GetHelpString());
}

void CViewSettingsSmtp::OnSelectionChanged(int index)
{
    m_model.OnSelectionChanged(index);
    // Another server means other values, so the whole grid is rebuilt.
    FillServerProperties();
}

void CViewSettingsSmtp::OnItemRemoved(int index)
{
    m_model.OnItemRemoved(index);
    FillServerProperties();
}

void CViewSettingsSmtp::OnItemRenamed(int index)
{
    m_model.OnItemRenamed(index);
    // A rename changes only the name, so just the Description row is updated instead of rebuilding
    // the grid.
    if (const auto& rows = m_model.Rows(); rows && m_grid->GetGrid()->GetPropertyByName(CSmtpServersPage::kDescription))
        m_grid->GetGrid()->SetPropertyValue(CSmtpServersPage::kDescription, wxString::FromUTF8(rows->name));
}

void CViewSettingsSmtp::OnItemAdded(int index)
{
    m_model.OnItemAdded(index);
    FillServerProperties();
}

}  // namespace console
