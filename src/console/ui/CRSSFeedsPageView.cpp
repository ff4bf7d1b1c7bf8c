#include "console/ui/CRSSFeedsPageView.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/sizer.h>

#include "console/ui/GridProperties.h"
#include "console/ui/GridRows.h"
#include "console/ui/PageLayout.h"
#include "platform/StringTable.h"

namespace console {

namespace {

constexpr int kListWidth = 130;  // DIP

}  // namespace

CRSSFeedsPageView::CRSSFeedsPageView(wxWindow* parent, const wxString& name, CRSSFeedsPage& page,
                                     const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    m_list = new CCustomListBox(this, *this, services.prompt);
    m_grid = new CSettingsPropertyGridCtrl(this, page);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Narrow enough to leave the grid room in the smallest window's page area.
    m_list->SetMinSize(FromDIP(wxSize(kListWidth, -1)));
    m_list->SetMaxSize(FromDIP(wxSize(kListWidth, -1)));
    sizer->Add(Captioned(this, string_id::kFeedsCaption, m_list), 0, wxEXPAND | wxALL, FromDIP(7));
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, FromDIP(7));
    SetSizer(sizer);
    for (const std::string& description : m_page.FeedDescriptions())
        m_list->AddItem(description);
    // CPageGrid reports the edit to the page (which marks the configuration modified); the value
    // itself goes to the page here.
    m_grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) {
        if (wxPGProperty* property = event.GetProperty())
            m_page.SetField(property->GetName().utf8_string(), RowText(*property).c_str());
        event.Skip();
    });
}

void CRSSFeedsPageView::BuildGrid()
{
    m_grid->GetGrid()->Clear();
    if (m_page.HasShownFeed())
        AppendFeedRows();
    m_grid->FitToRows();
}

void CRSSFeedsPageView::AppendFeedRows()
{
    const FeedFields& feed = m_page.Shown();
    m_grid->Append(TextRow(WxText(483), kFeedDescription, feed.description, WxText(484)));
    m_grid->Append(TextRow(WxText(481), kFeedLink, feed.link, WxText(482)));
    m_grid->Append(OptionRow(WxText(479), kFeedRefreshRate, CRSSFeedsPage::RefreshRateOptions(), feed.refreshRate,
                             false, WxText(480)));
    auto* destination = new CCustomDlgProp(WxText(476), kFeedDestination, wxString::FromUTF8(feed.destination),
                                           m_services.memberPicker);
    destination->SetHelpString(WxText(477));
    m_grid->Append(destination);
}

void CRSSFeedsPageView::OnSelectionChanged(int index)
{
    m_page.OnSelectionChanged(index);
    BuildGrid();
}

void CRSSFeedsPageView::OnItemRemoved(int index)
{
    m_page.OnItemRemoved(index);
    BuildGrid();
}

void CRSSFeedsPageView::OnItemRenamed(int index)
{
    m_page.OnItemRenamed(index, m_list->GetItemText(index));
    if (wxPGProperty* description = m_grid->GetGrid()->GetPropertyByName(kFeedDescription))
        description->SetValueFromString(wxString::FromUTF8(m_page.Shown().description));
}

void CRSSFeedsPageView::OnItemAdded(int index)
{
    m_page.OnItemAdded(index, m_list->GetItemText(index));
    BuildGrid();
}

}  // namespace console
