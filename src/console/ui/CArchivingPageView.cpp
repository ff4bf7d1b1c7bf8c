/*
 * Lays out the archiving page: a settings grid filled with the mail archiving rows beside a side
 * column holding the archive button. Grid change events write the edited row into the page model;
 * the button runs the page's archiving while a LongWork object is alive.
 */
#include "console/ui/CArchivingPageView.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "console/ui/ArchiveGridRows.h"
#include "console/ui/CSideColumnSizer.h"
#include "console/ui/LongWork.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

namespace console {

namespace {

// String ids in the order of ArchiveRowTexts: caption, then description, for on, period, delete
// mode and folder.
constexpr ArchiveRowTexts kMailArchiveRows{419, 420, 415, 416, 417, 418, 413, 414};

}  // namespace

CArchivingPageView::CArchivingPageView(wxWindow* parent, const wxString& name, CArchivingPage& page,
                                       const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    m_grid = new CSettingsPropertyGridCtrl(this, page);
    AppendArchiveRows(*m_grid, nullptr, page.Rows(), kMailArchiveRows);
    m_grid->Bind(wxEVT_PG_CHANGED, &CArchivingPageView::OnRowChanged, this);

    auto* archiveNow = new wxButton(this, wxID_ANY, WxText(string_id::kArchiveMailsNow));
    archiveNow->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ArchiveMailsNow(); });

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(archiveNow, 0, wxEXPAND);
    auto* sizer = new CSideColumnSizer(*this, FromDIP(7));
    sizer->SetMain(m_grid);
    sizer->SetSide(buttons, CSideColumnSizer::Side::Buttons);
    SetSizer(sizer);
}

void CArchivingPageView::OnRowChanged(wxPropertyGridEvent& event)
{
    if (const wxPGProperty* row = event.GetProperty())
        ApplyArchiveRow(*row, m_page.Rows());
    // Skipping lets the grid's own handling of the change run after the model has been updated.
    event.Skip();  // the grid marks the configuration modified
}

void CArchivingPageView::ArchiveMailsNow()
{
    // LongWork lives until the function returns, so it covers the whole archiving call.
    LongWork work(m_services.frame);
    m_page.ArchiveMailsNow();
}

}  // namespace console
