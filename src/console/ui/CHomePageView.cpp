/*
 * Builds the home page as one wxGridBagSizer with icon, caption, value and button columns, and
 * keeps pointers to the value labels and icons so Render can refill them from CHomePage. Render
 * runs once in the constructor and again on every showing, reading each figure from the model
 * anew. When the version page's window can be found under the same parent, Render also takes the
 * version colours and the update button's state from that page's UpdateState. The update check box
 * and the error button forward straight to the page model, and the latest-version button goes
 * through the frame to the version page.
 */
#include "console/ui/CHomePageView.h"
#include "console/ui/WxText.h"

#include <wx/artprov.h>
#include <wx/gbsizer.h>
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

// Maps the day's verdict to a message-box sized art bitmap: Error and Warning get their own art,
// and any other verdict gets the tick mark.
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
    // One grid for the whole page: the section icons, the captions, the values and the
    // buttons each in a column of their own, so every value starts at the same place.
    auto* grid = new wxGridBagSizer(FromDIP(4), FromDIP(12));
    // The row the next control goes into. heading, gap and each Value call advance it; icon does
    // not, it spans two rows from the current one so the following caption rows sit beside it.
    int row = 0;
    const auto icon = [&](const wxArtID& art) {
        auto* bitmap = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX));
        grid->Add(bitmap, wxGBPosition(row, kIconColumn), wxGBSpan(2, 1), wxALIGN_TOP);
        return bitmap;
    };
    const auto heading = [&](int label) {
        grid->Add(new CColorStatic(this, WxText(label)), wxGBPosition(row++, kCaptionColumn), wxGBSpan(1, 2));
    };
    // An empty spacer row, 10 DIP high, that separates the sections.
    const auto gap = [&] { grid->Add(0, FromDIP(10), wxGBPosition(row++, kCaptionColumn)); };

    m_versionIcon = icon(wxART_WARNING);
    // Unlike the other captions, the version caption is a literal text, so the overload taking a
    // ready caption label is used. It starts red and is recoloured by Render only when the version
    // page is found.
    m_version = Value(grid, row++, new CColorStatic(this, "Version:"), kRed);
    m_lastCheck = Value(grid, row++, 172, kRed);
    m_checkUpdates = new wxCheckBox(this, wxID_ANY, WxText(290));
    grid->Add(m_checkUpdates, wxGBPosition(row++, kCaptionColumn), wxGBSpan(1, 2));
    // The button below the check box: beside the version the page is wider than the page
    // area of the smallest window.
    m_getLatest = new wxButton(this, wxID_ANY, WxText(175));
    grid->Add(m_getLatest, wxGBPosition(row++, kCaptionColumn), wxGBSpan(1, 2));
    gap();

    m_accounts = Value(grid, row++, 177, kDarkBlue);
    m_active = Value(grid, row++, 178, kDarkBlue);
    gap();

    m_statisticsIcon = icon(wxART_ERROR);
    heading(179);
    m_pulled = Value(grid, row++, 180, kDarkBlue);
    m_delivered = Value(grid, row++, 181, kDarkBlue);
    // Red only until the first Render, which colours it red for an Error verdict and dark blue for
    // any other.
    m_failed = Value(grid, row++, 182, kRed);
    // Below the counts, as the update button is below its check box: beside them the page is
    // wider than the page area of the smallest window.
    auto* errors = new wxButton(this, wxID_ANY, WxText(187));
    grid->Add(errors, wxGBPosition(row++, kCaptionColumn), wxGBSpan(1, 2));
    gap();

    (void)icon(wxART_EXECUTABLE_FILE);
    heading(183);
    m_lastRun = Value(grid, row++, 184, kDarkBlue);
    m_nextRun = Value(grid, row++, 185, kDarkBlue);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 0, wxALL, FromDIP(10));
    SetSizer(outer);

    // The check box writes straight into the model; each Render sets it back from the model's
    // value.
    m_checkUpdates->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_page.SetCheckUpdates(m_checkUpdates->GetValue()); });
    m_getLatest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GetLatestVersion(); });
    errors->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.ShowErrorInformation(); });
    // Filled at once so the value labels are not empty before the first showing.
    Render();
}

CColorStatic* CHomePageView::Value(wxGridBagSizer* grid, int row, int label, const wxColour& colour)
{
    return Value(grid, row, new CColorStatic(this, WxText(label)), colour);
}

CColorStatic* CHomePageView::Value(wxGridBagSizer* grid, int row, CColorStatic* caption, const wxColour& colour)
{
    // Captions go in kCaptionColumn and values in kValueColumn, one cell each, so every value
    // starts at the same x in all sections.
    grid->Add(caption, wxGBPosition(row, kCaptionColumn));
    auto* value = new CColorStatic(this, "");
    // The value label starts empty with its colour already set; Render gives it its text.
    value->SetTextColor(colour);
    value->SetName("value");
    grid->Add(value, wxGBPosition(row, kValueColumn));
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
        // Dark blue while the version is current or has not been checked yet; red for any other
        // state.
        m_version->SetTextColor(current || state == UpdateState::NotChecked ? kDarkBlue : kRed);
        m_lastCheck->SetTextColor(current || state == UpdateState::NotChecked ? kDarkBlue : kRed);
        m_versionIcon->SetBitmap(wxArtProvider::GetBitmap(current ? wxART_TICK_MARK : wxART_WARNING, wxART_MESSAGE_BOX));
    }
    // The label texts change length on every Render, so the grid is laid out again.
    Layout();
}

void CHomePageView::GetLatestVersion()
{
    // Disabled at once; a later Render that finds the version page enables it again unless that
    // page reports Current.
    m_getLatest->Disable();
    // SelectView switches the book to the version page. The command runs only if the frame's shown
    // window is then that page.
    m_services.frame.SelectView(ID_VIEW_VERSION);
    if (auto* version = dynamic_cast<CVersionPageView*>(m_services.frame.ShownWindow()))
        version->GetLatestVersion();
}

}  // namespace console
