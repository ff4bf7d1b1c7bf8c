/*
 * Builds the version page as a status icon beside a two-column grid of captions and values, with a
 * button column to the side, and renders it from CVersionPage. Render reads every value from the
 * page and picks the value colour, the Get Latest button's state and the icon from the page's
 * update state. The constructor, OnShown and GetLatestVersion each end in Render, so the window is
 * drawn again after each of them. Version History goes straight to the page without a render.
 */
#include "console/ui/CVersionPageView.h"
#include "console/ui/WxText.h"

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "console/ui/CSideColumnSizer.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// Version values turn red while the page reports an update available; otherwise they stay dark
// blue.
const wxColour kRed(255, 0, 0);
const wxColour kDarkBlue(0, 0, 127);

}  // namespace

CVersionPageView::CVersionPageView(wxWindow* parent, const wxString& name, CVersionPage& page,
                                   const PageServices& /*services*/)
    : CPageView(parent, name), m_page(page)
{
    auto* values = new wxBoxSizer(wxHORIZONTAL);
    m_icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
    values->Add(m_icon, 0, wxRIGHT, FromDIP(10));
    // Two columns, so each Value call fills one row: caption on the left, value on the right.
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(12, 4)));
    m_version = Value(grid, "Version:");
    m_lastCheck = Value(grid, WxText(172));
    m_available = Value(grid, WxText(205));
    // Two spacers fill one whole grid row, leaving a gap between the version rows and the account
    // counts.
    grid->AddSpacer(FromDIP(30));
    grid->AddSpacer(FromDIP(30));
    m_accounts = Value(grid, WxText(177));
    m_active = Value(grid, WxText(178));
    values->Add(grid);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* history = new wxButton(this, wxID_ANY, WxText(207));
    m_getLatest = new wxButton(this, wxID_ANY, WxText(175));
    buttons->Add(history, 0, wxEXPAND | wxBOTTOM, FromDIP(6));
    buttons->Add(m_getLatest, 0, wxEXPAND);
    auto* outer = new CSideColumnSizer(*this, FromDIP(10));
    outer->SetMain(values);
    outer->SetSide(buttons, CSideColumnSizer::Side::Buttons);
    SetSizer(outer);
    history->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.VersionHistory(); });
    m_getLatest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GetLatestVersion(); });
    Render();
}

// Adds a caption and an empty value label as one grid row and returns the value label for Render
// to fill.
CColorStatic* CVersionPageView::Value(wxSizer* grid, const wxString& label)
{
    grid->Add(new CColorStatic(this, label));
    auto* value = new CColorStatic(this, "");
    value->SetTextColor(kDarkBlue);
    grid->Add(value);
    return value;
}

void CVersionPageView::Render()
{
    // Read once, so the colour and the icon below are chosen from the same state.
    const UpdateState state = m_page.State();
    m_version->SetLabel(wxString::FromUTF8(m_page.Version()));
    m_lastCheck->SetLabel(wxString::FromUTF8(m_page.LastUpdateCheck()));
    m_available->SetLabel(wxString::FromUTF8(m_page.AvailableText()));
    m_accounts->SetLabel(wxString::Format("%d", m_page.Accounts()));
    m_active->SetLabel(wxString::Format("%d", m_page.ActiveAccounts()));
    // Only the three version rows take the state's colour; the account counts keep dark blue.
    const wxColour colour = state == UpdateState::Available ? kRed : kDarkBlue;
    for (CColorStatic* value : {m_version, m_lastCheck, m_available})
        value->SetTextColor(colour);
    m_getLatest->Enable(m_page.CanGetLatestVersion());
    // NoServer shows the error icon, Current the tick, and every other state, Available included,
    // the warning icon the constructor starts with.
    const wxArtID icon = state == UpdateState::NoServer ? wxART_ERROR
                         : state == UpdateState::Current ? wxART_TICK_MARK
                                                         : wxART_WARNING;
    m_icon->SetBitmap(wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX));
    // New label texts and a new icon can change sizes, so the page is laid out again.
    Layout();
}

// The inner scope ends the busy cursor before Render, so it shows only while the page's call runs.
void CVersionPageView::GetLatestVersion()
{
    {
        wxBusyCursor busy;
        m_page.GetLatestVersion();
    }
    Render();
}

}  // namespace console
