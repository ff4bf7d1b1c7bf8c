#include "console/ui/CHomePageView.h"
#include "console/ui/WxText.h"

#include <wx/artprov.h>
#include <wx/sizer.h>

#include "console/model/ConsoleIds.h"
#include "console/ui/CMainFrame.h"
#include "console/ui/CVersionPageView.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// The colours of the page's values (the old COLORREF 0x0000FF and 0x7F0000).
const wxColour kRed(255, 0, 0);
const wxColour kDarkBlue(0, 0, 127);

wxBitmap VerdictIcon(TodayVerdict verdict)
{
    const wxArtID id = verdict == TodayVerdict::Error     ? wxART_ERROR
                       : verdict == TodayVerdict::Warning ? wxART_WARNING
                                                          : wxART_TICK_MARK;
    return wxArtProvider::GetBitmap(id, wxART_MESSAGE_BOX);
}

}  // namespace

CHomePageView::CHomePageView(wxWindow* parent, const wxString& name, CHomePage& page, const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    const auto section = [&](wxStaticBitmap** icon, const wxArtID& art) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        *icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX));
        row->Add(*icon, 0, wxRIGHT, FromDIP(10));
        auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(12, 4)));
        row->Add(grid);
        outer->Add(row, 0, wxALL, FromDIP(10));
        return row;
    };
    wxSizer* version = section(&m_versionIcon, wxART_WARNING);
    wxSizer* versionGrid = version->GetItem(1)->GetSizer();
    versionGrid->Add(new CColorStatic(this, "Version:"));
    m_version = new CColorStatic(this, "");
    m_version->SetTextColor(kRed);
    versionGrid->Add(m_version);
    m_lastCheck = Value(versionGrid, 172, kRed);
    m_checkUpdates = new wxCheckBox(this, wxID_ANY, WxText(290));
    // The check box spans the grid's two columns, below it.
    auto* versionColumn = new wxBoxSizer(wxVERTICAL);
    version->Detach(versionGrid);
    versionColumn->Add(versionGrid);
    versionColumn->Add(m_checkUpdates, 0, wxTOP, FromDIP(4));
    version->Add(versionColumn);
    // The button below the check box: beside it the row is wider than the page area of the
    // smallest window.
    m_getLatest = new wxButton(this, wxID_ANY, WxText(175));
    versionColumn->Add(m_getLatest, 0, wxTOP, FromDIP(6));

    auto* counts = new wxFlexGridSizer(2, FromDIP(wxSize(12, 4)));
    m_accounts = Value(counts, 177, kDarkBlue);
    m_active = Value(counts, 178, kDarkBlue);
    outer->Add(counts, 0, wxLEFT, FromDIP(52));

    wxSizer* statistics = section(&m_statisticsIcon, wxART_ERROR);
    wxSizer* statisticsGrid = statistics->GetItem(1)->GetSizer();
    statisticsGrid->Add(new CColorStatic(this, WxText(179)));
    statisticsGrid->AddSpacer(0);
    m_pulled = Value(statisticsGrid, 180, kDarkBlue);
    m_delivered = Value(statisticsGrid, 181, kDarkBlue);
    m_failed = Value(statisticsGrid, 182, kRed);
    auto* errors = new wxButton(this, wxID_ANY, WxText(187));
    statistics->Add(errors, 0, wxLEFT, FromDIP(20));

    wxStaticBitmap* taskIcon = nullptr;
    wxSizer* task = section(&taskIcon, wxART_EXECUTABLE_FILE);
    wxSizer* taskGrid = task->GetItem(1)->GetSizer();
    taskGrid->Add(new CColorStatic(this, WxText(183)));
    taskGrid->AddSpacer(0);
    m_lastRun = Value(taskGrid, 184, kDarkBlue);
    m_nextRun = Value(taskGrid, 185, kDarkBlue);
    SetSizer(outer);

    m_checkUpdates->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_page.SetCheckUpdates(m_checkUpdates->GetValue()); });
    m_getLatest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GetLatestVersion(); });
    errors->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.ShowErrorInformation(); });
    Render();
}

CColorStatic* CHomePageView::Value(wxSizer* grid, int label, const wxColour& colour)
{
    grid->Add(new CColorStatic(this, WxText(label)));
    auto* value = new CColorStatic(this, "");
    value->SetTextColor(colour);
    grid->Add(value);
    return value;
}

void CHomePageView::Render()
{
    m_version->SetLabel(wxString::FromUTF8(m_page.Version()));
    m_lastCheck->SetLabel(wxString::FromUTF8(m_page.LastUpdateCheck()));
    m_checkUpdates->SetValue(m_page.CheckUpdates());
    m_accounts->SetLabel(wxString::Format("%d", m_page.Accounts()));
    m_active->SetLabel(wxString::Format("%d", m_page.ActiveAccounts()));
    m_pulled->SetLabel(wxString::Format("%d", m_page.Today().pulled));
    m_delivered->SetLabel(wxString::Format("%d", m_page.Today().delivered));
    m_failed->SetLabel(wxString::Format("%d", m_page.Today().failed));
    m_failed->SetTextColor(m_page.Verdict() == TodayVerdict::Error ? kRed : kDarkBlue);
    m_statisticsIcon->SetBitmap(VerdictIcon(m_page.Verdict()));
    m_lastRun->SetLabel(wxString::FromUTF8(m_page.LastRunText()));
    m_nextRun->SetLabel(wxString::FromUTF8(m_page.NextRunText()));
    // The update state is the version page's: it owns the check.
    const auto* version = dynamic_cast<CVersionPageView*>(FindWindowByName(WxText(385), GetParent()));
    if (version != nullptr) {
        const UpdateState state = version->Page().State();
        const bool current = state == UpdateState::Current;
        m_getLatest->Enable(!current);
        m_version->SetTextColor(current || state == UpdateState::NotChecked ? kDarkBlue : kRed);
        m_lastCheck->SetTextColor(current || state == UpdateState::NotChecked ? kDarkBlue : kRed);
        m_versionIcon->SetBitmap(wxArtProvider::GetBitmap(current ? wxART_TICK_MARK : wxART_WARNING, wxART_MESSAGE_BOX));
    }
    Layout();
}

void CHomePageView::GetLatestVersion()
{
    m_getLatest->Disable();
    m_services.frame.SelectView(ID_VIEW_VERSION);
    if (auto* version = dynamic_cast<CVersionPageView*>(m_services.frame.ShownWindow()))
        version->GetLatestVersion();
}

}  // namespace console
