/*
 * Builds the database page: a settings grid over CDatabasePage's rows and a Connection Test button
 * in a side column. Each pending grid change is copied into the model's DatabaseRows from the
 * changing event, before the grid commits it. After each committed change a deferred call refills
 * the Database row's choices from the model and restores the stored database name. The button runs
 * the model's connection test under a busy cursor.
 */
#include "console/ui/CViewSettingsDB.h"
#include "console/ui/WxText.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "console/ui/CPageGrid.h"
#include "console/ui/CSideColumnSizer.h"
#include "console/ui/GridProperties.h"
#include "console/ui/GridRows.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// Writes one edited value into the DatabaseRows field matching the row's name; yes counts only for
// the Use row, and an unlisted name changes nothing. Path and AuthMethod match by the literal
// names CreatePropertyGrid gives those rows.
void StoreRow(DatabaseRows& rows, const wxString& name, const wxString& text, bool yes)
{
    if (name == CDatabasePage::kUse) rows.use = yes;
    else if (name == CDatabasePage::kType) rows.type = text.utf8_string();
    else if (name == "Path") rows.path = text.utf8_string();
    else if (name == CDatabasePage::kServer) rows.server = text.utf8_string();
    else if (name == CDatabasePage::kDatabase) rows.database = text.utf8_string();
    else if (name == "AuthMethod") rows.authMethod = text.utf8_string();
    else if (name == CDatabasePage::kUser) rows.user = text.utf8_string();
    else if (name == CDatabasePage::kPassword) rows.password = text.utf8_string();
}

}  // namespace

CViewSettingsDB::CViewSettingsDB(wxWindow* parent, const wxString& name, CDatabasePage& model,
                                 const PageServices& /*services*/)
    : CPageView(parent, name), m_model(model)
{
    m_grid = new CSettingsPropertyGridCtrl(this, m_model);
    m_button = new wxButton(this, wxID_ANY, WxText(155));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(m_button, 0, wxEXPAND);
    auto* sizer = new CSideColumnSizer(*this, FromDIP(7));
    sizer->SetMain(m_grid);
    sizer->SetSide(buttons, CSideColumnSizer::Side::Buttons);
    SetSizer(sizer);
    // The rows take their first values from the model's rows.
    CreatePropertyGrid();
    // Changing fires before the grid commits the value, so the model's rows already hold it when
    // the model hears of the change.
    m_grid->Bind(wxEVT_PG_CHANGING, &CViewSettingsDB::OnChanging, this);
    m_grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) {
        // Deferred so the choices are rebuilt after the change has been handled; Skip lets the
        // event go on to other handlers.
        CallAfter([this] { ShowDatabaseOptions(); });
        event.Skip();
    });
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConnectionTest(); });
}

void CViewSettingsDB::CreatePropertyGrid()
{
    const DatabaseRows& rows = m_model.Rows();
    wxPropertyGrid& grid = *m_grid->GetGrid();
    grid.Append(YesNoRow(WxText(435), CDatabasePage::kUse, rows.use, WxText(436)));
    grid.Append(OptionRow(WxText(433), CDatabasePage::kType, CDatabasePage::TypeTexts(), rows.type, false, WxText(434)));
    // Filter pairs for the file dialog, each a description and a pattern separated by bars.
    auto* path = FileRow(WxText(429), "Path", rows.path, "Microsoft Access Database (*.mdb)|*.mdb|All Files(*.*)|*.*",
                         WxText(430));
    grid.Append(path);
    grid.Append(OptionRow(WxText(431), CDatabasePage::kServer, m_model.ServerOptions(), rows.server, true, WxText(432)));
    grid.Append(
        OptionRow(WxText(424), CDatabasePage::kDatabase, m_model.DatabaseOptions(), rows.database, true, WxText(425)));
    // The user, authentication method and password rows go under this category through AppendIn.
    wxPGProperty* authentication = grid.Append(new wxPropertyCategory(WxText(199), "Authentication"));
    grid.AppendIn(authentication,
                     OptionRow(WxText(422), "AuthMethod", CDatabasePage::AuthTexts(), rows.authMethod, false, WxText(423)));
    grid.AppendIn(authentication, TextRow(WxText(437), CDatabasePage::kUser, rows.user, WxText(438)));
    auto* password = new CPasswordProp(WxText(426), CDatabasePage::kPassword, rows.password);
    password->SetHelpString(WxText(428));
    grid.AppendIn(authentication, password);
}

void CViewSettingsDB::OnShown()
{
    m_grid->FitToRows();
}

void CViewSettingsDB::OnChanging(wxPropertyGridEvent& event)
{
    // With no property in the event nothing is stored, but the event is still skipped.
    if (wxPGProperty* row = event.GetProperty()) {
        wxVariant value = event.GetValue();
        // Only a bool variant counts as yes; any other type gives false, which StoreRow ignores
        // outside the Use row.
        const bool yes = value.GetType() == "bool" && value.GetBool();
        // The full value: a password row's shown text is its mask.
        StoreRow(m_model.Rows(), row->GetName(), row->ValueToString(value, wxPG_FULL_VALUE), yes);
    }
    event.Skip();
}

void CViewSettingsDB::ShowDatabaseOptions()
{
    // Nothing to refill when the Database row is not in the grid.
    wxPGProperty* row = m_grid->GetGrid()->GetPropertyByName(CDatabasePage::kDatabase);
    if (row == nullptr)
        return;
    wxPGChoices choices;
    // Built anew from the model each time, so earlier choices are dropped.
    for (const std::string& database : m_model.DatabaseOptions())
        choices.Add(wxString::FromUTF8(database));
    row->SetChoices(choices);
    // Setting the choices must not lose what was typed.
    row->SetValue(wxString::FromUTF8(m_model.Rows().database));
}

void CViewSettingsDB::OnConnectionTest()
{
    // The busy cursor shows for as long as the model's test runs.
    wxBusyCursor wait;
    m_model.OnConnectionTest();
}

}  // namespace console
